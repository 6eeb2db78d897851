#pragma once
// CCloudServer is the panel cloud in a box: it serves the cloud protocol of docs/cloud-protocol.md
// (/panel and /events over WebSocket, TLS when given a certificate) for the simulated panels of
// a scenario, so the real client can be tested end to end without the maker's service. It runs
// in-process in tests and benchmarks, and as the corvane-cloudsim executable.
//
//   CloudSim::CCloudServer server;
//   QString strError;
//   if (!server.LoadScenarioFile(strPath, &strError) ||
//       !server.Listen(QHostAddress::LocalHost, 0, strCertFile, strKeyFile, &strError))
//       qFatal("%s", qPrintable(strError));
//   qputenv("CORVANE_CLOUD_URL", server.Url().toString().toUtf8());
//   server.ExecuteControlLine("event AB12CD34 {\"t\":\"x\",\"keypad\":{\"e\":\"Panic\"}}");
//
// Control lines (each answered "ok" or "error <reason>"):
//   event <panelId> <json event item>   one batch of one item on the panel's open event streams
//                                       ("ok queued": none open, the backlog keeps it)
//   raw-data <panelId> <text>           the text as one frame on its panel-data connections
//   raw-event <panelId> <text>          the text as one frame on its event streams
//   health <panelId> <ok|busy|notPolling|comms|expired>   for the logins that follow
//   drop <panelId>                      abort its connections (no close frame)
//   end-events <panelId>                {"count":-1} on its event streams, then close them
//   forget-events <panelId>             the panel's kept events forgotten (numbers go on)
//   restart                             every connection dropped, every session token forgotten
// (docs/cloudsim.md gives their answers, the scenario format and the limits.)
//
// Every event it makes (scripted, from a control line, from arm and disarm) is numbered per panel
// and kept in a backlog, so a stream that subscribes again is sent what it missed.
//
// Its signals (commands, logins, event streams opened and closed) are declared in CloudSignals.h
// and relayed from the state behind it.
//
// Thread rules: create, use and destroy on one thread that runs a Qt event loop; signals are
// emitted on that thread.

#include "CloudSignals.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QWebSocketServer;

namespace CloudSim
{

class CCloudState;
class CTcpAcceptor;

class CCloudServer : public CCloudSignals
{
    Q_OBJECT

public:
    explicit CCloudServer(QObject* pParent = nullptr);
    ~CCloudServer() override;

    // A scenario that does not load leaves the current one in place.
    bool LoadScenario(const QByteArray& json, QString* pError = nullptr);
    bool LoadScenarioFile(const QString& strPath, QString* pError = nullptr);
    // TLS when a certificate (PEM, may hold the chain after it) and key are given. Plain ws is
    // served only on a loopback address: anything else would hand out credentials in clear.
    bool Listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0,
                const QString& strCertFile = {}, const QString& strKeyFile = {}, QString* pError = nullptr);
    bool IsListening() const;
    // ws://127.0.0.1:PORT, or wss://localhost:PORT (the name the test certificates cover).
    QUrl Url() const;
    QString ExecuteControlLine(const QString& strLine);
    // A connection that sends nothing for this long after opening is closed, and so is one whose
    // TLS handshake and WebSocket upgrade together take longer. Applies to connections accepted
    // from now on.
    void SetIdleTimeoutMs(int iMs);
    // Connections beyond this many open ones are closed at once (default
    // CTcpAcceptor::kDefaultMaxConnections).
    void SetMaxConnections(int iMax);
    // How long a session token stays valid once a newer login of its panel has superseded it
    // (default CTokenStore::kDefaultGraceMs).
    void SetTokenGraceMs(qint64 iMs);
    // How many of each panel's newest events the cloud keeps for streams that subscribe later
    // (default CEventBacklog::kDefaultCapacity; 0 keeps none, a negative value counts as 0).
    // Lowering it drops the oldest kept events at once.
    void SetEventBacklog(int iCapacity);
    // Accepted TCP connections not yet gone, those still in a handshake included.
    int OpenConnections() const;
    // Stops listening and drops every connection; the scenario stays loaded.
    void Close();

private:
    void OnNewConnection();

    std::unique_ptr<CCloudState> m_pState;
    // Accepts TCP and runs TLS; the WebSocket server behind it runs the upgrade only.
    std::unique_ptr<CTcpAcceptor> m_pAcceptor;
    std::unique_ptr<QWebSocketServer> m_pServer;
    int m_iIdleTimeoutMs = 30000;
    int m_iMaxConnections;
    QHostAddress m_address;
    bool m_bSecure = false;
};

} // namespace CloudSim

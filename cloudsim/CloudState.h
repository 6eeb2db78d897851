#pragma once
// CCloudState is the simulated cloud behind the sockets: the panels of the loaded scenario and
// what the cloud keeps about them. It composes the parts that each do one job: the session tokens
// (CTokenStore), the connections it serves (CConnectionRegistry), the numbered events it keeps
// (CEventBacklog), the scripted event timelines (CEventTimelines) and the control lines
// (CControlLineInterpreter). CCloudServer accepts sockets
// and hands them here; the endpoint classes call back into it.
//
// Ownership: owns its panels and the parts above; the registry owns the connections.
//
// Thread rules: lives on one thread (the server's); not thread-safe.

#include "CloudSignals.h"
#include "ConnectionRegistry.h"
#include "ControlLineInterpreter.h"
#include "EventBacklog.h"
#include "EventTimelines.h"
#include "SimPanel.h"
#include "TokenStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QWebSocket>

#include <map>
#include <memory>

namespace CloudSim
{

class CCloudState : public CCloudSignals
{
    Q_OBJECT

public:
    explicit CCloudState(QObject* pParent = nullptr);
    ~CCloudState() override;

    // Replaces the panels; drops every connection and forgets every token and every event of the
    // old ones (numbering starts afresh).
    bool LoadScenario(const QByteArray& json, QString* pError);
    void SetIdleTimeoutMs(int iMs) { m_iIdleTimeoutMs = iMs; }
    void SetTokenGraceMs(qint64 iMs) { m_tokens.SetGraceMs(iMs); }
    void SetEventBacklog(int iCapacity) { m_backlog.SetCapacity(iCapacity); }
    // Serves an accepted socket as the endpoint its request path names.
    void Accept(std::unique_ptr<QWebSocket> pSocket);
    // Drops every connection (no close frames), as a cloud that goes away would.
    void DropAll();
    // A cloud restart: every connection dropped, every session token forgotten. The panels, their
    // state, history, timelines and numbered events stay, as the panels themselves do not restart.
    void Restart();
    // "ok" or "error <reason>".
    QString ExecuteControlLine(const QString& strLine);

    // --- For the endpoints and the control lines.
    CSimPanel* FindPanel(const QString& strPanelId) const;
    const CConnectionRegistry& Connections() const { return *m_pConnections; }
    CEventBacklog& Backlog() { return m_backlog; }
    // A fresh 32-hex-digit token, valid for that panel only.
    QString IssueToken(const QString& strPanelId, const QString& strAppUser);
    bool CheckToken(const QString& strPanelId, const QString& strToken, QString* pAppUser);
    void AddLoggedInConnection(CPanelConnection* pConnection, bool bNewLogin);
    // A stream that subscribed and has been sent its replay: from now on it gets the live events.
    void AddEventStream(CEventConnection* pStream);
    void ReportCommand(const QString& strPanelId, const QJsonObject& command);
    // Numbers the items and keeps them in the backlog, then sends them as one {"msg":"events"}
    // batch to every open stream of the panel; returns how many got it (0: they wait in the
    // backlog for the next stream).
    int PublishEvents(const QString& strPanelId, const QJsonArray& items);
    // An event item as the protocol describes it, dated now. iNumber < 0 leaves out "r".
    static QJsonObject MakeEventItem(const QString& strSource, int iNumber, const QString& strE,
                                     const QString& strT);
    // The log text of an event item (what "log" reports for it).
    static QString DescribeEventItem(const QJsonObject& item);
    // The "dt" of an event item made now: local time of the simulator's host.
    static QString NowText();

private:
    void FireScriptedEvent(const QString& strPanelId, const CSimPanel::SScriptedEvent& event);

    std::map<QString, std::unique_ptr<CSimPanel>> m_panels;
    CTokenStore m_tokens;
    CEventBacklog m_backlog;
    CEventTimelines m_timelines;
    // A Qt child, so that connections made with it as parent die with the state at the latest.
    CConnectionRegistry* m_pConnections;
    CControlLineInterpreter m_controlLines;
    int m_iIdleTimeoutMs = 30000;
};

} // namespace CloudSim

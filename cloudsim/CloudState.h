#pragma once
// CCloudState is the simulated cloud behind the sockets: the panels of the loaded scenario, the
// session tokens it has issued, the connections it serves (which panel-data connections and event
// streams belong to which panel), the scripted event timelines, and the control lines that tests
// and operators use to steer it. CCloudServer accepts sockets and hands them here; the endpoint
// classes call back into it.
//
// Scripted events: a panel's timeline starts when its first event stream opens, and every event
// fires afterMs after that. An event that fires while the panel has no open stream waits and is
// delivered to the next stream that opens, as a cloud buffers for an offline app.
//
// Ownership: owns its panels and, as Qt children, every connection it serves.
//
// Thread rules: lives on one thread (the server's); not thread-safe.

#include "CloudSignals.h"
#include "SimPanel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWebSocket>

#include <map>
#include <memory>
#include <vector>

namespace CloudSim
{

class CConnection;
class CEventConnection;
class CPanelConnection;

class CCloudState : public CCloudSignals
{
    Q_OBJECT

public:
    explicit CCloudState(QObject* pParent = nullptr);
    ~CCloudState() override;

    // Replaces the panels; drops every connection and forgets every token of the old ones.
    bool LoadScenario(const QByteArray& json, QString* pError);
    void SetIdleTimeoutMs(int iMs) { m_iIdleTimeoutMs = iMs; }
    // Serves an accepted socket as the endpoint its request path names.
    void Accept(std::unique_ptr<QWebSocket> pSocket);
    // Drops every connection (no close frames), as a cloud that goes away would.
    void DropAll();
    // "ok" or "error <reason>".
    QString ExecuteControlLine(const QString& strLine);

    // --- For the endpoints.
    CSimPanel* FindPanel(const QString& strPanelId) const;
    // A fresh 32-hex-digit token, valid for that panel only.
    QString IssueToken(const QString& strPanelId, const QString& strAppUser);
    bool CheckToken(const QString& strPanelId, const QString& strToken, QString* pAppUser) const;
    void AddLoggedInConnection(CPanelConnection* pConnection, bool bNewLogin);
    void AddEventStream(CEventConnection* pStream);
    void ReportCommand(const QString& strPanelId, const QJsonObject& command);
    // Sends one {"msg":"events"} batch to every open stream of the panel; returns how many got it.
    int PublishEvents(const QString& strPanelId, const QJsonArray& items);
    // An event item as the protocol describes it, dated now. iNumber < 0 leaves out "r".
    static QJsonObject MakeEventItem(const QString& strSource, int iNumber, const QString& strE,
                                     const QString& strT);
    // The log text of an event item (what "log" reports for it).
    static QString DescribeEventItem(const QJsonObject& item);

private:
    struct SToken
    {
        QString strPanelId;
        QString strAppUser;
    };
    struct STimeline
    {
        // Parent of the timeline's pending single-shot timers: deleting it cancels them.
        std::unique_ptr<QObject> pTimers;
        std::vector<QJsonObject> vecWaiting;
    };

    void OnConnectionFinished(CConnection* pConnection);
    void StartTimeline(const CSimPanel& panel);
    void FireScriptedEvent(const QString& strPanelId, const CSimPanel::SScriptedEvent& event);
    QList<CPanelConnection*> PanelConnectionsOf(const QString& strPanelId) const;
    QList<CEventConnection*> EventStreamsOf(const QString& strPanelId) const;

    std::map<QString, std::unique_ptr<CSimPanel>> m_panels;
    QHash<QString, SToken> m_tokens;
    std::map<QString, STimeline> m_timelines;
    // Every live connection (owned as Qt children), and the subsets bound to a panel.
    QSet<CConnection*> m_setConnections;
    QList<CPanelConnection*> m_listPanelConnections;
    QList<CEventConnection*> m_listEventStreams;
    int m_iIdleTimeoutMs = 30000;
};

} // namespace CloudSim

#pragma once
// CConnectionRegistry keeps the connections that the cloud serves and knows which of them belong
// to which panel: every live connection, the panel-data connections that logged in or resumed,
// and the event streams that subscribed. Control lines and event publishing ask it for a panel's
// connections; the server asks it how many are open.
//
// Ownership: owns every connection it holds as a Qt child and deletes it later once it has
// finished. Its destructor deletes the rest at once, without their finishing being reported.
//
// Thread rules: not thread-safe; lives on the cloud state's thread.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace CloudSim
{

class CConnection;
class CEventConnection;
class CPanelConnection;

class CConnectionRegistry : public QObject
{
    Q_OBJECT

public:
    explicit CConnectionRegistry(QObject* pParent = nullptr);
    ~CConnectionRegistry() override;

    // Takes a connection just made (its parent must be this registry).
    void Add(CConnection* pConnection);
    void AddLoggedIn(CPanelConnection* pConnection) { m_listPanelConnections.append(pConnection); }
    void AddEventStream(CEventConnection* pStream) { m_listEventStreams.append(pStream); }

    // Live connections, those still closing included.
    int Count() const { return m_setConnections.size(); }
    // A panel's connections that are not closing.
    QList<CPanelConnection*> PanelConnectionsOf(const QString& strPanelId) const;
    QList<CEventConnection*> EventStreamsOf(const QString& strPanelId) const;
    // Aborts every connection (no close frames).
    void DropAll();

signals:
    void SignalEventStreamClosed(const QString& strPanelId);

private:
    void OnFinished(CConnection* pConnection);

    QSet<CConnection*> m_setConnections;
    QList<CPanelConnection*> m_listPanelConnections;
    QList<CEventConnection*> m_listEventStreams;
};

} // namespace CloudSim

/*
 * Tracks connections from Add until they end and finds the open ones of a panel. Each connection
 * is in one set; logged-in connections and subscribed streams are also in a list of their kind,
 * which the lookups filter by panel. While the registry lives, OnFinished is the one way out: it
 * clears all three and schedules the deletion.
 */
#include "ConnectionRegistry.h"

#include "CloudSimLog.h"
#include "EventConnection.h"
#include "PanelConnection.h"

namespace CloudSim
{

CConnectionRegistry::CConnectionRegistry(QObject* pParent) : QObject(pParent) {}

CConnectionRegistry::~CConnectionRegistry()
{
    // Connections reach back into the cloud state: they go first, and without telling anyone.
    const QSet<CConnection*> setConnections = m_setConnections;
    m_setConnections.clear();
    // Left to the QObject base, the children would be deleted after the containers here are gone.
    for (CConnection* pConnection : setConnections)
    {
        pConnection->disconnect(this);
        delete pConnection;
    }
}

void CConnectionRegistry::Add(CConnection* pConnection)
{
    Q_ASSERT(pConnection->parent() == this);
    m_setConnections.insert(pConnection);
    connect(pConnection, &CConnection::SignalFinished, this, &CConnectionRegistry::OnFinished);
}

QList<CPanelConnection*> CConnectionRegistry::PanelConnectionsOf(const QString& strPanelId) const
{
    // The result is a copy, so a caller may drop connections while walking it, although each drop
    // edits the member list.
    QList<CPanelConnection*> list;
    for (CPanelConnection* pConnection : m_listPanelConnections)
    {
        if (pConnection->PanelId() == strPanelId && !pConnection->IsClosing())
            list.append(pConnection);
    }
    return list;
}

QList<CEventConnection*> CConnectionRegistry::EventStreamsOf(const QString& strPanelId) const
{
    QList<CEventConnection*> list;
    for (CEventConnection* pStream : m_listEventStreams)
    {
        if (pStream->PanelId() == strPanelId && !pStream->IsClosing())
            list.append(pStream);
    }
    return list;
}

void CConnectionRegistry::DropAll()
{
    // Drop() reports the end at once, which edits the set.
    const QSet<CConnection*> setConnections = m_setConnections;
    for (CConnection* pConnection : setConnections)
        pConnection->Drop();
}

void CConnectionRegistry::OnFinished(CConnection* pConnection)
{
    if (!m_setConnections.remove(pConnection))
        return;
    // The cast gives null for the other kind of connection, which matches no entry.
    m_listPanelConnections.removeAll(qobject_cast<CPanelConnection*>(pConnection));
    if (m_listEventStreams.removeAll(qobject_cast<CEventConnection*>(pConnection)) > 0)
    {
        qCInfo(lcCloudSim).noquote() << "event stream of" << pConnection->PanelId() << "closed";
        emit SignalEventStreamClosed(pConnection->PanelId());
    }
    // The signal comes from inside the connection's own method, so deleting it at once would
    // destroy an object still running.
    pConnection->deleteLater();
}

} // namespace CloudSim

#pragma once
// CEventConnection serves one event stream (/events): the subscription with a session token of
// that panel, batches of event items, heartbeat answers, and the end of the stream.
//
// Thread rules: lives on the cloud state's thread; not thread-safe.

#include "Connection.h"

#include <QJsonArray>

namespace CloudSim
{

class CCloudState;

class CEventConnection : public CConnection
{
    Q_OBJECT

public:
    CEventConnection(std::unique_ptr<QWebSocket> pSocket, CCloudState& state, int iIdleTimeoutMs,
                     QObject* pParent);

    void SendEvents(const QJsonArray& items);
    // {"count":-1}, then a normal close.
    void EndEvents();

protected:
    void HandleMessage(const QJsonObject& message, const QString& strKind) override;

private:
    CCloudState& m_state;
    bool m_bSubscribed = false;
};

} // namespace CloudSim

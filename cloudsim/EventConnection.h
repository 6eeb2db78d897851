#pragma once
// CEventConnection serves one event stream (/events): the subscription with a session token of
// that panel, the replay of the events the app missed, the live batches of event items, heartbeat
// answers, and the end of the stream.
//
// A subscribe may carry "after", the number of the last event the app delivered. The answer is
// {"msg":"subscribed","after":A} ("lost":K added when the backlog can no longer make good K
// events), {"msg":"events","count":0}, then the held events numbered above A in batches, and only
// then does the stream join the panel's live streams: all of it in one go on the server's thread,
// so no live event can overtake an older one.
//
// Thread rules: lives on the cloud state's thread; not thread-safe.

#include "Connection.h"
#include "EventBacklog.h"

#include <QJsonArray>

#include <vector>

namespace CloudSim
{

class CCloudState;

class CEventConnection : public CConnection
{
    Q_OBJECT

public:
    // A replay batch holds at most this many items, and its items at most this many bytes of
    // JSON (an item larger than that goes alone), so that a frame stays well inside the 1 MiB
    // that a client takes.
    static constexpr int kMaxReplayBatchItems = 100;
    static constexpr qsizetype kMaxReplayBatchBytes = 512 * 1024;

    CEventConnection(std::unique_ptr<QWebSocket> pSocket, CCloudState& state, int iIdleTimeoutMs,
                     QObject* pParent);

    void SendEvents(const QJsonArray& items);
    // {"count":-1}, then a normal close.
    void EndEvents();

protected:
    void HandleMessage(const QJsonObject& message, const QString& strKind) override;

private:
    void HandleSubscribe(const QJsonObject& message);
    void SendReplay(const std::vector<CEventBacklog::SItem>& vecItems);

    CCloudState& m_state;
    bool m_bSubscribed = false;
};

} // namespace CloudSim

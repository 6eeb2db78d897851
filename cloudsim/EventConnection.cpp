/*
 * Runs the server side of an event stream as a two-state exchange: until a subscribe is accepted
 * only that message is taken, afterwards only a ping. A good subscribe is answered from the
 * backlog, which says where the stream carries on, how much is lost and which events to resend.
 * The resent ones go out in size-limited batches through the same send call that takes live
 * events. The connection is handed to the cloud state last, after the backlog has been told what
 * was sent.
 */
#include "EventConnection.h"

#include "CloudSimLog.h"
#include "CloudState.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace CloudSim
{

namespace
{
// "after" as a subscribe carries it: a whole JSON number from 0. Numbers beyond what a qint64
// holds are above any number the cloud gave, which is all that matters about them.
bool ToAfter(const QJsonValue& value, qint64* piAfter)
{
    if (!value.isDouble())
        return false;
    const double dValue = value.toDouble();
    // A NaN or infinity must not reach the cast below, so finiteness is tested first; 7 and 7.0
    // pass, -1 and 7.5 do not.
    if (!std::isfinite(dValue) || dValue < 0 || std::floor(dValue) != dValue)
        return false;
    // The limit lies just under 2^63 (about 9.223e18), so a value that reaches the cast fits a
    // qint64.
    constexpr double kTooLarge = 9.2e18;
    *piAfter = dValue >= kTooLarge ? std::numeric_limits<qint64>::max() : static_cast<qint64>(dValue);
    return true;
}
} // namespace

CEventConnection::CEventConnection(std::unique_ptr<QWebSocket> pSocket, CCloudState& state,
                                   int iIdleTimeoutMs, QObject* pParent)
    : CConnection(std::move(pSocket), iIdleTimeoutMs, pParent), m_state(state)
{
}

void CEventConnection::SendEvents(const QJsonArray& items)
{
    // The frame is the event message itself, with "msg" added (protocol 2).
    SendJson({{QStringLiteral("msg"), QStringLiteral("events")},
              {QStringLiteral("count"), items.size()},
              {QStringLiteral("detail"), items}});
}

void CEventConnection::EndEvents()
{
    // A count of -1 marks the end; a batch carries its item count and the message that opens a
    // stream carries 0.
    SendJson({{QStringLiteral("msg"), QStringLiteral("events")}, {QStringLiteral("count"), -1}});
    CloseGracefully(QStringLiteral("end of events"));
}

void CEventConnection::HandleMessage(const QJsonObject& message, const QString& strKind)
{
    if (!m_bSubscribed)
    {
        if (strKind != QLatin1String("subscribe"))
        {
            RefuseUnknownData(QStringLiteral("\"%1\" before \"subscribe\"").arg(strKind));
            return;
        }
        HandleSubscribe(message);
        return;
    }
    if (strKind == QLatin1String("ping"))
    {
        SendJson({{QStringLiteral("msg"), QStringLiteral("pong")}});
        return;
    }
    // A second subscribe ends up here too, so a stream keeps the panel it was opened for.
    RefuseUnknownData(QStringLiteral("\"%1\" is not expected on an event stream").arg(strKind));
}

void CEventConnection::HandleSubscribe(const QJsonObject& message)
{
    // A malformed message is refused as such before its token is looked at.
    std::optional<qint64> after;
    if (message.contains(QLatin1String("after")))
    {
        qint64 iAfter = 0;
        if (!ToAfter(message.value(QLatin1String("after")), &iAfter))
        {
            RefuseUnknownData(QStringLiteral("after must be a whole number from 0"));
            return;
        }
        after = iAfter;
    }
    const QString strPanelId = message.value(QLatin1String("panelId")).toString();
    const QString strToken = message.value(QLatin1String("token")).toString();
    if (!m_state.CheckToken(strPanelId, strToken, nullptr))
    {
        Refuse(QStringLiteral("accessDenied"), QStringLiteral("no valid session for this panel"));
        return;
    }
    // The panel ID is taken over only once the token has been accepted for it.
    SetPanelId(strPanelId);
    m_bSubscribed = true;
    qCInfo(lcCloudSim).noquote() << "event stream of" << strPanelId << "opened";

    const CEventBacklog::SReplay replay = m_state.Backlog().Replay(strPanelId, after);
    QJsonObject subscribed{{QStringLiteral("msg"), QStringLiteral("subscribed")},
                           {QStringLiteral("after"), replay.iAfter}};
    if (replay.iLost > 0)
        subscribed.insert(QStringLiteral("lost"), replay.iLost);
    SendJson(subscribed);
    SendJson({{QStringLiteral("msg"), QStringLiteral("events")}, {QStringLiteral("count"), 0}});
    if (!replay.vecItems.empty() || replay.iLost > 0)
        qCInfo(lcCloudSim).noquote() << QStringLiteral("replaying %1 events of %2 after %3, %4 lost")
                                            .arg(replay.vecItems.size())
                                            .arg(strPanelId)
                                            .arg(replay.iAfter)
                                            .arg(replay.iLost);
    SendReplay(replay.vecItems);
    // Without this a later subscribe that has no "after" would get the same events again, since it
    // starts from the newest number sent.
    if (!replay.vecItems.empty())
        m_state.Backlog().MarkSent(strPanelId, replay.vecItems.back().iNumber);
    m_state.AddEventStream(this);
}

void CEventConnection::SendReplay(const std::vector<CEventBacklog::SItem>& vecItems)
{
    QJsonArray batch;
    qsizetype iBatchBytes = 0;
    for (const CEventBacklog::SItem& item : vecItems)
    {
        // The extra byte stands for the comma between items in the array.
        const qsizetype iItemBytes = QJsonDocument(item.item).toJson(QJsonDocument::Compact).size() + 1;
        // The test for an empty batch lets an oversized item in without first sending a frame of
        // no items; the next item then finds the limit exceeded and flushes it. With 250 small
        // items the frames hold 100, 100 and 50.
        if (!batch.isEmpty() &&
            (batch.size() >= kMaxReplayBatchItems || iBatchBytes + iItemBytes > kMaxReplayBatchBytes))
        {
            SendEvents(batch);
            batch = QJsonArray();
            iBatchBytes = 0;
        }
        batch.append(item.item);
        iBatchBytes += iItemBytes;
    }
    if (!batch.isEmpty())
        SendEvents(batch);
}

} // namespace CloudSim

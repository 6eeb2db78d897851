// Fuzz target: arbitrary bytes as one frame from the panel cloud, classified as a panel-data
// connection frame and as an event-stream frame. Besides crashes it checks what the client relies
// on: a delivered payload is always the frame itself and a JSON object of the frame's kind, a
// handshake always has a token, an event count is never below -1 and a count of 1 or more comes
// with a "detail" array, and a data or events frame is taken exactly when Qt's parser alone would
// take it (the one-pass reading of those frames changes nothing).
//
// Event numbers: the summary of an events frame's item numbers is the one worked out from Qt's
// document, whichever pass read the frame; a subscription's "after" and "lost" are the whole
// numbers the document holds. Every events frame is also filtered (CEventNumbers) against several
// delivered numbers taken from the input (none, 0, the first byte, and each item's number and the
// one below it), and the outcome must be the one an item-by-item walk over the document gives: the
// frame itself when every item is new, nothing when none is, and otherwise a frame written anew
// that parses again as events, holds exactly the new items, counts them, keeps every other member,
// and carries only numbers above the delivered one.

#include <homectrl/CloudMessage.h>
#include <homectrl/EventNumbers.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <QSet>

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using HomeCtrl::CBatchNumbering;
using HomeCtrl::CCloudMessage;
using HomeCtrl::CEventNumbers;

namespace
{

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// Whether Qt's parser alone takes the frame as a data (panel-data connection) or events (event
// stream) message: the one-pass reading of those frames must decide exactly the same.
bool ParserTakes(CCloudMessage::Channel eChannel, const QByteArray& frame)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(frame, &error).object();
    if (error.error != QJsonParseError::NoError || frame.size() > CCloudMessage::kMaxMessageBytes)
        return false;
    for (const char c : frame)
    {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    const QString strMsg = object.value(QLatin1String("msg")).toString();
    if (eChannel == CCloudMessage::Channel::PanelData)
        return strMsg == QLatin1String("data") && object.value(QLatin1String("type")).isString();
    if (strMsg != QLatin1String("events"))
        return false;
    const QJsonValue count = object.value(QLatin1String("count"));
    const double dCount = count.toDouble();
    if (!count.isDouble() || !std::isfinite(dCount) || std::floor(dCount) != dCount || dCount < -1 ||
        dCount > 2147483647.0)
        return false;
    return dCount < 1 || object.value(QLatin1String("detail")).isArray();
}

// A whole number from iMin up to 2^53 - 1, read without the client's helpers; -1 otherwise.
qint64 Whole(const QJsonValue& value, qint64 iMin)
{
    const double d = value.toDouble();
    if (!value.isDouble() || !std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(iMin) ||
        d > 9007199254740991.0)
        return -1;
    return static_cast<qint64>(d);
}

qint64 ItemNumber(const QJsonValue& item)
{
    return Whole(item.toObject().value(QLatin1String("seq")), 1);
}

void CheckNumbering(const CCloudMessage& message, const QJsonObject& payload)
{
    const QJsonArray detail = payload.value(QLatin1String("detail")).toArray();
    const CBatchNumbering& numbering = message.Numbering();
    Check(numbering.Items() == detail.size());
    int iNumbered = 0;
    bool bIncreasing = true;
    qint64 iPrevious = 0;
    for (const QJsonValue& item : detail)
    {
        const qint64 iNumber = ItemNumber(item);
        if (iNumber < 0)
        {
            bIncreasing = false;
            continue;
        }
        bIncreasing = bIncreasing && iNumber > iPrevious;
        iPrevious = iNumber;
        ++iNumbered;
    }
    if (iNumbered == 0)
    {
        Check(numbering.GetShape() == CBatchNumbering::Shape::None);
        return;
    }
    if (!bIncreasing)
    {
        Check(numbering.GetShape() == CBatchNumbering::Shape::Irregular);
        return;
    }
    Check(numbering.GetShape() == CBatchNumbering::Shape::Increasing);
    Check(numbering.First() == ItemNumber(detail.first()));
    Check(numbering.Last() == ItemNumber(detail.last()));
}

// As Qt's writer leaves it: the rewritten frame is written by Qt, which writes a whole number above
// 2^53 as the nearest double.
QJsonObject RoundTrip(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

void CheckFilter(const CCloudMessage& message, const QJsonObject& payload, qint64 iDelivered)
{
    const CEventNumbers::SOutcome outcome = CEventNumbers::Filter(message, iDelivered);
    if (message.EventCount() < 1)
    {
        // Alive and end frames carry no events: as they came, and nothing moves.
        Check(outcome.eAction == CEventNumbers::Action::HandOn && outcome.rewritten.isEmpty());
        Check(outcome.iDelivered == iDelivered);
        return;
    }
    const QJsonArray detail = payload.value(QLatin1String("detail")).toArray();
    QJsonArray listNew;
    qint64 iExpected = iDelivered;
    for (const QJsonValue& item : detail)
    {
        const qint64 iNumber = ItemNumber(item);
        if (iNumber >= 0 && iNumber <= iExpected)
            continue;
        if (iNumber >= 0)
            iExpected = iNumber;
        listNew.append(item);
    }
    Check(outcome.iDelivered == iExpected);
    if (listNew.size() == detail.size())
    {
        Check(outcome.eAction == CEventNumbers::Action::HandOn && outcome.rewritten.isEmpty());
        return;
    }
    if (listNew.isEmpty())
    {
        Check(outcome.eAction == CEventNumbers::Action::Drop && outcome.rewritten.isEmpty());
        return;
    }
    Check(outcome.eAction == CEventNumbers::Action::HandOnRewritten);
    const CCloudMessage rewritten =
        CCloudMessage::Parse(CCloudMessage::Channel::EventStream, outcome.rewritten);
    Check(rewritten.GetKind() == CCloudMessage::Kind::Events);
    Check(rewritten.EventCount() == listNew.size());
    const QJsonObject object = QJsonDocument::fromJson(outcome.rewritten).object();
    const QJsonArray rewrittenDetail = object.value(QLatin1String("detail")).toArray();
    Check(
        rewrittenDetail ==
        RoundTrip(QJsonObject{{QLatin1String("detail"), listNew}}).value(QLatin1String("detail")).toArray());
    for (const QJsonValue& item : rewrittenDetail)
    {
        const qint64 iNumber = ItemNumber(item);
        Check(iNumber < 0 || iNumber > iDelivered);
    }
    // Everything else as it came.
    QJsonObject rest = object;
    QJsonObject restBefore = payload;
    for (const char* pszKey : {"detail", "count"})
    {
        rest.remove(QLatin1String(pszKey));
        restBefore.remove(QLatin1String(pszKey));
    }
    Check(rest == RoundTrip(restBefore));
}

// Delivered numbers that meet the frame's own: none, 0, one from the first byte, and each item's
// number and the one below it.
QList<qint64> DeliveredNumbers(const QByteArray& frame, const QJsonObject& payload)
{
    QSet<qint64> setNumbers{-1, 0};
    if (!frame.isEmpty())
        setNumbers.insert(static_cast<unsigned char>(frame.at(0)) % 16);
    for (const QJsonValue& item : payload.value(QLatin1String("detail")).toArray())
    {
        const qint64 iNumber = ItemNumber(item);
        if (iNumber >= 0)
        {
            setNumbers.insert(iNumber);
            setNumbers.insert(iNumber - 1);
        }
        if (setNumbers.size() > 16)
            break;
    }
    return setNumbers.values();
}

void Classify(CCloudMessage::Channel eChannel, const QByteArray& frame)
{
    const CCloudMessage message = CCloudMessage::Parse(eChannel, frame);
    const bool bTaken =
        message.GetKind() == CCloudMessage::Kind::Data || message.GetKind() == CCloudMessage::Kind::Events;
    Check(bTaken == ParserTakes(eChannel, frame));
    switch (message.GetKind())
    {
    case CCloudMessage::Kind::Unknown:
        Check(message.UnknownReason() != nullptr && message.UnknownReason()[0] != '\0');
        break;
    case CCloudMessage::Kind::Data:
    case CCloudMessage::Kind::Events:
    {
        Check(message.Payload() == frame);
        Check(message.Payload().size() <= CCloudMessage::kMaxMessageBytes);
        const QJsonObject payload = QJsonDocument::fromJson(message.Payload()).object();
        Check(payload.value(QLatin1String("msg")).toString() ==
              QLatin1String(message.GetKind() == CCloudMessage::Kind::Data ? "data" : "events"));
        if (message.GetKind() == CCloudMessage::Kind::Events)
        {
            Check(message.EventCount() >= -1);
            Check(payload.value(QLatin1String("count")).toInt(-2) == message.EventCount());
            Check(message.EventCount() < 1 || payload.value(QLatin1String("detail")).isArray());
            CheckNumbering(message, payload);
            for (const qint64 iDelivered : DeliveredNumbers(frame, payload))
                CheckFilter(message, payload, iDelivered);
        }
        break;
    }
    case CCloudMessage::Kind::Subscribed:
    {
        const QJsonObject object = QJsonDocument::fromJson(frame).object();
        const QJsonValue after = object.value(QLatin1String("after"));
        const QJsonValue lost = object.value(QLatin1String("lost"));
        Check(message.After() == (after.isUndefined() ? -1 : Whole(after, 0)));
        Check(after.isUndefined() || message.After() >= 0);
        Check(message.Lost() == (lost.isUndefined() ? 0 : Whole(lost, 0)));
        Check(message.Lost() >= 0);
        break;
    }
    case CCloudMessage::Kind::Handshake:
        Check(!message.Token().isEmpty());
        break;
    default:
        break;
    }
    Check(eChannel == CCloudMessage::Channel::PanelData || message.GetKind() != CCloudMessage::Kind::Data);
    Check(eChannel == CCloudMessage::Channel::EventStream ||
          message.GetKind() != CCloudMessage::Kind::Events);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const QByteArray frame =
        QByteArray::fromRawData(reinterpret_cast<const char*>(pData), static_cast<int>(uSize));
    Classify(CCloudMessage::Channel::PanelData, frame);
    Classify(CCloudMessage::Channel::EventStream, frame);
    return 0;
}

// Fuzz target: arbitrary bytes as one frame from the panel cloud, classified as a panel-data
// connection frame and as an event-stream frame. Besides crashes it checks what the client relies
// on: a delivered payload is always the frame itself and a JSON object of the frame's kind, a
// handshake always has a token, an event count is never below -1 and a count of 1 or more comes
// with a "detail" array, and a data or events frame is taken exactly when Qt's parser alone would
// take it (the one-pass reading of those frames changes nothing).

#include <homectrl/CloudMessage.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using HomeCtrl::CCloudMessage;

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
        }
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

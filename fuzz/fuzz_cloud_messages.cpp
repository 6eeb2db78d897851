// Fuzz target: arbitrary bytes as one frame from the panel cloud, classified as a panel-data
// connection frame and as an event-stream frame. Besides crashes it checks what the client relies
// on: a delivered payload is always the frame itself and a JSON object of the frame's kind, a
// handshake always has a token, an event count is never below -1 and a count of 1 or more comes
// with a "detail" array.

#include <homectrl/CloudMessage.h>

#include <QJsonDocument>
#include <QJsonObject>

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

void Classify(CCloudMessage::Channel eChannel, const QByteArray& frame)
{
    const CCloudMessage message = CCloudMessage::Parse(eChannel, frame);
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

// Fuzz target: arbitrary bytes as one message of a panel's event stream, read as the panel reads
// it (CPanelEventMessage), and the same bytes as an event's date and time. Besides crashes it
// checks what the panel and the host rely on: the fast scanner's reading and the QJsonDocument
// reading give the same flag and texts; the count-only reading gives the same stream flag
// and no texts; "count" is seen exactly when Qt's parser sees it; texts come only with a count of
// 1 or more, at most one per "detail" item, each of the form
// <panel>_1_<zone ID>#...  or  <panel>_0_-1#...  ending in "_<seconds>", where the zone ID is one
// the lookup gave and the seconds are the unknown-time value or a time within the years 2000-2099.

#include "logical/messages/PanelEventMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using CorvaneDevicePlugin::CPanelEventMessage;

namespace
{

constexpr nolvek::ID kPanel = 3;
// 1999-12-31 00:00 and 2100-01-02 00:00 UTC: every local time of 2000-2099 lies between.
constexpr int64_t kEarliest = 946598400;
constexpr int64_t kLatest = 4102531200;

// Zones exist for every third number; their IDs are told apart from their numbers.
std::optional<nolvek::ID> ZoneIdOf(int iNo)
{
    if (iNo % 3 != 0)
        return std::nullopt;
    return static_cast<nolvek::ID>(iNo) * 7u + 1u;
}

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

void CheckSeconds(int64_t iSeconds)
{
    Check(iSeconds == CPanelEventMessage::kUnknownTime || (iSeconds >= kEarliest && iSeconds <= kLatest));
}

void CheckText(const QByteArray& text, const QSet<QByteArray>& zoneIds)
{
    Check(text.startsWith("3_"));
    const int iHash = text.indexOf('#');
    Check(iHash > 0);
    const QByteArray head = text.left(iHash);
    if (head != "3_0_-1")
    {
        Check(head.startsWith("3_1_"));
        Check(zoneIds.contains(head.mid(4)));
    }
    bool bNumber = false;
    const qint64 iSeconds = text.mid(text.lastIndexOf('_') + 1).toLongLong(&bNumber);
    Check(bNumber && text.lastIndexOf('_') > iHash);
    CheckSeconds(iSeconds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(pData), static_cast<int>(uSize));

    QSet<QByteArray> zoneIds;
    const CPanelEventMessage message =
        CPanelEventMessage::Parse(data, kPanel,
                                  [&](int iNo)
                                  {
                                      const std::optional<nolvek::ID> id = ZoneIdOf(iNo);
                                      if (id)
                                          zoneIds.insert(QByteArray::number(*id));
                                      return id;
                                  });
    Check(message == CPanelEventMessage::ParseDocument(data, kPanel, ZoneIdOf));
    const CPanelEventMessage countOnly = CPanelEventMessage::ParseCount(data);
    Check(countOnly.HasCount() == message.HasCount());
    Check(countOnly.GetCount() == message.GetCount());
    Check(countOnly.GetStreamOpen() == message.GetStreamOpen());
    Check(countOnly.GetAlarmTexts().empty());

    const QJsonObject object = QJsonDocument::fromJson(data).object();
    Check(message.HasCount() == object.contains(QLatin1String("count")));
    Check(message.HasCount() || !message.GetStreamOpen());
    if (message.GetCount() < 1)
        Check(message.GetAlarmTexts().empty());
    Check(message.GetAlarmTexts().size() <=
          static_cast<size_t>(object.value(QLatin1String("detail")).toArray().size()));
    for (const QByteArray& text : message.GetAlarmTexts())
        CheckText(text, zoneIds);

    const int64_t iSeconds =
        CPanelEventMessage::EventSeconds(QString::fromUtf8(data.constData(), data.size()));
    CheckSeconds(iSeconds);
    Check(iSeconds == CPanelEventMessage::kUnknownTime || uSize == 17);
    return 0;
}

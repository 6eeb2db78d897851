#include "logical/PanelEventMessage.h"

#include "logical/PanelDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QTime>

#include <charconv>
#include <iterator>

namespace CorvaneDevicePlugin
{

namespace
{

// In the order in which an item's source is chosen; "input" is the zone source.
const QLatin1String kSources[] = {QLatin1String("input"),  QLatin1String("area"), QLatin1String("keypad"),
                                  QLatin1String("device"), QLatin1String("user"), QLatin1String("event")};

void AppendNumber(QByteArray& text, int64_t iValue)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, iValue);
    text.append(buffer, static_cast<int>(result.ptr - buffer));
}

// Written in one buffer: built from temporaries, the text costs half the message's parse.
QByteArray AlarmText(nolvek::ID idPanel, std::optional<nolvek::ID> idZone, const QString& strE,
                     const QString& strT, int64_t iSeconds)
{
    const QByteArray e = strE.toUtf8();
    const QByteArray t = strT.toUtf8();
    QByteArray text;
    text.reserve(48 + e.size() + t.size());
    AppendNumber(text, static_cast<int64_t>(idPanel));
    if (idZone)
    {
        text.append("_1_", 3);
        AppendNumber(text, static_cast<int64_t>(*idZone));
    }
    else
    {
        text.append("_0_-1", 5);
    }
    text.append('#');
    text.append(e);
    text.append('_');
    text.append(t);
    text.append('_');
    AppendNumber(text, iSeconds);
    return text;
}

} // namespace

CPanelEventMessage CPanelEventMessage::Parse(const QByteArray& data, nolvek::ID idPanel,
                                             const ZoneLookup& fnFindZone)
{
    return Read(data, idPanel, &fnFindZone);
}

CPanelEventMessage CPanelEventMessage::ParseCount(const QByteArray& data)
{
    return Read(data, 0, nullptr);
}

std::optional<bool> CPanelEventMessage::GetStreamOpen() const
{
    if (!m_bHasCount || m_iCount < -1)
        return std::nullopt;
    return m_iCount != -1;
}

CPanelEventMessage CPanelEventMessage::Read(const QByteArray& data, nolvek::ID idPanel,
                                            const ZoneLookup* pFindZone)
{
    CPanelEventMessage message;
    // A message that does not parse is an empty object: no "count", dropped.
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QJsonValue count = object.value(QLatin1String("count"));
    if (count.isUndefined())
        return message;
    message.m_bHasCount = true;
    message.m_iCount = count.toInt();
    if (!pFindZone || message.m_iCount < 1)
        return message;

    const QJsonArray detail = object.value(QLatin1String("detail")).toArray();
    message.m_vecAlarmTexts.reserve(static_cast<size_t>(detail.size()));
    for (const QJsonValue& itemValue : detail)
    {
        const QJsonObject item = itemValue.toObject();
        int iSource = 0;
        QJsonValue source;
        for (; iSource < int(std::size(kSources)); ++iSource)
        {
            source = item.value(kSources[iSource]);
            if (!source.isUndefined() && !source.isNull())
                break;
        }
        if (iSource == int(std::size(kSources)))
            continue;
        const QJsonObject sourceObject = source.toObject();
        std::optional<nolvek::ID> idZone;
        if (iSource == 0)
        {
            // "r" is the zone number as decimal text; anything else (a JSON number included) reads
            // as zone 0.
            bool bNumber = false;
            int iZoneNo = sourceObject.value(QLatin1String("r")).toString().toInt(&bNumber, 10);
            if (!bNumber)
                iZoneNo = 0;
            idZone = *pFindZone ? (*pFindZone)(iZoneNo) : std::nullopt;
            if (!idZone)
                continue;
        }
        message.m_vecAlarmTexts.push_back(
            AlarmText(idPanel, idZone, sourceObject.value(QLatin1String("e")).toString(),
                      item.value(QLatin1String("t")).toString(),
                      EventSeconds(item.value(QLatin1String("dt")).toString())));
    }
    return message;
}

int64_t CPanelEventMessage::EventSeconds(const QString& strDateTime)
{
    const std::optional<PanelDateTime> at = PanelDateTime::Read(strDateTime);
    if (!at)
        return kUnknownTime;
    const int iYear = at->iYear, iMonth = at->iMonth, iDay = at->iDay;
    const int iHour = at->iHour, iMinute = at->iMinute, iSecond = at->iSecond;
    const QDate date20 = at->Date();

    // Converting a local time asks the C library, which looks at the zone file again on every
    // call (several times an event, most of an event's cost). Within an hour that no daylight-
    // saving change touches, local time runs with the clock, so one conversion of the hour's
    // start serves all its seconds; the hours around a change are converted second by second.
    struct CachedHour
    {
        int64_t iKey = -1;
        int64_t iStart = 0;
    };
    thread_local CachedHour cached;
    const int64_t iKey = date20.toJulianDay() * 24 + iHour;
    if (cached.iKey != iKey)
    {
        const int64_t iStart = LocalSeconds(iYear, iMonth, iDay, QTime(iHour, 0, 0));
        const int64_t iLast = LocalSeconds(iYear, iMonth, iDay, QTime(iHour, 59, 59));
        if (iStart == kUnknownTime || iLast == kUnknownTime || iLast - iStart != 3599)
            return LocalSeconds(iYear, iMonth, iDay, QTime(iHour, iMinute, iSecond));
        cached.iKey = iKey;
        cached.iStart = iStart;
    }
    return cached.iStart + iMinute * 60 + iSecond;
}

int64_t CPanelEventMessage::LocalSeconds(int iYear, int iMonth, int iDay, const QTime& time)
{
    // Built in 19yy and moved on a century, as reading the text with Qt's two-digit year and
    // adding 100 years does: that fixes how a local time that a daylight-saving change skips or
    // repeats is resolved. 29/02/00 exists only in 2000, so it is built there directly.
    const QDate date19(1900 + iYear, iMonth, iDay);
    const QDateTime dateTime = date19.isValid()
                                   ? QDateTime(date19, time, Qt::LocalTime).addYears(100)
                                   : QDateTime(QDate(2000 + iYear, iMonth, iDay), time, Qt::LocalTime);
    return dateTime.isValid() ? dateTime.toSecsSinceEpoch() : kUnknownTime;
}

} // namespace CorvaneDevicePlugin

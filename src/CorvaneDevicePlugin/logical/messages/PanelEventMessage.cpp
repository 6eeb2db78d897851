#include "logical/messages/PanelEventMessage.h"

#include "logical/messages/PanelDateTime.h"
#include "logical/messages/PanelEventScanner.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QTime>

#include <charconv>
#include <string_view>

namespace CorvaneDevicePlugin
{

namespace
{

void AppendNumber(QByteArray& text, int64_t iValue)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, iValue);
    text.append(buffer, static_cast<int>(result.ptr - buffer));
}

// Written in one buffer: built from temporaries, the text costs half the message's parse.
QByteArray AlarmText(nolvek::ID idPanel, std::optional<nolvek::ID> idZone, std::string_view e,
                     std::string_view t, int64_t iSeconds)
{
    QByteArray text;
    text.reserve(48 + static_cast<int>(e.size() + t.size()));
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
    text.append(e.data(), static_cast<int>(e.size()));
    text.append('_');
    text.append(t.data(), static_cast<int>(t.size()));
    text.append('_');
    AppendNumber(text, iSeconds);
    return text;
}

} // namespace

QByteArray CPanelEventMessage::DeviceAlarmText(nolvek::ID idPanel, std::string_view e, std::string_view t,
                                               int64_t iSeconds)
{
    return AlarmText(idPanel, std::nullopt, e, t, iSeconds);
}

CPanelEventMessage CPanelEventMessage::Parse(const QByteArray& data, nolvek::ID idPanel,
                                             const ZoneLookup& fnFindZone)
{
    return Read(data, idPanel, &fnFindZone);
}

CPanelEventMessage CPanelEventMessage::ParseCount(const QByteArray& data)
{
    return Read(data, 0, nullptr);
}

CPanelEventMessage CPanelEventMessage::ParseDocument(const QByteArray& data, nolvek::ID idPanel,
                                                     const ZoneLookup& fnFindZone)
{
    return ReadDocument(data, idPanel, &fnFindZone);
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
    CPanelEventScanner::SResult scanned;
    if (CPanelEventScanner::Scan(data, &scanned) != CPanelEventScanner::Outcome::Scanned)
        return ReadDocument(data, idPanel, pFindZone);
    CPanelEventMessage message;
    message.m_bHasCount = scanned.bHasCount;
    message.m_iCount = scanned.iCount;
    if (!message.m_bHasCount || !pFindZone || message.m_iCount < 1)
        return message;
    message.m_vecAlarmTexts.reserve(scanned.vecItems.size());
    for (const CPanelEventScanner::SItem& item : scanned.vecItems)
    {
        std::optional<nolvek::ID> idZone;
        if (item.iSource == 0)
        {
            idZone = *pFindZone ? (*pFindZone)(item.iZoneNo) : std::nullopt;
            if (!idZone)
                continue;
        }
        const QLatin1String dt(item.dt.data(), static_cast<int>(item.dt.size()));
        message.m_vecAlarmTexts.push_back(AlarmText(idPanel, idZone, item.e, item.t, EventSeconds(dt)));
    }
    return message;
}

CPanelEventMessage CPanelEventMessage::ReadDocument(const QByteArray& data, nolvek::ID idPanel,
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
        for (; iSource < CPanelEventScanner::kSourceCount; ++iSource)
        {
            source = item.value(QLatin1String(CPanelEventScanner::kSources[iSource]));
            if (!source.isUndefined() && !source.isNull())
                break;
        }
        if (iSource == CPanelEventScanner::kSourceCount)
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
        const QByteArray e = sourceObject.value(QLatin1String("e")).toString().toUtf8();
        const QByteArray t = item.value(QLatin1String("t")).toString().toUtf8();
        message.m_vecAlarmTexts.push_back(
            AlarmText(idPanel, idZone, std::string_view(e.constData(), static_cast<size_t>(e.size())),
                      std::string_view(t.constData(), static_cast<size_t>(t.size())),
                      EventSeconds(item.value(QLatin1String("dt")).toString())));
    }
    return message;
}

int64_t CPanelEventMessage::EventSeconds(const QString& strDateTime)
{
    return SecondsAt(PanelDateTime::Read(strDateTime));
}

int64_t CPanelEventMessage::EventSeconds(QLatin1String dateTime)
{
    return SecondsAt(PanelDateTime::Read(dateTime));
}

int64_t CPanelEventMessage::SecondsAt(const std::optional<PanelDateTime>& at)
{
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

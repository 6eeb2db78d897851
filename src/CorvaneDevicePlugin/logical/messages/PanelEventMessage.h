#pragma once
// CPanelEventMessage is one message of a panel's event stream, read: what it does to the panel's
// event-stream-open flag, and the alarm text of each event it reports, as the host's alarm
// handling receives them.
//
//   const CPanelEventMessage message = CPanelEventMessage::Parse(data, GetID(), fnFindZone);
//   if (const std::optional<bool> bOpen = message.GetStreamOpen()) m_bStreamOpen = *bOpen;
//   for (const QByteArray& text : message.GetAlarmTexts()) hand text to the host;
//
// "count" -1 closes the stream, 0 (alive, nothing to report) and 1 or more (events follow in
// "detail") open it, any other count and a message without "count" leave the flag alone. Each
// item of "detail" gives one alarm text, in item order:
//   zone event ("input" source):  <panel ID>_1_<zone ID>#<e>_<t>_<seconds>
//   any other source:             <panel ID>_0_-1#<e>_<t>_<seconds>
// The source is the first of "input", "area", "keypad", "device", "user", "event" that is present
// and not null; an item without one, or a zone event for a zone number the panel does not have, is
// skipped. Seconds are "dt" ("dd/MM/yy hh:mm:ss", local time, the year 20yy) as Unix time, or
// kUnknownTime when "dt" is not such a date (the host reads that value as "time unknown").
//
// The message is read once: by CPanelEventScanner when it takes the message (nearly every one the
// cloud sends), else through QJsonDocument (ParseDocument), with the same result either way. The
// texts are UTF-8; QByteArray keeps a zero byte after each.
//
// Thread rules: a value type; Parse and the accessors from any thread. The zone lookup is called on
// the calling thread, during Parse only.

#include "logical/messages/PanelDateTime.h"

#include <nolvek/ID.h>

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace CorvaneDevicePlugin
{

class CPanelEventMessage
{
public:
    // Zone number -> zone ID; nullopt when the panel has no zone with that number.
    using ZoneLookup = std::function<std::optional<nolvek::ID>(int iZoneNo)>;

    // The seconds of an event whose time is not known: the all-ones unsigned 32-bit value.
    static constexpr int64_t kUnknownTime = 4294967295;

    // The stream flag and the alarm texts.
    static CPanelEventMessage Parse(const QByteArray& data, nolvek::ID idPanel, const ZoneLookup& fnFindZone);
    // The stream flag alone, for a panel with no one to hand alarms to.
    static CPanelEventMessage ParseCount(const QByteArray& data);
    // Parse, always through QJsonDocument: what Parse falls back on, and the reference its fast
    // path is checked against.
    static CPanelEventMessage ParseDocument(const QByteArray& data, nolvek::ID idPanel,
                                            const ZoneLookup& fnFindZone);

    // "count" is present (whatever its value; a value that is not a number counts as 0).
    bool HasCount() const { return m_bHasCount; }
    int GetCount() const { return m_iCount; }
    // The event-stream-open flag after this message; nullopt leaves it as it is.
    std::optional<bool> GetStreamOpen() const;
    const std::vector<QByteArray>& GetAlarmTexts() const { return m_vecAlarmTexts; }
    // The texts handed over, each a buffer of its own that its receiver may write to.
    std::vector<QByteArray> TakeAlarmTexts() { return std::move(m_vecAlarmTexts); }

    bool operator==(const CPanelEventMessage& other) const
    {
        return m_bHasCount == other.m_bHasCount && m_iCount == other.m_iCount &&
               m_vecAlarmTexts == other.m_vecAlarmTexts;
    }

    // The alarm text of an event of the panel's own device (<panel ID>_0_-1#<e>_<t>_<seconds>),
    // for what the plug-in reports as the panel itself; built as the texts of the stream's events.
    static QByteArray DeviceAlarmText(nolvek::ID idPanel, std::string_view e, std::string_view t,
                                      int64_t iSeconds);

    // "dd/MM/yy hh:mm:ss" as local time in the years 2000 to 2099, to Unix seconds; kUnknownTime
    // when the text is not exactly such a date and time (two digits per field).
    static int64_t EventSeconds(const QString& strDateTime);
    static int64_t EventSeconds(QLatin1String dateTime);

private:
    static int64_t SecondsAt(const std::optional<PanelDateTime>& at);
    // One local time of 20yy (yy from 0 to 99) to Unix seconds, resolved as Qt resolves it.
    static int64_t LocalSeconds(int iYear, int iMonth, int iDay, const QTime& time);
    static CPanelEventMessage Read(const QByteArray& data, nolvek::ID idPanel, const ZoneLookup* pFindZone);
    static CPanelEventMessage ReadDocument(const QByteArray& data, nolvek::ID idPanel,
                                           const ZoneLookup* pFindZone);

    bool m_bHasCount = false;
    int m_iCount = 0;
    std::vector<QByteArray> m_vecAlarmTexts;
};

} // namespace CorvaneDevicePlugin

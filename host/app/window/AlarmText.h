#pragma once
// SAlarmText is one alarm text as the plug-in hands it to the host's alarm callback, taken apart:
//   a zone's event:        <panel row ID>_1_<zone ID>#<event>_<text>_<Unix seconds>
//   any other source's:    <panel row ID>_0_-1#<event>_<text>_<Unix seconds>
// The event is the word up to the first "_" after the "#", the time the number after the last
// "_", and the text what lies between (it may hold "_" and "#" itself).
//
//   const SAlarmText alarm = SAlarmText::Parse("12_1_305#Alarm_Burglary_1715940672");
//   if (alarm.bValid && alarm.bZone) ...alarm.idPanel, alarm.idZone, alarm.strEvent...
//
// A text that does not have this shape is not valid; its parts then stay empty (the host still
// lists it, as it came).
//
// Thread rules: a value type; Parse from any thread.

#include <nolvek/ID.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace NolvekHost
{

struct SAlarmText
{
    // The seconds of an event whose time the panel did not give.
    static constexpr int64_t kUnknownTime = 4294967295;

    bool bValid = false;
    nolvek::ID idPanel = 0;
    // A zone's event; idZone is then the zone's ID.
    bool bZone = false;
    nolvek::ID idZone = 0;
    QString strEvent;
    QString strText;
    // Unix seconds; kUnknownTime when the panel gave none.
    int64_t iTime = kUnknownTime;

    static SAlarmText Parse(const QByteArray& text);
};

} // namespace NolvekHost

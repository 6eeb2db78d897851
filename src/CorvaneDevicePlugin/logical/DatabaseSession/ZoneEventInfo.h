#pragma once
// ZoneEventInfo is one row of the ZoneEvent table: the alarm linkage a zone's events of one type
// trigger in the host. A plain record copied by value; the fields follow the table's column order,
// which differs from DeviceEventInfo's (AlarmSoundID comes last here).
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct ZoneEventInfo
{
    int32_t ID = -1;
    // The zone (Zone.ID).
    int32_t ZoneID = -1;
    int32_t EventType = 0;
    bool TriggerAlarmSound = false;
    bool TriggerSendEmail = false;
    bool TriggerEMap = false;
    bool TriggerVideo = false;
    bool TriggerTVWall = false;
    int32_t AlarmSoundID = 0;
};

} // namespace CorvaneDevicePlugin

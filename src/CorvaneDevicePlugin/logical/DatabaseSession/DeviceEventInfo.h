#pragma once
// DeviceEventInfo is one row of the DeviceEvent table: the alarm linkage a panel's events of one
// type trigger in the host. A plain record copied by value; the fields follow the table's column
// order, which differs from ZoneEventInfo's (AlarmSoundID comes sixth here).
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct DeviceEventInfo
{
    int32_t ID = -1;
    // The panel (CorvaneDevice.ID).
    int32_t DeviceID = -1;
    int32_t EventType = 0;
    bool TriggerAlarmSound = false;
    bool TriggerSendEmail = false;
    int32_t AlarmSoundID = 0;
    bool TriggerEMap = false;
    bool TriggerVideo = false;
    bool TriggerTVWall = false;
};

} // namespace CorvaneDevicePlugin

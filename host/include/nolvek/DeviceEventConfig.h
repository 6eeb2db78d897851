#pragma once
// DeviceEventConfig is the record in which the host reads and changes the alarm linkage of one
// event type of a panel (GetEventConfig / SetEventConfig of the panel's host interface): which
// actions the host runs when the panel raises an alarm of that type.
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace nolvek
{

struct DeviceEventConfig
{
    bool TriggerAlarmSound = false;
    int32_t AlarmSoundID = 0;
    bool TriggerSendEmail = false;
    bool TriggerEMap = false;
    bool TriggerVideo = false;
    bool TriggerTVWall = false;
    // The one camera whose video is linked; -1 for none.
    int32_t TriggerCameraID = -1;
    // Carried to the host as is; the plug-in neither reads nor stores it.
    bool Reserved = false;
};

} // namespace nolvek

#pragma once
// ZoneEventConfig is the record in which the host reads and changes the alarm linkage of a zone
// (GetEventConfig / SetEventConfig of the zone's host interface): which actions the host runs when
// the zone raises an alarm.
//
// Thread rules: a value type; no shared state.

#include <cstdint>
#include <vector>

namespace nolvek
{

struct ZoneEventConfig
{
    bool TriggerAlarmSound = false;
    bool TriggerSendEmail = false;
    bool TriggerEMap = false;
    bool TriggerVideo = false;
    bool TriggerTVWall = false;
    // The cameras whose video is linked, in the user's order; empty for none.
    std::vector<int32_t> CameraIDs;
    int32_t AlarmSoundID = 0;
};

} // namespace nolvek

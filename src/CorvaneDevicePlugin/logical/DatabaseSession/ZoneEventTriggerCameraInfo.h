#pragma once
// ZoneEventTriggerCameraInfo is one row of the ZoneEventTriggerCamera table: the cameras whose
// video a zone's linkage setting shows, in the user's order. The table keeps the list as text
// (see CameraIDsText.h); an empty list is not stored, its row is deleted instead.
//
// Thread rules: a value type; no shared state.

#include <cstdint>
#include <vector>

namespace CorvaneDevicePlugin
{

struct ZoneEventTriggerCameraInfo
{
    // The linkage row (ZoneEvent.ID).
    int32_t ZoneEventID = -1;
    std::vector<int> CameraIDs;
};

} // namespace CorvaneDevicePlugin

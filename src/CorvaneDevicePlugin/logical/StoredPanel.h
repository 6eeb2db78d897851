#pragma once
// StoredPanel is everything the database holds for one panel, as the registry hands it to the
// panel it builds: the panel's row, its device linkage rows with their trigger cameras, its guard
// switch, and its areas, zones (with their linkage rows and camera lists) and outputs, each list
// ordered by row ID so that the panel's order is its creation order.
//
// Thread rules: a value type; no shared state.

#include "logical/DatabaseSession/AlarmOutputInfo.h"
#include "logical/DatabaseSession/DeviceEventInfo.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/DatabaseSession/SubSystemInfo.h"
#include "logical/DatabaseSession/ZoneEventInfo.h"
#include "logical/DatabaseSession/ZoneInfo.h"

#include <vector>

namespace CorvaneDevicePlugin
{

struct StoredPanel
{
    struct DeviceEvent
    {
        DeviceEventInfo info;
        int iTriggerCameraID = -1; // -1: none
    };
    struct ZoneEvent
    {
        ZoneEventInfo info;
        std::vector<int> vecCameraIDs; // in the user's order; empty: none
    };
    struct Zone
    {
        ZoneInfo info;
        std::vector<ZoneEvent> vecEvents; // ordered by event type
    };

    CorvaneDeviceInfo info;
    std::vector<DeviceEvent> vecDeviceEvents; // ordered by event type
    bool bHasGuardRow = false;
    bool bAutoGuard = false;
    std::vector<SubSystemInfo> vecAreas;
    std::vector<Zone> vecZones;
    std::vector<AlarmOutputInfo> vecOutputs;
};

} // namespace CorvaneDevicePlugin

#pragma once
// DeviceEventTriggerCameraInfo is one row of the DeviceEventTriggerCamera table: the one camera
// whose video a panel's linkage setting shows. A panel event row has at most one such row.
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct DeviceEventTriggerCameraInfo
{
    // The linkage row (DeviceEvent.ID).
    int32_t DeviceEventID = -1;
    // The host's camera ID; -1 means no camera.
    int32_t CameraID = -1;
};

} // namespace CorvaneDevicePlugin

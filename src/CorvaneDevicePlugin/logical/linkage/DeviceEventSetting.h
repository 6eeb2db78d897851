#pragma once
// DeviceEventSetting is a panel's alarm linkage for one event type as the panel keeps it in
// memory: the host's record (what the host reads and changes) and the DeviceEvent row it is stored
// in.
//
// A row ID of 0 means the setting lives in memory only: it was asked for an event type that the
// panel was not created with, and no row holds it (row IDs start at 1).
//
// Thread rules: a value type; no shared state.

#include <nolvek/DeviceEventConfig.h>

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct DeviceEventSetting
{
    nolvek::DeviceEventConfig Config;
    // DeviceEvent.ID, 0 for none.
    int32_t RowID = 0;
    // The key of the panel's map, repeated.
    int32_t EventType = 0;
};

} // namespace CorvaneDevicePlugin

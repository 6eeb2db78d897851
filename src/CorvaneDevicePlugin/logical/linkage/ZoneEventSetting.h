#pragma once
// ZoneEventSetting is a zone's alarm linkage for one event type as the zone keeps it in memory:
// the host's record (what the host reads and changes) and the ZoneEvent row it is stored in.
//
// A row ID of 0 means the setting lives in memory only (no row holds it; row IDs start at 1).
//
// Thread rules: a value type; no shared state.

#include <nolvek/ZoneEventConfig.h>

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct ZoneEventSetting
{
    nolvek::ZoneEventConfig Config;
    // ZoneEvent.ID, 0 for none.
    int32_t RowID = 0;
};

} // namespace CorvaneDevicePlugin

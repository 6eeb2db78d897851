#pragma once
// ZoneInfo is one row of the Zone table: a zone that a panel reported, kept so that the host can
// list, name and link it while the panel is offline and so that its ID stays the same across
// runs. A plain record copied by value; Name holds at most 63 bytes of text.
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct ZoneInfo
{
    // The row ID and the host's ID of the zone.
    int32_t ID = -1;
    // The ID of the owning panel (CorvaneDevice.ID).
    int32_t DeviceID = -1;
    char Name[64] = {};
    // The zone's number on the panel.
    int32_t No = -1;
};

} // namespace CorvaneDevicePlugin

#pragma once
// SubSystemInfo is one row of the SubSystem table: an area that a panel reported, kept so that
// the host can list, name and hide it while the panel is offline and so that its ID stays the same
// across runs. A plain record copied by value; Name holds at most 63 bytes of text.
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct SubSystemInfo
{
    // The row ID and the host's ID of the area.
    int32_t ID = -1;
    // The ID of the owning panel (CorvaneDevice.ID).
    int32_t DeviceID = -1;
    char Name[64] = {};
    // The area's number on the panel.
    int32_t No = -1;
    // Whether the host shows the area.
    bool Visible = true;
};

} // namespace CorvaneDevicePlugin

#pragma once
// AlarmOutputInfo is one row of the AlarmOutput table: an output that a panel reported, kept so
// that the host can list and name it while the panel is offline and so that its ID stays the same
// across runs. A plain record copied by value; Name holds at most 63 bytes of text.
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct AlarmOutputInfo
{
    // The row ID and the host's ID of the output.
    int32_t ID = -1;
    // The ID of the owning panel (CorvaneDevice.ID).
    int32_t DeviceID = -1;
    char Name[64] = {};
    // The output's number on the panel.
    int32_t No = -1;
};

} // namespace CorvaneDevicePlugin

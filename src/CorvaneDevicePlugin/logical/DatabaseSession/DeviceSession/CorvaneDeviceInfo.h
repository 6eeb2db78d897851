#pragma once
// CorvaneDeviceInfo is one panel as it is stored in the CorvaneDevice table: a plain record of
// fixed-size fields, filled by value and copied freely. Text fields are zero-terminated; their
// size includes the terminator, and text copied in with CopyToField is cut to fit on a UTF-8
// character boundary. UserName, UserPwd and LoginServerID hold the plain values here; only the
// table holds them encoded.
//
// Thread rules: a value type; no shared state.

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct CorvaneDeviceInfo
{
    // The row ID and the host's ID of the panel; -1 until the registry gives it one.
    int32_t ID = -1;
    // The panel's nickname shown in the host.
    char Name[65] = {};
    // Given when the panel was added; carried unchanged.
    int32_t LoginMode = 0;
    // The panel ID through which the cloud reaches the panel.
    char LoginAddress[65] = {};
    // Given when the panel was added; carried unchanged.
    uint16_t LoginPort = 0;
    // The client user name of the cloud connection.
    char UserName[65] = {};
    // The panel's user code.
    char UserPwd[65] = {};
    // The panel's app password.
    char LoginServerID[256] = {};
    // The panel's serial-number text; written once with the row.
    char SN[256] = {};
};

} // namespace CorvaneDevicePlugin

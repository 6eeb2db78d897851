#pragma once
// DeviceInfo is the host's record of one device of a plug-in: the owning-device fields that
// element records share, then what the host shows of the device's connection (GetDeviceInfos,
// GetDeviceInfoByID and the device's own GetDeviceInfo fill it).
//
// Thread rules: a value type; no shared state.

#include <nolvek/OwningDevice.h>

#include <cstdint>
#include <string>

namespace nolvek
{

struct DeviceInfo
{
    OwningDevice device;
    // The connection's progress (0 to 14; 7: online).
    int32_t iProgressState = 0;
    bool bOnline = false;
    bool bEventStreamOpen = false;
    // Whether the device's data has been taken in completely at least once.
    bool bSynchronised = false;
    bool bAutoGuard = false;
    int32_t iPortValue = 0;
    // The device's own description, as its data gave it.
    std::string strPanelText;
};

} // namespace nolvek

#pragma once
// RegionInfo is the host's record of a zone (a region) of a plug-in's device: the owning-device
// fields, then the zone's values. The host keys zones and their devices by text, so both IDs come as decimal
// text.
//
// Thread rules: a value type; no shared state.

#include <nolvek/OwningDevice.h>

#include <cstdint>
#include <string>

namespace nolvek
{

struct RegionInfo
{
    OwningDevice device;
    std::string strDeviceKey;
    std::string strRegionKey;
    int32_t iNo = -1;
    std::string strName;
    bool bState = false;
    int32_t iRegionType = 0;
};

} // namespace nolvek

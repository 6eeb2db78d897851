#pragma once
// OwningDevice is the part of the host's element and region records that names the device an
// element belongs to, and the first part of the host's device record: the device's identity, type and
// login as the host shows them beside the element.
//
// A field a plug-in has no value for keeps the value given here (empty texts, -1 for IDs and
// numbers), which is also what a record of an element without its device holds, apart from the
// plug-in name, the type and the sub-type.
//
// Thread rules: a value type; no shared state.

#include <nolvek/DeviceLoginSettings.h>

#include <cstdint>
#include <string>

namespace nolvek
{

struct OwningDevice
{
    std::string strPluginName;
    // The device's ID as a signed number: -1 where the record names no device (a zone's record
    // names its device by key, RegionInfo::strDeviceKey).
    int32_t iDeviceID = -1;
    // The device's login with the host's device library; -1 when it has none.
    int32_t iLoginID = -1;
    std::string strDeviceName;
    int32_t iDeviceType = -1;
    int32_t iDeviceSubType = -1;
    int32_t iDeviceReserved = -1;
    bool bLocalDevice = false;
    std::string strSerial;
    std::string strExtraText;
    uint16_t uReservedPort = 0;
    int32_t iReserved = 0;
    DeviceLoginSettings loginData;
};

} // namespace nolvek

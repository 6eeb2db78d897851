#pragma once
// IAbstractDeviceElement is what the host reads of any element of a device (an area, a zone, an
// output): the values of the device it belongs to, and its channel. An element whose device is
// gone answers the fallbacks (-1, empty texts, a fresh login record, false).
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/DeviceLoginSettings.h>
#include <nolvek/IAbstractEntity.h>

#include <cstdint>
#include <string>

namespace nolvek
{

class IAbstractDeviceElement : public IAbstractEntity
{
public:
    // The device's ID as a signed number; -1 where the element names no device this way.
    virtual int GetDeviceID() = 0;
    virtual int GetLoginID() = 0;
    virtual std::string GetDeviceName() = 0;
    virtual int GetDeviceType() = 0;
    virtual int GetDeviceSubType() = 0;
    virtual DeviceLoginSettings GetLoginData() = 0;
    virtual int GetDeviceReserved() = 0;
    virtual bool IsLocalDevice() = 0;
    virtual std::string GetDeviceSerial() = 0;
    virtual std::string GetDeviceExtraText() = 0;
    virtual uint16_t GetDeviceReservedPort() = 0;
    virtual int GetChannel() = 0;
    virtual bool GetDeviceReservedFlag1() = 0;
    virtual bool GetDeviceReservedFlag2() = 0;
    virtual std::string GetExtraText() = 0;
};

} // namespace nolvek

#pragma once
// IAbstractDevice is what the host reads of any device, whatever its family: identity, type, login
// and a few reserved values.
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/DeviceLoginSettings.h>
#include <nolvek/IAbstractEntity.h>
#include <nolvek/ID.h>

#include <string>

namespace nolvek
{

class IAbstractDevice : public IAbstractEntity
{
public:
    virtual ID GetID() = 0;
    virtual std::string GetName() = 0;
    virtual int GetDeviceType() = 0;
    virtual int GetDeviceSubType() = 0;
    virtual DeviceLoginSettings GetLoginData() = 0;
    // -1 when the device has no login with the host's device library.
    virtual int GetLoginID() = 0;
    virtual std::string GetDeviceSerial() = 0;
    virtual int GetDeviceReserved() = 0;
    virtual bool IsLocalDevice() = 0;
    virtual int GetDevicePortValue() = 0;
    virtual bool GetDeviceReservedFlag1() = 0;
    virtual bool GetDeviceReservedFlag2() = 0;
    virtual std::string GetExtraText() = 0;
};

} // namespace nolvek

#pragma once
// IAbstractCorvaneDeviceManagerObserver is what a plug-in's device manager tells when a device was
// added or deleted; the host's device lists register one (IAbstractCorvaneDeviceManager::
// AddObserver) to keep their rows in step.
//
// Thread rules: called on the host's notification loop (Base::CMessageLoopForNotify), never on the
// thread that made the change.

#include <nolvek/IBaseObserver.h>
#include <nolvek/ID.h>

#include <cstdint>

namespace nolvek
{

class IAbstractCorvaneDeviceManagerObserver : public IBaseObserver
{
public:
    struct Param
    {
        // 0: a device was added; 1: a device was deleted.
        int32_t iKind = 0;
        ID idDevice = 0;
    };

    virtual void UpdateCorvaneDeviceMgrState(const Param& param) = 0;

protected:
    ~IAbstractCorvaneDeviceManagerObserver() = default;
};

} // namespace nolvek

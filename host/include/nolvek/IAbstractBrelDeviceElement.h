#pragma once
// IAbstractBrelDeviceElement is an element the host keys by text: it adds the key of the device the
// element belongs to.
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/IAbstractDeviceElement.h>

#include <string>

namespace nolvek
{

class IAbstractBrelDeviceElement : public IAbstractDeviceElement
{
public:
    // The device's ID in decimal.
    virtual std::string GetDeviceKey() = 0;
};

} // namespace nolvek

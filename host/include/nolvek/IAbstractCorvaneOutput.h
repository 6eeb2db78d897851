#pragma once
// IAbstractCorvaneOutput is a switchable output of an alarm panel (a relay or user output). The
// host takes it from IAbstractCorvaneDeviceManager (GetOutputByID, GetOutputsOfDevice) and gives
// it back with ReleaseOutput.
//
// The order of the operations is the host's virtual table and must not change. The table ends
// with the number and the name once more (GetOutputNo, GetOutputName), for hosts that read them
// there.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/IAbstractCorvaneElement.h>

#include <string>

namespace nolvek
{

class IAbstractCorvaneOutput : public IAbstractCorvaneElement
{
public:
    // Switches the output; the value is the panel's. False with the reason in the last error.
    virtual bool SwitchOutput(int iValue) = 0;
    virtual int GetOutputNo() = 0;
    virtual std::string GetOutputName() = 0;
};

} // namespace nolvek

#pragma once
// IBaseAbstractDeviceManager is what every device manager of every plug-in family answers, so that
// the host can tell which family's manager it holds before it casts it to its own interface
// (IAbstractCorvaneDeviceManager for alarm panels: kind 4).
//
// Thread rules: may be called from any thread.

namespace nolvek
{

class IBaseAbstractDeviceManager
{
public:
    virtual int GetManagerKind() = 0;

protected:
    // Not deleted through this interface: the plug-in deletes its manager as its own class.
    ~IBaseAbstractDeviceManager() = default;
};

} // namespace nolvek

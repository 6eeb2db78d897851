#pragma once
// IAbstractCorvaneSubSystem is an area of an alarm panel: an element the host can arm and disarm,
// hide or show, and whose two status flags it reads and replaces. The host takes it from
// IAbstractCorvaneDeviceManager (GetAreaByID, GetAreasOfDevice) and gives it back with
// ReleaseArea.
//
// The order of the operations is the host's virtual table and must not change. The table ends
// with the number and the name once more (GetAreaNo, GetAreaName), for hosts that read them there.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/IAbstractCorvaneElement.h>

#include <string>
#include <vector>

namespace nolvek
{

class IAbstractCorvaneSubSystem : public IAbstractCorvaneElement
{
public:
    // Arms the area in the panel's mode iMode, or disarms it (the mode is then not used). False
    // with the reason in the last error.
    virtual bool Arm(bool bArm, int iMode) = 0;
    virtual std::vector<bool> GetStatusBits() = 0;
    virtual bool SetStatusBits(const std::vector<bool>& vecBits) = 0;
    virtual bool IsVisible() = 0;
    virtual bool SetVisible(bool bVisible) = 0;
    virtual int GetAreaNo() = 0;
    virtual std::string GetAreaName() = 0;
};

} // namespace nolvek

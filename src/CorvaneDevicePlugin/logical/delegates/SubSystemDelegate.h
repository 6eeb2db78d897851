#pragma once
// CSubSystemDelegate is an area of a panel as the host holds it (nolvek::IAbstractCorvaneSubSystem):
// the area's values and record, its rename, its arming, its status bits and visibility, and the
// host's observers of it. The device manager hands it out (GetAreaByID, GetAreasOfDevice) and
// deletes it when the host gives it back (ReleaseArea); until then it keeps its area alive.
//
//   nolvek::IAbstractCorvaneSubSystem* pArea = pManager->GetAreaByID(idArea);
//   if (pArea && !pArea->Arm(true, iMode))
//       report(Base::Error::GetLastError());
//   pManager->ReleaseArea(pArea);
//
// Rename, Arm, SetStatusBits and SetVisible are carried to the user-interface thread and answer
// false with the last error when refused: an area its panel let go, or whose panel is deleted,
// answers (0, 2).
//
// Thread rules: every operation from any thread (CDeviceElementDelegate).

#include "logical/delegates/CorvaneElementDelegate.h"
#include "logical/elements/SubSystem.h"

#include <nolvek/IAbstractCorvaneSubSystem.h>

#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CSubSystemDelegate final : public CCorvaneElementDelegate<nolvek::IAbstractCorvaneSubSystem, CSubSystem>
{
public:
    using CCorvaneElementDelegate::CCorvaneElementDelegate;

    bool Arm(bool bArm, int iMode) override;
    std::vector<bool> GetStatusBits() override;
    bool SetStatusBits(const std::vector<bool>& vecBits) override;
    bool IsVisible() override;
    bool SetVisible(bool bVisible) override;
    int GetAreaNo() override { return GetNo(); }
    std::string GetAreaName() override { return GetName(); }
};

} // namespace CorvaneDevicePlugin

/*
 * Forwards the host's calls on an area to the CSubSystem behind it: reads go straight to the
 * element, while changes are wrapped in a lambda for Carry.
 */
#include "logical/delegates/SubSystemDelegate.h"

namespace CorvaneDevicePlugin
{

bool CSubSystemDelegate::Arm(bool bArm, int iMode)
{
    return Carry([bArm, iMode](CSubSystem& area) { return area.Arm(bArm, iMode); });
}

std::vector<bool> CSubSystemDelegate::GetStatusBits()
{
    return Element()->GetStatusBits();
}

bool CSubSystemDelegate::SetStatusBits(const std::vector<bool>& vecBits)
{
    // Captured by value, so the lambda never depends on the caller's vector.
    return Carry([vecBits](CSubSystem& area) { return area.SetStatusBits(vecBits); });
}

bool CSubSystemDelegate::IsVisible()
{
    return Element()->IsVisible();
}

bool CSubSystemDelegate::SetVisible(bool bVisible)
{
    return Carry([bVisible](CSubSystem& area) { return area.SetVisible(bVisible); });
}

} // namespace CorvaneDevicePlugin

// The panel's automatic-guard switch on its own: stored in the DeviceGuard row. Opening and
// closing the alarm channel that the switch asks for comes with the panel's alarm guard, which
// replaces this file.
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/WriteFailure.h"
#include "logical/panel/CorvaneDevice.h"

namespace CorvaneDevicePlugin
{

bool CCorvaneDevice::GetAutoGuard() const
{
    return m_bAutoGuard;
}

bool CCorvaneDevice::SetAutoGuard(bool bAutoGuard)
{
    if (!RefuseIfInvalid())
        return false;
    if (bAutoGuard == m_bAutoGuard)
        return true;
    if (!DeviceGuardSession::Update(bAutoGuard, static_cast<int>(GetID())))
        return WriteFailed();
    m_bAutoGuard = bAutoGuard;
    return true;
}

} // namespace CorvaneDevicePlugin

#include "logical/panel/DeviceGuardTask.h"

#include "DeviceGuard.h"
#include "INetworkDataHub.h"
#include "PluginContext.h"

#include <VexNetSDK/VexNetSDK.h>

#include <array>
#include <cstdint>

namespace CorvaneDevicePlugin
{
namespace details
{

CDeviceGuardTask::CDeviceGuardTask(nolvek::ID idDevice, int iLoginID)
    : m_idDevice(idDevice), m_iLoginID(iLoginID)
{
}

void CDeviceGuardTask::Run()
{
    // The set-up record asks for the device's alarms: every byte 0 but the fifth.
    std::array<uint8_t, 20> setup{};
    setup[4] = 3;
    DeviceGuard result;
    const int32_t iHandle = VexNet_SetupAlarmChan(m_iLoginID, setup.data());
    if (IsAlarmChannel(iHandle))
    {
        result.iHandle = iHandle;
    }
    else
    {
        result.iFailed = 1;
        result.iErrorCode = static_cast<int32_t>(VexNet_GetLastError());
    }
    INetworkDataHub* pHub = CPluginContext::Instance()->GetNetworkDataHub();
    if (pHub)
        pHub->SignalDeviceGuard(m_idDevice, result);
    else if (IsAlarmChannel(result.iHandle))
        VexNet_CloseAlarmChan(result.iHandle); // nobody would ever hear of it, or close it
}

} // namespace details
} // namespace CorvaneDevicePlugin

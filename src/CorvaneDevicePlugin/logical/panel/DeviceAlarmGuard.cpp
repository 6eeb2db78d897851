#include "logical/panel/DeviceAlarmGuard.h"

#include "WorkerThread.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/WriteFailure.h"
#include "logical/panel/DeviceGuardTask.h"

#include <Base/MessageLoopWorkThread.h>

#include <VexNetSDK/VexNetSDK.h>

namespace CorvaneDevicePlugin
{

namespace
{

void CloseIfChannel(int32_t iHandle)
{
    if (IsAlarmChannel(iHandle))
        VexNet_CloseAlarmChan(iHandle);
}

} // namespace

CDeviceAlarmGuard::CDeviceAlarmGuard(nolvek::ID idDevice, bool bAutoGuard)
    : m_idDevice(idDevice), m_bAutoGuard(bAutoGuard)
{
}

CDeviceAlarmGuard::~CDeviceAlarmGuard()
{
    CloseChannel();
}

bool CDeviceAlarmGuard::SetAutoGuard(bool bAutoGuard, int iLoginID)
{
    if (bAutoGuard == m_bAutoGuard.load())
        return true;
    // Written first: a switch the row does not hold would be lost at the next start, and the host
    // would be told it had taken effect.
    if (!DeviceGuardSession::Update(bAutoGuard, static_cast<int>(m_idDevice)))
        return WriteFailed();
    m_bAutoGuard.store(bAutoGuard);
    if (!bAutoGuard)
    {
        // A result still on its way finds the switch off and closes its channel itself.
        CloseChannel();
        return true;
    }
    if (m_iAttempts.load() < kMaxAttempts &&
        CWorkerThread::Instance()->PostTask(new details::CDeviceGuardTask(m_idDevice, iLoginID)))
        m_iAttempts.fetch_add(1);
    return true;
}

CDeviceAlarmGuard::ETell CDeviceAlarmGuard::OnGuard(const DeviceGuard& result, bool bMayKeep)
{
    CountBack();
    m_iLastGuardError.store(result.iErrorCode);
    const bool bKept = IsAlarmChannel(m_iHandle.load());
    if (!IsAlarmChannel(result.iHandle))
        return bKept ? ETell::kNothing : ETell::kFailed;
    if (!m_bAutoGuard.load() || !bMayKeep || bKept)
    {
        VexNet_CloseAlarmChan(result.iHandle);
        return ETell::kNothing;
    }
    m_iHandle.store(result.iHandle);
    return ETell::kOpened;
}

void CDeviceAlarmGuard::Drop(const DeviceGuard& result)
{
    CountBack();
    CloseIfChannel(result.iHandle);
}

void CDeviceAlarmGuard::CloseChannel()
{
    CloseIfChannel(m_iHandle.exchange(-1));
}

void CDeviceAlarmGuard::CountBack()
{
    if (m_iAttempts.load() > 0)
        m_iAttempts.fetch_sub(1);
}

} // namespace CorvaneDevicePlugin

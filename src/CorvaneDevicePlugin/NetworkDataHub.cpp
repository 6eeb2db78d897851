#include "NetworkDataHub.h"

#include "logical/CorvaneDeviceManager.h"

#include <VexNetSDK/VexNetSDK.h>

namespace CorvaneDevicePlugin
{

CNetworkDataHub::CNetworkDataHub(QObject* pParent) : QObject(pParent)
{
    // The queued call looks its argument types up by the names in the signature, so both are
    // known before the connection is made.
    nolvek::RegisterMetaTypes();
    qRegisterMetaType<CorvaneDevicePlugin::DeviceGuard>("CorvaneDevicePlugin::DeviceGuard");
    // Automatic: queued from the worker thread, so the slot always runs here.
    connect(this, SIGNAL(SignalDeviceGuard(nolvek::ID, const CorvaneDevicePlugin::DeviceGuard&)), this,
            SLOT(OnDeviceGuard(nolvek::ID, const CorvaneDevicePlugin::DeviceGuard&)));
}

CNetworkDataHub::~CNetworkDataHub() = default;

void CNetworkDataHub::OnDeviceGuard(nolvek::ID idDevice, const CorvaneDevicePlugin::DeviceGuard& struGuard)
{
    CCorvaneDeviceManager::DeviceRef srPanel;
    CCorvaneDeviceManager::Instance()->GetDevice(srPanel, idDevice);
    if (srPanel)
    {
        srPanel->OnGuard(struGuard);
        return;
    }
    // The panel went while its attempt ran. Nobody else knows a channel the attempt opened, so it
    // is closed here rather than left open for good.
    if (struGuard.iHandle >= 0)
        VexNet_CloseAlarmChan(struGuard.iHandle);
}

} // namespace CorvaneDevicePlugin

#pragma once
// IAbstractCorvaneDevice is one alarm panel as the host reads and commands it: its connection
// (log in and out, online, event stream), its alarm linkage, its automatic alarm guard, its areas,
// zones and outputs as host records, its event log, and the host's observers of it. The host takes
// it from IAbstractCorvaneDeviceManager (GetDeviceByID, GetDeviceDelegates) and gives it back with
// ReleaseDevice.
//
//   nolvek::IAbstractCorvaneDevice* pDevice = pManager->GetDeviceByID(idDevice);
//   std::vector<nolvek::ElementInfo> vecAreas;
//   if (pDevice && pDevice->IsOnline() && pDevice->GetAreas(vecAreas)) ...
//   pManager->ReleaseDevice(pDevice);
//
// Operations that fail answer false with the reason in the host's last error of the calling
// thread. The event log arrives later, to the observers (kind 16).
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread. Observers are called on the host's
// notification loop; RemoveObserverAndWait not from inside a notification of the same device.

#include <nolvek/DeviceEventConfig.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractDevice.h>
#include <nolvek/ID.h>
#include <nolvek/RegionInfo.h>

#include <utility>
#include <vector>

namespace nolvek
{

class IAbstractCorvaneDeviceObserver;

class IAbstractCorvaneDevice : public IAbstractDevice
{
public:
    virtual bool Login() = 0;
    virtual void Logout() = 0;
    virtual bool IsOnline() = 0;
    virtual bool IsSupported() = 0;
    virtual bool GetEventConfig(DeviceEventConfig& config, int iEventType) = 0;
    virtual bool SetEventConfig(int iEventType, const DeviceEventConfig& config) = 0;
    virtual bool GetAutoGuard() = 0;
    virtual bool SetAutoGuard(bool bAutoGuard) = 0;
    virtual bool IsEventStreamOpen() = 0;
    virtual std::pair<int, int> GetErrorInfo() = 0;
    virtual bool GetDeviceInfo(DeviceInfo& info) = 0;
    virtual bool GetAreas(std::vector<ElementInfo>& vecAreas) = 0;
    virtual bool GetArea(ElementInfo& info, ID idArea) = 0;
    virtual bool GetZones(std::vector<RegionInfo>& vecZones) = 0;
    virtual bool GetZone(RegionInfo& info, ID idZone) = 0;
    virtual bool GetOutputs(std::vector<ElementInfo>& vecOutputs) = 0;
    virtual bool GetOutput(ElementInfo& info, ID idOutput) = 0;
    // Asks the panel for its event log; false when it is not online.
    virtual bool GetLog() = 0;
    virtual bool AddObserver(IAbstractCorvaneDeviceObserver* pObserver) = 0;
    virtual bool RemoveObserver(IAbstractCorvaneDeviceObserver* pObserver) = 0;
    virtual bool RemoveObserverAndWait(IAbstractCorvaneDeviceObserver* pObserver) = 0;
};

} // namespace nolvek

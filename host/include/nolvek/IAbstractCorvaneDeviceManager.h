#pragma once
// IAbstractCorvaneDeviceManager is how the host reaches a plug-in's alarm panels and their areas,
// zones and outputs: it fills the host's records of them, hands out per-object interfaces to
// command them, and registers the host's device-manager observers. The host takes it from
// IClientManagerPluginAPI::GetDeviceManager; the plug-in owns it.
//
//   nolvek::IAbstractCorvaneDevice* pDevice = pManager->GetDeviceByID(idDevice);
//   ...
//   pManager->ReleaseDevice(pDevice); // every handed-out object comes back through its release
//
// A login ID is a device's login with the host's device library (-1 when it has none); a number is
// an element's number on its panel. List operations empty the vector they are given first.
//
// The order of the operations is the host's virtual table and must not change. The records and
// the per-object interfaces are declared in their own headers; they grow as the plug-in gains the
// objects behind them.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/ID.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolvek
{

struct DeviceInfo;
struct ElementInfo;
struct RegionInfo;
class IAbstractCorvaneDevice;
class IAbstractCorvaneSubSystem;
class IAbstractCorvaneZone;
class IAbstractCorvaneOutput;
class IAbstractCorvaneDeviceManagerObserver;

class IAbstractCorvaneDeviceManager
{
public:
    virtual int GetManagerKind() = 0;
    virtual std::string GetPluginName() = 0;
    virtual uint32_t GetDeviceLimit() = 0;
    virtual uint32_t GetDeviceLimitAlt() = 0;

    // Devices.
    virtual bool GetDeviceInfos(std::vector<DeviceInfo>& vecInfos) = 0;
    virtual bool GetDeviceInfoByID(DeviceInfo& info, ID idDevice) = 0;
    virtual bool GetDeviceInfoBySerial(DeviceInfo& info, const std::string& strSerial) = 0;
    virtual bool GetDeviceInfoByLoginID(DeviceInfo& info, int iLoginID) = 0;
    virtual IAbstractCorvaneDevice* GetDeviceByID(ID idDevice) = 0;
    virtual void GetDeviceDelegates(std::vector<IAbstractCorvaneDevice*>& vecDevices) = 0;
    virtual bool ReleaseDevice(IAbstractCorvaneDevice* pDevice) = 0;

    // Areas.
    virtual bool GetAreaInfoByID(ElementInfo& info, ID idArea) = 0;
    virtual bool GetAreaInfoByNo(ElementInfo& info, int iNo, int iLoginID) = 0;
    virtual bool GetAreaInfosOfDevice(std::vector<ElementInfo>& vecInfos, ID idDevice) = 0;
    virtual bool GetAreaInfosByLoginID(std::vector<ElementInfo>& vecInfos, int iLoginID) = 0;
    virtual IAbstractCorvaneSubSystem* GetAreaByID(ID idArea) = 0;
    virtual bool GetAreasOfDevice(std::vector<IAbstractCorvaneSubSystem*>& vecAreas, ID idDevice) = 0;
    virtual bool ReleaseArea(IAbstractCorvaneSubSystem* pArea) = 0;

    // Zones.
    virtual bool GetZoneInfoByID(RegionInfo& info, ID idZone) = 0;
    virtual bool GetZoneInfoByNo(RegionInfo& info, int iNo, int iLoginID) = 0;
    virtual bool GetZoneInfosOfDevice(std::vector<RegionInfo>& vecInfos, ID idDevice) = 0;
    virtual bool GetZoneInfosByLoginID(std::vector<RegionInfo>& vecInfos, int iLoginID) = 0;
    virtual IAbstractCorvaneZone* GetZoneByID(ID idZone) = 0;
    virtual bool GetZonesOfDevice(std::vector<IAbstractCorvaneZone*>& vecZones, ID idDevice) = 0;
    virtual bool ReleaseZone(IAbstractCorvaneZone* pZone) = 0;

    // Outputs.
    virtual bool GetOutputInfoByID(ElementInfo& info, ID idOutput) = 0;
    virtual bool GetOutputInfoByNo(ElementInfo& info, int iNo, int iLoginID) = 0;
    virtual bool GetOutputInfosOfDevice(std::vector<ElementInfo>& vecInfos, ID idDevice) = 0;
    virtual bool GetOutputInfosByLoginID(std::vector<ElementInfo>& vecInfos, int iLoginID) = 0;
    virtual IAbstractCorvaneOutput* GetOutputByID(ID idOutput) = 0;
    virtual bool GetOutputsOfDevice(std::vector<IAbstractCorvaneOutput*>& vecOutputs, ID idDevice) = 0;
    virtual bool ReleaseOutput(IAbstractCorvaneOutput* pOutput) = 0;

    // The host's device-manager observers.
    virtual bool AddObserver(IAbstractCorvaneDeviceManagerObserver* pObserver) = 0;
    virtual bool RemoveObserver(IAbstractCorvaneDeviceManagerObserver* pObserver) = 0;
    // On return the observer is out of the list and no notification is calling it. Not from
    // inside a notification of the same list.
    virtual bool RemoveObserverAndWait(IAbstractCorvaneDeviceManagerObserver* pObserver) = 0;

protected:
    // Not deleted through this interface: the plug-in deletes its manager as its own class (which
    // should then be final, so that deleting it needs no virtual destructor).
    ~IAbstractCorvaneDeviceManager() = default;
};

} // namespace nolvek

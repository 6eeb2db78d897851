#pragma once
// CCorvaneDeviceManagerDelegate is the plug-in's device manager as the host holds it
// (nolvek::IAbstractCorvaneDeviceManager): it lists the panels and their areas, zones and
// outputs as host records, looks them up by ID, by login and number, hands out per-object
// delegates, and registers the host's device-manager observers. It holds nothing itself: every
// answer comes from the registry (CCorvaneDeviceManager) at the moment of the call.
//
//   nolvek::IAbstractCorvaneDeviceManager* pManager = pApi->GetDeviceManager();
//   std::vector<nolvek::DeviceInfo> vecDevices;
//   pManager->GetDeviceInfos(vecDevices);
//   nolvek::RegionInfo zone;
//   if (pManager->GetZoneInfoByID(zone, idZone)) ...   // one lookup in the registry's index
//   nolvek::IAbstractCorvaneZone* pZone = pManager->GetZoneByID(idZone);
//   ...
//   pManager->ReleaseZone(pZone);                      // deletes the delegate
//
// Every per-object delegate is made with new, holds a counted reference to its panel or element,
// and belongs to the host until the host gives it back through the release of its kind, which
// deletes it (null is accepted). Until then the object stays alive, even when its panel is deleted.
// List operations empty the vector they are given first; lookups that find nothing answer false
// or null and create nothing.
//
// Init makes one and Uninit deletes it, as its own class: the host's interfaces have no public
// destructor.
//
// Thread rules: stateless; every operation from any thread. Lookups take the registry's shared
// lock and a panel's list locks, never across another call; observer registration runs on the
// caller's thread.

#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IBaseAbstractDeviceManager.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceManagerDelegate final : public nolvek::IAbstractCorvaneDeviceManager,
                                            public nolvek::IBaseAbstractDeviceManager
{
public:
    // What GetManagerKind answers for the alarm-panel family.
    static constexpr int kManagerKind = 4;

    CCorvaneDeviceManagerDelegate() = default;
    ~CCorvaneDeviceManagerDelegate() = default;
    CCorvaneDeviceManagerDelegate(const CCorvaneDeviceManagerDelegate&) = delete;
    CCorvaneDeviceManagerDelegate& operator=(const CCorvaneDeviceManagerDelegate&) = delete;

    int GetManagerKind() override;
    std::string GetPluginName() override;
    uint32_t GetDeviceLimit() override;
    uint32_t GetDeviceLimitAlt() override;

    bool GetDeviceInfos(std::vector<nolvek::DeviceInfo>& vecInfos) override;
    bool GetDeviceInfoByID(nolvek::DeviceInfo& info, nolvek::ID idDevice) override;
    bool GetDeviceInfoBySerial(nolvek::DeviceInfo& info, const std::string& strSerial) override;
    bool GetDeviceInfoByLoginID(nolvek::DeviceInfo& info, int iLoginID) override;
    nolvek::IAbstractCorvaneDevice* GetDeviceByID(nolvek::ID idDevice) override;
    void GetDeviceDelegates(std::vector<nolvek::IAbstractCorvaneDevice*>& vecDevices) override;
    bool ReleaseDevice(nolvek::IAbstractCorvaneDevice* pDevice) override;

    bool GetAreaInfoByID(nolvek::ElementInfo& info, nolvek::ID idArea) override;
    bool GetAreaInfoByNo(nolvek::ElementInfo& info, int iNo, int iLoginID) override;
    bool GetAreaInfosOfDevice(std::vector<nolvek::ElementInfo>& vecInfos, nolvek::ID idDevice) override;
    bool GetAreaInfosByLoginID(std::vector<nolvek::ElementInfo>& vecInfos, int iLoginID) override;
    nolvek::IAbstractCorvaneSubSystem* GetAreaByID(nolvek::ID idArea) override;
    bool GetAreasOfDevice(std::vector<nolvek::IAbstractCorvaneSubSystem*>& vecAreas,
                          nolvek::ID idDevice) override;
    bool ReleaseArea(nolvek::IAbstractCorvaneSubSystem* pArea) override;

    bool GetZoneInfoByID(nolvek::RegionInfo& info, nolvek::ID idZone) override;
    bool GetZoneInfoByNo(nolvek::RegionInfo& info, int iNo, int iLoginID) override;
    bool GetZoneInfosOfDevice(std::vector<nolvek::RegionInfo>& vecInfos, nolvek::ID idDevice) override;
    bool GetZoneInfosByLoginID(std::vector<nolvek::RegionInfo>& vecInfos, int iLoginID) override;
    nolvek::IAbstractCorvaneZone* GetZoneByID(nolvek::ID idZone) override;
    bool GetZonesOfDevice(std::vector<nolvek::IAbstractCorvaneZone*>& vecZones, nolvek::ID idDevice) override;
    bool ReleaseZone(nolvek::IAbstractCorvaneZone* pZone) override;

    bool GetOutputInfoByID(nolvek::ElementInfo& info, nolvek::ID idOutput) override;
    bool GetOutputInfoByNo(nolvek::ElementInfo& info, int iNo, int iLoginID) override;
    bool GetOutputInfosOfDevice(std::vector<nolvek::ElementInfo>& vecInfos, nolvek::ID idDevice) override;
    bool GetOutputInfosByLoginID(std::vector<nolvek::ElementInfo>& vecInfos, int iLoginID) override;
    nolvek::IAbstractCorvaneOutput* GetOutputByID(nolvek::ID idOutput) override;
    bool GetOutputsOfDevice(std::vector<nolvek::IAbstractCorvaneOutput*>& vecOutputs,
                            nolvek::ID idDevice) override;
    bool ReleaseOutput(nolvek::IAbstractCorvaneOutput* pOutput) override;

    bool AddObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver) override;
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver) override;
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver) override;
};

} // namespace CorvaneDevicePlugin

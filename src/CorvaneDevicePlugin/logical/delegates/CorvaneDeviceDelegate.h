#pragma once
// CCorvaneDeviceDelegate is one panel as the host holds it (nolvek::IAbstractCorvaneDevice): its
// identity and login data, its connection (log in and out, online, event stream), its linkage,
// its automatic alarm guard, its areas, zones and outputs as host records, the request for its
// event log, and the host's observers of it. The device manager hands it out (GetDeviceByID,
// GetDeviceDelegates) and deletes it when the host gives it back (ReleaseDevice); until then it
// keeps its panel alive, also after the panel was deleted.
//
//   nolvek::IAbstractCorvaneDevice* pDevice = pManager->GetDeviceByID(idDevice);
//   std::vector<nolvek::ElementInfo> vecAreas;
//   pDevice->GetAreas(vecAreas);               // a snapshot of the panel's list, records built outside its
//   lock if (!pDevice->GetLog())                     // carried to the user-interface thread
//       report(Base::Error::GetLastError());
//   pManager->ReleaseDevice(pDevice);
//
// Reads answer from the panel (a deleted panel still answers, from its last values). Login,
// Logout, SetEventConfig, SetAutoGuard and GetLog are carried to the user-interface thread, where
// the panel's client and timers live, with a reference of the call's own to the panel; they answer
// what the panel answers, with its last error on the caller's thread: a deleted panel refuses
// them with (0, 2).
//
// Thread rules: every operation from any thread; no lock is held across a carried call. Observer
// registration runs on the caller's thread.

#include "logical/panel/CorvaneDevice.h"

#include <Base/ScopedRefptr.h>

#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceObserver.h>

#include <string>
#include <utility>
#include <vector>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceDelegate final : public nolvek::IAbstractCorvaneDevice
{
public:
    using DeviceRef = Base::CScopedRefptr<CCorvaneDevice>;

    explicit CCorvaneDeviceDelegate(DeviceRef srDevice);
    CCorvaneDeviceDelegate(const CCorvaneDeviceDelegate&) = delete;
    CCorvaneDeviceDelegate& operator=(const CCorvaneDeviceDelegate&) = delete;

    std::string GetPluginName() override;
    ~CCorvaneDeviceDelegate() override;
    nolvek::ID GetID() override;
    std::string GetName() override;
    int GetDeviceType() override;
    int GetDeviceSubType() override;
    nolvek::DeviceLoginSettings GetLoginData() override;
    int GetLoginID() override;
    std::string GetDeviceSerial() override;
    int GetDeviceReserved() override;
    bool IsLocalDevice() override;
    int GetDevicePortValue() override;
    bool GetDeviceReservedFlag1() override;
    bool GetDeviceReservedFlag2() override;
    std::string GetExtraText() override;
    // Ends a logout and logs in again at once; false with the last error when the panel is deleted
    // (0, 2) or its client refuses to connect.
    bool Login() override;
    void Logout() override;
    bool IsOnline() override;
    bool IsSupported() override;
    bool GetEventConfig(nolvek::DeviceEventConfig& config, int iEventType) override;
    bool SetEventConfig(int iEventType, const nolvek::DeviceEventConfig& config) override;
    bool GetAutoGuard() override;
    bool SetAutoGuard(bool bAutoGuard) override;
    bool IsEventStreamOpen() override;
    std::pair<int, int> GetErrorInfo() override;
    bool GetDeviceInfo(nolvek::DeviceInfo& info) override;
    bool GetAreas(std::vector<nolvek::ElementInfo>& vecAreas) override;
    bool GetArea(nolvek::ElementInfo& info, nolvek::ID idArea) override;
    bool GetZones(std::vector<nolvek::RegionInfo>& vecZones) override;
    bool GetZone(nolvek::RegionInfo& info, nolvek::ID idZone) override;
    bool GetOutputs(std::vector<nolvek::ElementInfo>& vecOutputs) override;
    bool GetOutput(nolvek::ElementInfo& info, nolvek::ID idOutput) override;
    bool GetLog() override;
    bool AddObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver) override;
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver) override;
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceObserver* pObserver) override;

    const DeviceRef& Device() const { return m_srDevice; }

    // The element records of one panel, in its list order (also the device manager's); false,
    // vecOut untouched, when the panel cannot give its list.
    static bool AreaInfosOf(const CCorvaneDevice& device, std::vector<nolvek::ElementInfo>& vecOut);
    static bool ZoneInfosOf(const CCorvaneDevice& device, std::vector<nolvek::RegionInfo>& vecOut);
    static bool OutputInfosOf(const CCorvaneDevice& device, std::vector<nolvek::ElementInfo>& vecOut);

private:
    // fnChange(CCorvaneDevice&) on the user-interface thread, with a reference of the call's own.
    template <class FnChange> auto Carry(FnChange&& fnChange) const;

    const DeviceRef m_srDevice;
};

} // namespace CorvaneDevicePlugin

#pragma once
// CZoneDelegate is a zone of a panel as the host holds it (nolvek::IAbstractCorvaneZone): the
// zone's values and record, its linkage, its rename, its bypass, and the host's observers of it.
// The device manager hands it out (GetZoneByID, GetZonesOfDevice) and deletes it when the host
// gives it back (ReleaseZone); until then it keeps its zone alive.
//
//   nolvek::IAbstractCorvaneZone* pZone = pManager->GetZoneByID(idZone);
//   if (pZone && !pZone->Bypass(1))
//       report(Base::Error::GetLastError()); // (18, client error + 1000), (0, 2), ...
//   pManager->ReleaseZone(pZone);
//
// The zone names its panel by key (GetDeviceKey, the panel's ID in decimal), so GetDeviceID is
// always -1. Rename, SetEventConfig and Bypass are carried to the user-interface thread and answer
// false with the last error when refused: a zone its panel let go, or whose panel is deleted,
// answers (0, 2).
//
// Thread rules: every operation from any thread (CDeviceElementDelegate).

#include "logical/delegates/DeviceElementDelegate.h"
#include "logical/elements/Zone.h"

#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/IAbstractRegionObserver.h>
#include <nolvek/RegionInfo.h>
#include <nolvek/ZoneEventConfig.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CZoneDelegate final : public CDeviceElementDelegate<nolvek::IAbstractCorvaneZone, CZone>
{
public:
    using CDeviceElementDelegate::CDeviceElementDelegate;

    int GetDeviceID() override { return -1; }
    std::string GetDeviceKey() override;
    std::string GetRegionKey() override;
    int GetNo() override;
    std::string GetName() override;
    bool GetState() override;
    int GetRegionType() override { return -1; }
    bool GetRegionInfo(nolvek::RegionInfo& info) override;
    bool IsDeviceLogin() override;
    bool GetEventConfig(nolvek::ZoneEventConfig& config, int iEventType) override;
    bool SetEventConfig(const nolvek::ZoneEventConfig& config, int iEventType) override;
    bool Unsupported1(int, int) override { return false; }
    bool Unsupported2(int) override { return false; }
    bool AddObserver(nolvek::IAbstractRegionObserver* pObserver) override;
    bool RemoveObserver(nolvek::IAbstractRegionObserver* pObserver) override;
    bool RemoveObserverAndWait(nolvek::IAbstractRegionObserver* pObserver) override;
    bool Rename(const std::string& strName) override;
    nolvek::ID GetID() override;
    std::string GetPanelText() override;
    bool Bypass(int iValue) override;
};

} // namespace CorvaneDevicePlugin

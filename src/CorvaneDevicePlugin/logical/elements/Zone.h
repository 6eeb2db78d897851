#pragma once
// CZone is one input of a panel (a detector loop): its name and number on the panel, its state
// flag (true while the zone stands in the panel's latest full list of inputs), the text the panel
// data gave it, its alarm linkage, and the host's observers of it. The panel creates a zone for
// every row it loads and every new zone its data reports, keeps the state current, and drops the
// zone when the panel forgets it.
//
//   Base::CScopedRefptr<CZone> srZone(new CZone(id, "Hall", 2, pPanel, std::move(mapLinkage)));
//   srZone->SetState(true);       // observers hear kind 0, on the notification loop
//   srZone->Modify("Hallway", 2); // the Zone row, then kind 2
//   srZone->Bypass(1);            // the panel's command timer restarts; the cloud is asked
//
// The name, number, state flag and panel text, the rename through the Zone row, the notifications
// and the command's preamble are those every element has (CPanelElement): a change reaches the
// observers on the notification loop, and a change to the value already held posts nothing.
// Observers of zones know a zone by its ID written in decimal.
//
// Bypass without a panel answers false with last error (0, 2); a refusal of the cloud client
// answers false with (18, client error + 1000), the panel's command timer having been restarted
// all the same.
//
// Thread rules: the getters, GetEventConfig and observer registration from any thread (fields
// under a small lock, numbers and flags atomic). Construction, SetState, SetPanelText, Modify,
// NotifyInfo, Bypass, SetEventConfig and Invalidate on the user-interface thread (Invalidate from
// any thread). The last release on any thread deletes the zone on the user-interface thread.

#include "logical/elements/PanelElement.h"
#include "logical/linkage/ZoneEvent.h"

#include <nolvek/IAbstractRegionObserver.h>
#include <nolvek/ZoneEventConfig.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CZone : public CPanelElement<CZone, nolvek::IAbstractRegionObserver>
{
public:
    using IObserver = nolvek::IAbstractRegionObserver;

    // pDevice is the owning panel (not counted; it detaches the zone before it goes), or null.
    CZone(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
          CZoneEvent::SettingMap mapLinkage, const std::string& strPanelText = std::string());

    // Invalidate, SetState, Modify (the Zone row), NotifyInfo, SetPanelText, the getters and
    // observer registration: CPanelElement.

    // Omit (bypass) or restore, with the host's value unchanged.
    bool Bypass(int iValue);

    // The zone's ID written in decimal, as observers and the host's keys know it.
    std::string GetRegionID() const;

    bool GetEventConfig(nolvek::ZoneEventConfig& record, int iEventType) const;
    // False with last error (0, 2) for a removed zone: its linkage rows may belong to a new zone.
    bool SetEventConfig(int iEventType, const nolvek::ZoneEventConfig& record);
    const CZoneEvent& GetLinkage() const { return m_linkage; }

protected:
    ~CZone() override;

private:
    friend class CPanelElement<CZone, IObserver>;
    // Modify's write: the Zone row.
    bool StoreRow(const std::string& strName, int iNo) const;

    CZoneEvent m_linkage;
};

} // namespace CorvaneDevicePlugin

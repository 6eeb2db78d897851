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
// Every change reaches the observers as a task posted to the host's notification loop; a change
// to the value already held posts nothing. Observers of zones know a zone by its ID written in
// decimal.
//
// Names are kept as the Zone row stores them: Modify cuts a name to 63 bytes on a UTF-8
// character boundary, so the name in memory is the one a restart reads back. A rename that could
// not be stored changes nothing and answers false.
//
// Bypass takes a counted reference to the owning panel under the element's lock and uses it
// after releasing the lock. Without a panel it answers false with last error (0, 2); a refusal of
// the cloud client answers false with (18, client error + 1000), the panel's command timer having
// been restarted all the same.
//
// Thread rules: the getters, GetEventConfig and observer registration from any thread (fields
// under a small lock, numbers and flags atomic). Construction, SetState, SetPanelText, Modify,
// NotifyInfo, Bypass, SetEventConfig and Invalidate on the user-interface thread (Invalidate from
// any thread). The last release on any thread deletes the zone on the user-interface thread.

#include "logical/CorvaneDeviceElement.h"
#include "logical/Entity.h"
#include "logical/ObserverList.h"
#include "logical/ZoneEvent.h"

#include <Base/NonThreadSafe.h>
#include <Base/ScopedRunnableMethodFactory.h>

#include <nolvek/IAbstractRegionObserver.h>
#include <nolvek/ZoneEventConfig.h>

#include <atomic>
#include <mutex>
#include <string>

namespace CorvaneDevicePlugin
{

class CZone : public CEntity, public CCorvaneDeviceElement, private Base::CNonThreadSafe
{
public:
    using IObserver = nolvek::IAbstractRegionObserver;

    // pDevice is the owning panel (not counted; it detaches the zone before it goes), or null.
    CZone(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
          CZoneEvent::SettingMap mapLinkage, const std::string& strPanelText = std::string());

    // Clears the valid flag and tells the observers (kind 1000), once.
    void Invalidate() override;

    // Kind 0 when the flag becomes true, 1 when it becomes false; nothing when unchanged.
    void SetState(bool bState);
    // Writes the Zone row and posts kind 2 when the name or the number changed; nothing when
    // neither did (true). False when the row could not be written: nothing changes then.
    bool Modify(const std::string& strName, int iNo);
    // Kind 2 with the current name and number (the panel data refreshed them).
    void NotifyInfo();
    void SetPanelText(const std::string& strPanelText);
    // Omit (bypass) or restore, with the host's value unchanged.
    bool Bypass(int iValue);

    std::string GetName() const;
    int GetNo() const { return m_iNo.load(); }
    bool GetState() const { return m_bState.load(); }
    std::string GetPanelText() const;
    // The zone's ID written in decimal, as observers and the host's keys know it.
    std::string GetRegionID() const;

    bool GetEventConfig(nolvek::ZoneEventConfig& record, int iEventType) const;
    bool SetEventConfig(int iEventType, const nolvek::ZoneEventConfig& record);
    const CZoneEvent& GetLinkage() const { return m_linkage; }

    bool AddObserver(IObserver* pObserver);
    bool RemoveObserver(IObserver* pObserver);
    bool RemoveObserverAndWait(IObserver* pObserver);

protected:
    ~CZone() override;

private:
    void Post(const IObserver::Param& param);
    void NotifyObservers(const IObserver::Param& param);

    mutable std::mutex m_fieldsMutex; // name, panel text
    std::string m_strName;
    std::atomic<int> m_iNo;
    std::atomic<bool> m_bState{false};
    std::string m_strPanelText;
    CZoneEvent m_linkage;
    CObserverList<IObserver> m_observers;
    Base::CScopedRunnableMethodFactory<CZone> m_factory;
};

} // namespace CorvaneDevicePlugin

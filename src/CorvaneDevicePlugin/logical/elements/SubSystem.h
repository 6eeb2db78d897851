#pragma once
// CSubSystem is one area of a panel: a part that is set (armed) and unset as a whole. It keeps its
// name and number on the panel, its state flag as the panel reports it, the text the panel data
// gave it, two status bits (set and unset seen; both true at construction), whether the host shows
// it, and the host's observers of it. The panel creates an area for every row it loads and every
// new area its data reports, and drops it when the panel's area count shrinks.
//
//   Base::CScopedRefptr<CSubSystem> srArea(new CSubSystem(id, "House", 1, pPanel, true));
//   srArea->SetState(true);       // observers hear kind 0, on the notification loop
//   srArea->SetVisible(false);    // the SubSystem row; nothing told
//   srArea->Arm(true, 1);         // the panel's command timer restarts; the cloud is asked
//
// The name, number, state flag and panel text, the rename, the notifications and the command's
// preamble are those every element has (CPanelElement).
//
// Modify and SetVisible write the SubSystem row (name, number and the visible flag) when
// something changed, so that the host's choice to hide an area survives a restart. A change that
// could not be stored changes nothing and answers false.
//
// Arm without a panel answers false with last error (0, 2); otherwise the panel's command timer
// restarts and the panel sends the command (CCorvaneDevice::SendAreaCommand: numbers outside
// 0..255 refused, a refusal of the cloud client answered with (18, client error + 1000)).
//
// Thread rules: the getters and observer registration from any thread (fields under a small lock,
// numbers and flags atomic). Construction, SetState, SetPanelText, Modify, NotifyInfo,
// SetStatusBits, SetVisible and Arm on the user-interface thread (Invalidate from any thread).
// The last release on any thread deletes the area on the user-interface thread.

#include "logical/elements/PanelElement.h"

#include <nolvek/IAbstractCorvaneElementObserver.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CSubSystem : public CPanelElement<CSubSystem, nolvek::IAbstractCorvaneElementObserver>
{
public:
    using IObserver = nolvek::IAbstractCorvaneElementObserver;

    // pDevice is the owning panel (not counted; it detaches the area before it goes), or null.
    CSubSystem(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice, bool bVisible,
               const std::string& strPanelText = std::string());

    // Invalidate, SetState, Modify (the SubSystem row, with the current visible flag), NotifyInfo,
    // SetPanelText, the getters and observer registration: CPanelElement.

    // Kind 4 with the name and number when the sequence differs (in length or in a flag). False
    // with last error (0, 2) for a removed area, which then keeps its bits.
    bool SetStatusBits(const std::vector<bool>& vecBits);
    // Writes the row when the flag changes; tells nobody. False when the row could not be
    // written, and with last error (0, 2) for a removed area: the flag keeps its value then.
    bool SetVisible(bool bVisible);
    // Arm (bArm) with the host's mode, or disarm (the mode is not sent).
    bool Arm(bool bArm, int iMode);

    std::vector<bool> GetStatusBits() const;
    bool IsVisible() const { return m_bVisible.load(); }

protected:
    ~CSubSystem() override;

private:
    friend class CPanelElement<CSubSystem, IObserver>;
    // Modify's write: the SubSystem row, which also holds the visible flag.
    bool StoreRow(const std::string& strName, int iNo) const;

    mutable std::mutex m_statusBitsMutex; // the name and panel text are under the base's lock
    std::vector<bool> m_vecStatusBits{true, true};
    std::atomic<bool> m_bVisible;
};

} // namespace CorvaneDevicePlugin

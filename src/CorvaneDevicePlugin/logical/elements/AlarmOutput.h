#pragma once
// CAlarmOutput is one switchable output of a panel (a relay or user output): its name and number
// on the panel, its state flag as the panel reports it, the text the panel data gave it, and the
// host's observers of it. The panel creates an output for every row it loads and every new output
// its data reports, and drops it when the panel's full list of outputs no longer holds it.
//
//   Base::CScopedRefptr<CAlarmOutput> srOutput(new CAlarmOutput(id, "Siren", 1, pPanel));
//   srOutput->SetState(true);     // observers hear kind 0, on the notification loop
//   srOutput->SwitchOutput(1);    // the panel's command timer restarts; the cloud is asked
//
// The name, number, state flag and panel text, the rename through the AlarmOutput row, the
// notifications and the command's preamble are those every element has (CPanelElement).
//
// SwitchOutput without a panel answers false with last error (0, 2); a refusal of the cloud
// client answers false with (18, client error + 1000), the panel's command timer having been
// restarted all the same. The state flag follows the panel's next report, not the command.
//
// Thread rules: the getters and observer registration from any thread (fields under a small lock,
// numbers and flags atomic). Construction, SetState, SetPanelText, Modify, NotifyInfo and
// SwitchOutput on the user-interface thread (Invalidate from any thread). The last release on
// any thread deletes the output on the user-interface thread.

#include "logical/elements/PanelElement.h"

#include <nolvek/IAbstractCorvaneElementObserver.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CAlarmOutput : public CPanelElement<CAlarmOutput, nolvek::IAbstractCorvaneElementObserver>
{
public:
    using IObserver = nolvek::IAbstractCorvaneElementObserver;

    // pDevice is the owning panel (not counted; it detaches the output before it goes), or null.
    CAlarmOutput(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
                 const std::string& strPanelText = std::string());

    // Invalidate, SetState, Modify (the AlarmOutput row), NotifyInfo, SetPanelText, the getters
    // and observer registration: CPanelElement.

    // Switches the output with the host's value unchanged.
    bool SwitchOutput(int iValue);

protected:
    ~CAlarmOutput() override;

private:
    friend class CPanelElement<CAlarmOutput, IObserver>;
    // Modify's write: the AlarmOutput row.
    bool StoreRow(const std::string& strName, int iNo) const;
};

} // namespace CorvaneDevicePlugin

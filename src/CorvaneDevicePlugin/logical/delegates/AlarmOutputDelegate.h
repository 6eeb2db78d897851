#pragma once
// CAlarmOutputDelegate is a switchable output of a panel as the host holds it
// (nolvek::IAbstractCorvaneOutput): the output's values and record, its rename, its switch, and
// the host's observers of it. The device manager hands it out (GetOutputByID, GetOutputsOfDevice)
// and deletes it when the host gives it back (ReleaseOutput); until then it keeps its output
// alive.
//
//   nolvek::IAbstractCorvaneOutput* pOutput = pManager->GetOutputByID(idOutput);
//   if (pOutput && !pOutput->SwitchOutput(1))
//       report(Base::Error::GetLastError());
//   pManager->ReleaseOutput(pOutput);
//
// Rename and SwitchOutput are carried to the user-interface thread and answer false with the last
// error when refused: an output its panel let go, or whose panel is deleted, answers (0, 2). The
// state follows the panel's next report, not the switch.
//
// Thread rules: every operation from any thread (CDeviceElementDelegate).

#include "logical/delegates/CorvaneElementDelegate.h"
#include "logical/elements/AlarmOutput.h"

#include <nolvek/IAbstractCorvaneOutput.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CAlarmOutputDelegate final
    : public CCorvaneElementDelegate<nolvek::IAbstractCorvaneOutput, CAlarmOutput>
{
public:
    using CCorvaneElementDelegate::CCorvaneElementDelegate;

    bool SwitchOutput(int iValue) override
    {
        return Carry([iValue](CAlarmOutput& output) { return output.SwitchOutput(iValue); });
    }
    int GetOutputNo() override { return GetNo(); }
    std::string GetOutputName() override { return GetName(); }
};

} // namespace CorvaneDevicePlugin

/*
 * Supplies the two steps in which an output differs from other panel elements, its switch command
 * and its database row; CPanelElement does the rest.
 */
#include "logical/elements/AlarmOutput.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/panel/CorvaneDevice.h"

namespace CorvaneDevicePlugin
{

CAlarmOutput::CAlarmOutput(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
                           const std::string& strPanelText)
    : CPanelElement(id, strName, iNo, pDevice, strPanelText)
{
}

CAlarmOutput::~CAlarmOutput() = default;

bool CAlarmOutput::SwitchOutput(int iValue)
{
    return SendCommand([iValue](CCorvaneDevice& device, int iNo)
                       { return device.SendUserOutput(iNo, iValue); });
}

bool CAlarmOutput::StoreRow(const std::string& strName, int iNo) const
{
    // Writes the name and number passed in, not the element's own; the ID selects the row.
    return AlarmOutputSession::Update(strName, iNo, static_cast<int>(GetID()));
}

} // namespace CorvaneDevicePlugin

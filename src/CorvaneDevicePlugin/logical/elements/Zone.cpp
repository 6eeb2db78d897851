#include "logical/elements/Zone.h"

#include "logical/DatabaseSession/ZoneSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <utility>

namespace CorvaneDevicePlugin
{

CZone::CZone(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
             CZoneEvent::SettingMap mapLinkage, const std::string& strPanelText)
    : CPanelElement(id, strName, iNo, pDevice, strPanelText), m_linkage(id, std::move(mapLinkage))
{
}

CZone::~CZone() = default;

bool CZone::Bypass(int iValue)
{
    return SendCommand([iValue](CCorvaneDevice& device, int iNo)
                       { return device.SendOmitInput(iNo, iValue); });
}

std::string CZone::GetRegionID() const
{
    // Made from the ID at each read rather than kept: a kept text would lie on a cache line of its
    // own that every record of the zone would have to fetch.
    return std::to_string(GetID());
}

bool CZone::GetEventConfig(nolvek::ZoneEventConfig& record, int iEventType) const
{
    return m_linkage.GetEventConfig(record, iEventType);
}

bool CZone::SetEventConfig(int iEventType, const nolvek::ZoneEventConfig& record)
{
    return RefuseIfInvalid() && m_linkage.SetEventConfig(iEventType, record);
}

bool CZone::StoreRow(const std::string& strName, int iNo) const
{
    return ZoneSession::Update(strName, iNo, static_cast<int>(GetID()));
}

} // namespace CorvaneDevicePlugin

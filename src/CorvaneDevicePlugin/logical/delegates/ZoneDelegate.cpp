/*
 * Answers the host's calls on a zone from the CZone behind it. Plain reads and observer
 * registration go straight to the element, values of the panel go through the zone's link to it,
 * and changes are wrapped in a lambda for Carry.
 */
#include "logical/delegates/ZoneDelegate.h"

namespace CorvaneDevicePlugin
{

std::string CZoneDelegate::GetDeviceKey()
{
    // A zone without a panel answers the empty fallback; a panel with ID 12 answers "12".
    return ReadPanel(std::string(),
                     [](const CCorvaneDevice& device) { return std::to_string(device.GetID()); });
}

std::string CZoneDelegate::GetRegionKey()
{
    return Element()->GetRegionID();
}

int CZoneDelegate::GetNo()
{
    return Element()->GetNo();
}

std::string CZoneDelegate::GetName()
{
    return Element()->GetName();
}

bool CZoneDelegate::GetState()
{
    return Element()->GetState();
}

bool CZoneDelegate::GetRegionInfo(nolvek::RegionInfo& info)
{
    CHostRecords::FillRegionInfo(info, *Element());
    // True even for a zone without a panel, whose record gets the owning-device fields of no
    // panel.
    return true;
}

bool CZoneDelegate::IsDeviceLogin()
{
    return IsPanelLogin();
}

bool CZoneDelegate::GetEventConfig(nolvek::ZoneEventConfig& config, int iEventType)
{
    return Element()->GetEventConfig(config, iEventType);
}

bool CZoneDelegate::SetEventConfig(const nolvek::ZoneEventConfig& config, int iEventType)
{
    // The configuration is copied into the lambda, and CZone takes the event type first.
    return Carry([config, iEventType](CZone& zone) { return zone.SetEventConfig(iEventType, config); });
}

bool CZoneDelegate::AddObserver(nolvek::IAbstractRegionObserver* pObserver)
{
    return Element()->AddObserver(pObserver);
}

bool CZoneDelegate::RemoveObserver(nolvek::IAbstractRegionObserver* pObserver)
{
    return Element()->RemoveObserver(pObserver);
}

bool CZoneDelegate::RemoveObserverAndWait(nolvek::IAbstractRegionObserver* pObserver)
{
    return Element()->RemoveObserverAndWait(pObserver);
}

bool CZoneDelegate::Rename(const std::string& strName)
{
    // Modify sets name and number together, so the zone's current number is read inside the lambda
    // and passed back.
    return Carry([strName](CZone& zone) { return zone.Modify(strName, zone.GetNo()); });
}

nolvek::ID CZoneDelegate::GetID()
{
    return Element()->GetID();
}

std::string CZoneDelegate::GetPanelText()
{
    return Element()->GetPanelText();
}

bool CZoneDelegate::Bypass(int iValue)
{
    return Carry([iValue](CZone& zone) { return zone.Bypass(iValue); });
}

} // namespace CorvaneDevicePlugin

#include "logical/delegates/HostRecords.h"

#include "logical/elements/AlarmOutput.h"
#include "logical/elements/SubSystem.h"
#include "logical/elements/Zone.h"
#include "logical/panel/CorvaneDevice.h"

#include <string>

namespace CorvaneDevicePlugin
{

namespace
{

// The element's part of an area's or an output's record.
template <class TElement> void FillElementPart(nolvek::ElementInfo& info, const TElement& element)
{
    info.idElement = element.GetID();
    info.iNo = element.GetNo();
    info.bState = element.GetState();
    element.ReadNameAndPanelText(
        [&info](const std::string& strName, const std::string& strPanelText)
        {
            info.strName = strName;
            info.strPanelText = strPanelText;
        });
}

// The record of an element with its own panel's part (the detached part without one).
template <class TElement> void FillWithOwnPanel(nolvek::ElementInfo& info, const TElement& element)
{
    const bool bPanel = element.ReadDevice(false,
                                           [&info](const CCorvaneDevice& device)
                                           {
                                               CHostRecords::FillDevicePart(info.device, device);
                                               return true;
                                           });
    if (!bPanel)
        CHostRecords::FillDetachedDevicePart(info.device);
    FillElementPart(info, element);
}

// The zone's part of its record.
void FillZonePart(nolvek::RegionInfo& info, const CZone& zone)
{
    info.strRegionKey = zone.GetRegionID();
    info.iNo = zone.GetNo();
    info.strName = zone.GetName();
    info.bState = zone.GetState();
    info.iRegionType = 0;
}

} // namespace

void CHostRecords::FillDetachedDevicePart(nolvek::DevicePart& part)
{
    part = nolvek::DevicePart();
    part.strPluginName = kPluginName;
    part.iDeviceType = kDeviceType;
    part.iDeviceSubType = kDeviceSubType;
}

void CHostRecords::FillDevicePart(nolvek::DevicePart& part, const CCorvaneDevice& device)
{
    part.strPluginName = kPluginName;
    part.iDeviceID = static_cast<int32_t>(device.GetID());
    part.iLoginID = -1;
    part.iDeviceType = kDeviceType;
    part.iDeviceSubType = kDeviceSubType;
    part.iDeviceReserved = device.GetReservedNo();
    part.bLocalDevice = false;
    part.uReservedPort = 0;
    part.iReserved = 0;
    device.ReadIdentity(
        [&part](const std::string& strName, const DeviceLoginSettings& settings, const std::string& strSN,
                const std::string&)
        {
            part.strDeviceName = strName;
            part.loginData = settings;
            part.strSerial = strSN;
            part.strExtraText.clear();
        });
}

void CHostRecords::FillZoneDevicePart(nolvek::DevicePart& part, const CCorvaneDevice& device)
{
    part.strPluginName = kPluginName;
    part.iDeviceID = -1;
    part.iLoginID = device.GetLoginID();
    part.iDeviceType = kDeviceType;
    part.iDeviceSubType = kDeviceSubType;
    part.iDeviceReserved = device.GetReservedNo();
    part.bLocalDevice = false;
    part.uReservedPort = device.GetReservedPort();
    part.iReserved = 0;
    device.ReadIdentity(
        [&part](const std::string& strName, const DeviceLoginSettings& settings, const std::string& strSN,
                const std::string& strExtraText)
        {
            part.strDeviceName = strName;
            part.loginData = settings;
            part.strSerial = strSN;
            part.strExtraText = strExtraText;
        });
}

void CHostRecords::FillDeviceInfo(nolvek::DeviceInfo& info, const CCorvaneDevice& device)
{
    FillDevicePart(info.device, device);
    info.iProgressState = device.GetProgressState();
    info.bOnline = info.iProgressState == 7;
    info.bEventStreamOpen = device.IsEventStreamOpen();
    info.bSynchronised = device.IsSynchronised();
    info.bAutoGuard = device.GetAutoGuard();
    info.iPortValue = device.GetDevicePortValue();
    info.strPanelText = device.GetPanelText();
}

void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CSubSystem& area,
                                   const nolvek::DevicePart& part)
{
    info.device = part;
    FillElementPart(info, area);
}

void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CAlarmOutput& output,
                                   const nolvek::DevicePart& part)
{
    info.device = part;
    FillElementPart(info, output);
}

void CHostRecords::FillRegionInfo(nolvek::RegionInfo& info, const CZone& zone, const nolvek::DevicePart& part,
                                  const std::string& strDeviceKey)
{
    info.device = part;
    info.strDeviceKey = strDeviceKey;
    FillZonePart(info, zone);
}

void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CSubSystem& area)
{
    FillWithOwnPanel(info, area);
}

void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CAlarmOutput& output)
{
    FillWithOwnPanel(info, output);
}

void CHostRecords::FillRegionInfo(nolvek::RegionInfo& info, const CZone& zone)
{
    const bool bPanel = zone.ReadDevice(false,
                                        [&info](const CCorvaneDevice& device)
                                        {
                                            FillZoneDevicePart(info.device, device);
                                            info.strDeviceKey = std::to_string(device.GetID());
                                            return true;
                                        });
    if (!bPanel)
    {
        FillDetachedDevicePart(info.device);
        info.strDeviceKey.clear();
    }
    FillZonePart(info, zone);
}

} // namespace CorvaneDevicePlugin

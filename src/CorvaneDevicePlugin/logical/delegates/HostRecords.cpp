#include "logical/delegates/HostRecords.h"

#include "logical/panel/CorvaneDevice.h"

#include <string>

namespace CorvaneDevicePlugin
{

namespace
{

// Area and output records share one shape.
template <class TElement>
nolvek::ElementInfo ElementRecord(const TElement& element, const nolvek::DevicePart& part)
{
    nolvek::ElementInfo info;
    info.device = part;
    info.idElement = element.GetID();
    info.iNo = element.GetNo();
    info.strName = element.GetName();
    info.bState = element.GetState();
    info.strPanelText = element.GetPanelText();
    return info;
}

} // namespace

nolvek::DevicePart CHostRecords::DetachedDevicePart()
{
    nolvek::DevicePart part;
    part.strPluginName = kPluginName;
    part.iDeviceType = kDeviceType;
    part.iDeviceSubType = kDeviceSubType;
    return part;
}

nolvek::DevicePart CHostRecords::DevicePartOf(const CCorvaneDevice& device)
{
    nolvek::DevicePart part = DetachedDevicePart();
    part.iDeviceID = static_cast<int32_t>(device.GetID());
    part.strDeviceName = device.GetName();
    part.iDeviceReserved = device.GetReservedNo();
    part.strSerial = device.GetSN();
    part.loginData = device.GetLoginSettings();
    return part;
}

nolvek::DevicePart CHostRecords::ZoneDevicePartOf(const CCorvaneDevice& device)
{
    nolvek::DevicePart part = DevicePartOf(device);
    part.iDeviceID = -1;
    part.iLoginID = device.GetLoginID();
    part.strExtraText = device.GetExtraText();
    part.uReservedPort = device.GetReservedPort();
    return part;
}

nolvek::DeviceInfo CHostRecords::DeviceInfoOf(const CCorvaneDevice& device)
{
    nolvek::DeviceInfo info;
    info.device = DevicePartOf(device);
    info.iProgressState = device.GetProgressState();
    info.bOnline = info.iProgressState == 7;
    info.bEventStreamOpen = device.IsEventStreamOpen();
    info.bSynchronised = device.IsSynchronised();
    info.bAutoGuard = device.GetAutoGuard();
    info.iPortValue = device.GetDevicePortValue();
    info.strPanelText = device.GetPanelText();
    return info;
}

nolvek::ElementInfo CHostRecords::ElementInfoOf(const CSubSystem& area, const nolvek::DevicePart& part)
{
    return ElementRecord(area, part);
}

nolvek::ElementInfo CHostRecords::ElementInfoOf(const CAlarmOutput& output, const nolvek::DevicePart& part)
{
    return ElementRecord(output, part);
}

nolvek::RegionInfo CHostRecords::RegionInfoOf(const CZone& zone, const nolvek::DevicePart& part,
                                              const std::string& strDeviceKey)
{
    nolvek::RegionInfo info;
    info.device = part;
    info.strDeviceKey = strDeviceKey;
    info.strRegionKey = zone.GetRegionID();
    info.iNo = zone.GetNo();
    info.strName = zone.GetName();
    info.bState = zone.GetState();
    info.iRegionType = 0;
    return info;
}

nolvek::ElementInfo CHostRecords::ElementInfoOf(const CSubSystem& area)
{
    return ElementInfoOf(area, DevicePartOfElement(area));
}

nolvek::ElementInfo CHostRecords::ElementInfoOf(const CAlarmOutput& output)
{
    return ElementInfoOf(output, DevicePartOfElement(output));
}

nolvek::RegionInfo CHostRecords::RegionInfoOf(const CZone& zone)
{
    // Part and key of one panel, read under one hold of the zone's link.
    struct CPanelOfZone
    {
        nolvek::DevicePart part = DetachedDevicePart();
        std::string strKey;
    };
    const CPanelOfZone panel =
        zone.ReadDevice(CPanelOfZone(),
                        [](const CCorvaneDevice& device) {
                            return CPanelOfZone{ZoneDevicePartOf(device), std::to_string(device.GetID())};
                        });
    return RegionInfoOf(zone, panel.part, panel.strKey);
}

} // namespace CorvaneDevicePlugin

/*
 * Copies panels, areas, outputs and zones into the host's plain records. An element's record joins
 * a panel part and the element's own part. The panel part is read through the element's link, or
 * handed in ready by the caller; an element without a panel gets a detached part instead. Zones
 * have their own path, because their record names the panel by key and login where the others give
 * the panel's ID.
 */
#include "logical/delegates/HostRecords.h"

#include "logical/elements/AlarmOutput.h"
#include "logical/elements/SubSystem.h"
#include "logical/elements/Zone.h"
#include "logical/panel/CorvaneDevice.h"

#include <string>
#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

// Built on the first call, once even when threads race for it, so later records only copy from it.
const std::string& PluginName()
{
    static const std::string strName = CHostRecords::kPluginName;
    return strName;
}

// The element's part of an area's or an output's record.
template <class TElement> void FillElementPart(nolvek::ElementInfo& info, const TElement& element)
{
    info.idElement = element.GetID();
    info.iNo = element.GetNo();
    info.bState = element.GetState();
    // Both texts are copied inside the callback, so the record keeps no reference to the element's
    // own strings.
    element.ReadNameAndPanelText(
        [&info](const std::string& strName, const std::string& strPanelText)
        {
            info.strName = strName;
            info.strPanelText = strPanelText;
        });
}

// fnRead(panel) through the element's link: under the link's lock, or, for an element read in
// the registry's index, under the index's (CCorvaneDeviceElementOf::ReadDeviceInIndex).
template <bool bInIndex, class TElement, class FnRead> bool ReadLink(const TElement& element, FnRead&& fnRead)
{
    // Decided at compile time. The false handed over is the answer when no panel is linked, so a
    // callback that returns true turns the result into "a panel was read".
    if constexpr (bInIndex)
        return element.ReadDeviceInIndex(false, std::forward<FnRead>(fnRead));
    else
        return element.ReadDevice(false, std::forward<FnRead>(fnRead));
}

// The record of an element with its own panel's part (the detached part without one).
template <bool bInIndex, class TElement>
void FillWithOwnPanel(nolvek::ElementInfo& info, const TElement& element)
{
    const bool bPanel = ReadLink<bInIndex>(element,
                                           [&info](const CCorvaneDevice& device)
                                           {
                                               CHostRecords::FillOwningDevice(info.device, device);
                                               return true;
                                           });
    // A failed read leaves the panel part untouched, so without this step a record the host uses
    // again would still show the previous panel.
    if (!bPanel)
        CHostRecords::FillDetachedOwningDevice(info.device);
    // Needs no panel, so a detached element still reports its ID, number, state and texts.
    FillElementPart(info, element);
}

// The zone's part of its record.
void FillZonePart(nolvek::RegionInfo& info, const CZone& zone)
{
    info.strRegionKey = zone.GetRegionID();
    info.iNo = zone.GetNo();
    zone.ReadName([&info](const std::string& strName) { info.strName = strName; });
    info.bState = zone.GetState();
    info.iRegionType = 0;
}

// The key is taken in the same link read as the panel part, so both describe the same panel.
template <bool bInIndex> void FillZoneWithOwnPanel(nolvek::RegionInfo& info, const CZone& zone)
{
    const bool bPanel = ReadLink<bInIndex>(zone,
                                           [&info](const CCorvaneDevice& device)
                                           {
                                               CHostRecords::FillZoneOwningDevice(info.device, device);
                                               info.strDeviceKey = device.GetKey();
                                               return true;
                                           });
    if (!bPanel)
    {
        CHostRecords::FillDetachedOwningDevice(info.device);
        // The key lies outside the panel part, so the reset above does not reach it.
        info.strDeviceKey.clear();
    }
    FillZonePart(info, zone);
}

} // namespace

// Starts from a fresh part, which drops whatever the record held, then names the plug-in and the
// family. The type stays filled here even without a panel, whereas
// CDeviceElementDelegate::GetDeviceType answers -1 then.
void CHostRecords::FillDetachedOwningDevice(nolvek::OwningDevice& part)
{
    part = nolvek::OwningDevice();
    part.strPluginName = PluginName();
    part.iDeviceType = kDeviceType;
    part.iDeviceSubType = kDeviceSubType;
}

// Sets field after field without a reset first, so a field added to nolvek::OwningDevice must be
// set here too, or a reused record keeps its old value. The login ID is -1 even for a panel that
// is logged in.
void CHostRecords::FillOwningDevice(nolvek::OwningDevice& part, const CCorvaneDevice& device)
{
    part.strPluginName = PluginName();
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
            // The callback leaves the panel's extra text unnamed and empties the field, so no text
            // from an earlier fill remains.
            part.strExtraText.clear();
        });
}

// The mirror of FillOwningDevice: a panel with ID 12 and login 3 gives device ID -1 and login 3
// here, but 12 and -1 there. The reserved port and the extra text are also the panel's own here.
void CHostRecords::FillZoneOwningDevice(nolvek::OwningDevice& part, const CCorvaneDevice& device)
{
    part.strPluginName = PluginName();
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
    FillOwningDevice(info.device, device);
    info.iProgressState = device.GetProgressState();
    // Derived from the copy just stored, not from a second read, so the two fields agree even if
    // the state moves on meanwhile: 7 gives true, 6 or 8 false.
    info.bOnline = info.iProgressState == 7;
    info.bEventStreamOpen = device.IsEventStreamOpen();
    info.bSynchronised = device.IsSynchronised();
    info.bAutoGuard = device.GetAutoGuard();
    info.iPortValue = device.GetDevicePortValue();
    info.strPanelText = device.GetPanelText();
}

// Reads no link: the panel part is copied as given, so one part can serve a whole list of areas.
// The caller must pass the part of this area's own panel.
void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CSubSystem& area,
                                   const nolvek::OwningDevice& part)
{
    info.device = part;
    FillElementPart(info, area);
}

void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CAlarmOutput& output,
                                   const nolvek::OwningDevice& part)
{
    info.device = part;
    FillElementPart(info, output);
}

// The key comes beside the part because the part has no field filled with it; both must belong to
// the zone's panel.
void CHostRecords::FillRegionInfo(nolvek::RegionInfo& info, const CZone& zone,
                                  const nolvek::OwningDevice& part, const std::string& strDeviceKey)
{
    info.device = part;
    info.strDeviceKey = strDeviceKey;
    FillZonePart(info, zone);
}

// The overload that CCorvaneElementDelegate::GetElementInfo reaches for areas; it also works once
// the panel has let the area go.
void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CSubSystem& area)
{
    FillWithOwnPanel<false>(info, area);
}

void CHostRecords::FillElementInfo(nolvek::ElementInfo& info, const CAlarmOutput& output)
{
    FillWithOwnPanel<false>(info, output);
}

void CHostRecords::FillRegionInfo(nolvek::RegionInfo& info, const CZone& zone)
{
    FillZoneWithOwnPanel<false>(info, zone);
}

// For callers already inside the registry's index: the link is read under the index's lock in
// place of its own, so a call from elsewhere would lack that protection.
void CHostRecords::FillElementInfoInIndex(nolvek::ElementInfo& info, const CSubSystem& area)
{
    FillWithOwnPanel<true>(info, area);
}

void CHostRecords::FillElementInfoInIndex(nolvek::ElementInfo& info, const CAlarmOutput& output)
{
    FillWithOwnPanel<true>(info, output);
}

void CHostRecords::FillRegionInfoInIndex(nolvek::RegionInfo& info, const CZone& zone)
{
    FillZoneWithOwnPanel<true>(info, zone);
}

} // namespace CorvaneDevicePlugin

#pragma once
// CHostRecords fills the host's records of panels and their elements, the one way every delegate
// and the device manager fill them, so that a record reads the same whichever operation gave it.
//
//   nolvek::DevicePart part = CHostRecords::DevicePartOf(panel);   // once for a whole list
//   for (const auto& srArea : vecAreas)
//       vecInfos.push_back(CHostRecords::ElementInfoOf(*srArea, part));
//
// The device part of an element's record is its panel's (read once per list, as the elements of
// one list share their panel); an element that its panel has let go gets the part of no panel:
// the plug-in name, type 104 and sub-type 1 kept, -1 for IDs and numbers, empty texts and a fresh
// login record.
//
// Thread rules: from any thread. Each panel and element value is read under that object's own
// lock or from an atomic; a record is built from copies, outside the lists' locks.

#include "logical/elements/AlarmOutput.h"
#include "logical/elements/SubSystem.h"
#include "logical/elements/Zone.h"

#include <nolvek/DeviceInfo.h>
#include <nolvek/DevicePart.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/RegionInfo.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CCorvaneDevice;

class CHostRecords
{
public:
    CHostRecords() = delete;

    static constexpr char kPluginName[] = "CorvaneDevicePlugin";
    static constexpr int kDeviceType = 104;
    static constexpr int kDeviceSubType = 1;

    // The device part of an area's or an output's record.
    static nolvek::DevicePart DevicePartOf(const CCorvaneDevice& device);
    // The device part of a zone's record: it names the panel by key, so its device ID is -1 and it
    // carries the panel's login ID, extra text and reserved port.
    static nolvek::DevicePart ZoneDevicePartOf(const CCorvaneDevice& device);
    // The part of no panel.
    static nolvek::DevicePart DetachedDevicePart();
    // The device part of the element's current panel (DetachedDevicePart without one).
    template <class TElement> static nolvek::DevicePart DevicePartOfElement(const TElement& element);

    static nolvek::DeviceInfo DeviceInfoOf(const CCorvaneDevice& device);
    // The record with the given device part (the element's panel's, or one read for its list).
    static nolvek::ElementInfo ElementInfoOf(const CSubSystem& area, const nolvek::DevicePart& part);
    static nolvek::ElementInfo ElementInfoOf(const CAlarmOutput& output, const nolvek::DevicePart& part);
    // strDeviceKey: the panel's ID in decimal (empty for a zone without panel).
    static nolvek::RegionInfo RegionInfoOf(const CZone& zone, const nolvek::DevicePart& part,
                                           const std::string& strDeviceKey);
    // The same with the element's own panel read for it.
    static nolvek::ElementInfo ElementInfoOf(const CSubSystem& area);
    static nolvek::ElementInfo ElementInfoOf(const CAlarmOutput& output);
    static nolvek::RegionInfo RegionInfoOf(const CZone& zone);
};

template <class TElement> nolvek::DevicePart CHostRecords::DevicePartOfElement(const TElement& element)
{
    return element.ReadDevice(DetachedDevicePart(),
                              [](const CCorvaneDevice& device) { return DevicePartOf(device); });
}

} // namespace CorvaneDevicePlugin

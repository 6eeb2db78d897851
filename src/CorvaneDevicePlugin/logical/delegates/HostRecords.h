#pragma once
// CHostRecords fills the host's records of panels and their elements, the one way every delegate
// and the device manager fill them, so that a record reads the same whichever operation gave it.
//
//   nolvek::OwningDevice part;
//   CHostRecords::FillOwningDevice(part, panel);             // once for a whole list
//   for (const auto& srArea : vecAreas)
//       CHostRecords::FillElementInfo(vecInfos.emplace_back(), *srArea, part);
//   CHostRecords::FillRegionInfo(info, *srZone);          // one zone, with its own panel's part
//
// The owning-device fields of an element's record are its panel's (read once per list, as the
// elements of one list share their panel); an element that its panel has let go gets those of no
// panel:
// the plug-in name, type 104 and sub-type 1 kept, -1 for IDs and numbers, empty texts and a fresh
// login record.
//
// Records are filled in place, field by field: a host that asks again with the same record has
// its strings' room reused, as a copy into it would.
//
// Thread rules: from any thread. Each panel and element value is read under that object's own
// lock or from an atomic; a list's records are built from references copied out of it, outside
// its lock.

#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/OwningDevice.h>
#include <nolvek/RegionInfo.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CAlarmOutput;
class CCorvaneDevice;
class CSubSystem;
class CZone;

class CHostRecords
{
public:
    CHostRecords() = delete;

    static constexpr char kPluginName[] = "CorvaneDevicePlugin";
    static constexpr int kDeviceType = 104;
    static constexpr int kDeviceSubType = 1;

    // The owning-device fields of an area's or an output's record.
    static void FillOwningDevice(nolvek::OwningDevice& part, const CCorvaneDevice& device);
    // The owning-device fields of a zone's record: it names the panel by key, so its device ID is -1, and
    // it carries the panel's login ID, extra text and reserved port.
    static void FillZoneOwningDevice(nolvek::OwningDevice& part, const CCorvaneDevice& device);
    // The part of no panel.
    static void FillDetachedOwningDevice(nolvek::OwningDevice& part);

    static void FillDeviceInfo(nolvek::DeviceInfo& info, const CCorvaneDevice& device);
    // The record with the given owning-device fields (one read for the element's list).
    static void FillElementInfo(nolvek::ElementInfo& info, const CSubSystem& area,
                                const nolvek::OwningDevice& part);
    static void FillElementInfo(nolvek::ElementInfo& info, const CAlarmOutput& output,
                                const nolvek::OwningDevice& part);
    // strDeviceKey: the panel's ID in decimal (empty for a zone without panel).
    static void FillRegionInfo(nolvek::RegionInfo& info, const CZone& zone, const nolvek::OwningDevice& part,
                               const std::string& strDeviceKey);
    // The same with the element's own panel read for it.
    static void FillElementInfo(nolvek::ElementInfo& info, const CSubSystem& area);
    static void FillElementInfo(nolvek::ElementInfo& info, const CAlarmOutput& output);
    static void FillRegionInfo(nolvek::RegionInfo& info, const CZone& zone);
    // The same for an element read in the registry's index (CCorvaneDeviceManager::ReadZone and its
    // twins), whose link is read under the index's lock instead of its own. Only there.
    static void FillElementInfoInIndex(nolvek::ElementInfo& info, const CSubSystem& area);
    static void FillElementInfoInIndex(nolvek::ElementInfo& info, const CAlarmOutput& output);
    static void FillRegionInfoInIndex(nolvek::RegionInfo& info, const CZone& zone);
};

} // namespace CorvaneDevicePlugin

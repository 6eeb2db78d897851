#pragma once
// StoredElements is what a stored panel loads at its construction: its guard switch, its area,
// zone and output rows (each list ordered by ID, the order in which the panel's data created them)
// and each zone's linkage settings.
//
//   StoredElements elements;                 // one panel: a few queries per panel
//   StoredElements::Query(iDeviceID, elements);
//
//   std::map<int, StoredElements> mapAll;    // every panel: one query per table
//   StoredElements::QueryAll(mapAll);
//   new CCorvaneDevice(id, ..., std::move(mapAll[iDeviceID]));
//
// Loading all panels one by one would ask for each zone's linkage and each linkage row's cameras
// one query at a time (hundreds of thousands for a full registry); QueryAll reads each of the six
// tables once and sorts the rows out by panel and zone.
//
// Thread rules: a value type; the static reads from any thread.

#include "logical/DatabaseSession/AlarmOutputInfo.h"
#include "logical/DatabaseSession/QueryResult.h"
#include "logical/DatabaseSession/SubSystemInfo.h"
#include "logical/DatabaseSession/ZoneInfo.h"
#include "logical/linkage/ZoneEvent.h"

#include <map>
#include <vector>

namespace CorvaneDevicePlugin
{

struct StoredElements
{
    // The panel's DeviceGuard row (bAutoGuard read when kFound); a panel without one writes it
    // (guard off) when it is built, one whose row could not be read starts off and writes nothing.
    EQueryResult eGuardRow = EQueryResult::kNotFound;
    bool bAutoGuard = false;
    std::vector<SubSystemInfo> vecAreas;
    std::vector<ZoneInfo> vecZones;
    std::vector<AlarmOutputInfo> vecOutputs;
    // Each zone's linkage by zone ID; a zone without rows has no entry.
    std::map<int, CZoneEvent::SettingMap> mapZoneLinkage;

    // One panel's rows into out (replacing what it held). False when a table could not be read:
    // out then holds what was read (a panel constructed from it shows fewer elements than stored,
    // and they keep their rows).
    static bool Query(int iDeviceID, StoredElements& out);
    // Every panel's rows, by panel ID, into mapOut (replacing what it held). False when a table
    // could not be read; mapOut is then empty.
    static bool QueryAll(std::map<int, StoredElements>& mapOut);
};

} // namespace CorvaneDevicePlugin

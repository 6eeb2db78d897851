/*
 * Gathers the database rows that belong to a panel (guard setting, areas, zones, outputs and zone
 * linkage) into one StoredElements record. Query reads one device and keeps whatever it could
 * read, while QueryAll reads whole tables and sorts the rows by device, giving everything or
 * nothing. Both attach linkage by zone ID, so the zone rows must be at hand before it.
 */
#include "logical/panel/StoredElements.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <utility>

namespace CorvaneDevicePlugin
{

bool StoredElements::Query(int iDeviceID, StoredElements& out)
{
    out = StoredElements();
    out.eGuardRow = DeviceGuardSession::Query(iDeviceID, out.bAutoGuard);
    // A device without a guard row is no failure; only a read that failed makes the result false.
    bool bAll = out.eGuardRow != EQueryResult::kFailed;
    // The read stands left of && so that it runs even after an earlier failure: if the areas fail,
    // bAll stays false but zones and outputs are still filled.
    bAll = SubSystemSession::Query(iDeviceID, out.vecAreas) && bAll;
    bAll = ZoneSession::Query(iDeviceID, out.vecZones) && bAll;
    bAll = AlarmOutputSession::Query(iDeviceID, out.vecOutputs) && bAll;
    for (const ZoneInfo& zone : out.vecZones)
    {
        CZoneEvent::SettingMap mapLinkage;
        if (CZoneEvent::Load(zone.ID, mapLinkage))
        {
            // A zone without linkage gets no entry in the map.
            if (!mapLinkage.empty())
                out.mapZoneLinkage.emplace(zone.ID, std::move(mapLinkage));
        }
        else
            bAll = false;
    }
    return bAll;
}

bool StoredElements::QueryAll(std::map<int, StoredElements>& mapOut)
{
    // Emptied before the reads, so that a false return leaves no devices from an earlier call.
    mapOut.clear();
    std::map<int, std::vector<SubSystemInfo>> mapAreas;
    std::map<int, std::vector<ZoneInfo>> mapZones;
    std::map<int, std::vector<AlarmOutputInfo>> mapOutputs;
    std::map<int, std::vector<ZoneEventInfo>> mapZoneEvents;
    std::map<int, ZoneEventTriggerCameraInfo> mapCameras;
    std::map<int, bool> mapGuards;
    if (!DeviceGuardSession::QueryAll(mapGuards) || !SubSystemSession::QueryAll(mapAreas) ||
        !ZoneSession::QueryAll(mapZones) || !AlarmOutputSession::QueryAll(mapOutputs) ||
        !ZoneEventSession::QueryAll(mapZoneEvents) || !ZoneEventTriggerCameraSession::QueryAll(mapCameras))
        return false;

    // Rows are moved, and the linkage rows dropped as their zones take them, so that the rows are
    // not held twice while the registry builds its panels.
    std::map<int, StoredElements> mapRead;
    for (const auto& [iDeviceID, bAutoGuard] : mapGuards)
    {
        StoredElements& elements = mapRead[iDeviceID];
        elements.eGuardRow = EQueryResult::kFound;
        elements.bAutoGuard = bAutoGuard;
    }
    for (auto& [iDeviceID, vecAreas] : mapAreas)
        mapRead[iDeviceID].vecAreas = std::move(vecAreas);
    for (auto& [iDeviceID, vecOutputs] : mapOutputs)
        mapRead[iDeviceID].vecOutputs = std::move(vecOutputs);
    for (auto& [iDeviceID, vecZones] : mapZones)
    {
        StoredElements& elements = mapRead[iDeviceID];
        // Linkage is matched while vecZones still holds its rows; the move below must come after
        // this loop.
        for (const ZoneInfo& zone : vecZones)
        {
            const auto itRows = mapZoneEvents.find(zone.ID);
            if (itRows == mapZoneEvents.end())
                continue;
            elements.mapZoneLinkage.emplace(zone.ID, CZoneEvent::FromRows(itRows->second, mapCameras));
            mapZoneEvents.erase(itRows);
        }
        elements.vecZones = std::move(vecZones);
    }
    mapOut.swap(mapRead);
    return true;
}

} // namespace CorvaneDevicePlugin

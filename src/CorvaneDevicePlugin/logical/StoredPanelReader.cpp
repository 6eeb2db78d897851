/*
 * Loads the rows of all panels into maps with one call per table, then builds each panel from
 * those maps without going back to the database. ReadAll has to succeed before Take is of use.
 * Take moves most rows out as it goes, so each index is meant to be taken once: a second Take of
 * the same panel finds its own row and guard switch but empty lists.
 */
#include "logical/StoredPanelReader.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

// The entry under iKey, moved out of the map and erased, or an empty value.
template <class TMap> typename TMap::mapped_type TakeEntry(TMap& map, int iKey)
{
    // A missing key is an ordinary case, such as a panel without outputs, and gives an empty list.
    auto it = map.find(iKey);
    if (it == map.end())
        return typename TMap::mapped_type();
    typename TMap::mapped_type value = std::move(it->second);
    map.erase(it);
    return value;
}

} // namespace

bool CStoredPanelReader::ReadAll()
{
    *this = CStoredPanelReader();
    // The chain stops at the first query that fails.
    const bool bRead = CorvaneDeviceSession::Query(m_vecPanels) &&
                       DeviceEventSession::QueryAll(m_mapDeviceEvents) &&
                       DeviceEventTriggerCameraSession::QueryAll(m_mapDeviceCameras) &&
                       DeviceGuardSession::QueryAll(m_mapGuards) && SubSystemSession::QueryAll(m_mapAreas) &&
                       ZoneSession::QueryAll(m_mapZones) && ZoneEventSession::QueryAll(m_mapZoneEvents) &&
                       ZoneEventTriggerCameraSession::QueryAll(m_mapZoneCameras) &&
                       AlarmOutputSession::QueryAll(m_mapOutputs);
    // Drops whatever was read before the failure, so Take then answers an empty panel for every
    // index instead of a partial one.
    if (!bRead)
        *this = CStoredPanelReader();
    return bRead;
}

StoredPanel CStoredPanelReader::Take(size_t i)
{
    StoredPanel panel;
    if (i >= m_vecPanels.size())
        return panel;
    // Copied, not moved: m_vecPanels keeps its size and order, so the indexes stay good between
    // calls.
    panel.info = m_vecPanels[i];
    const int iPanel = panel.info.ID;

    for (DeviceEventInfo& info : TakeEntry(m_mapDeviceEvents, iPanel))
    {
        StoredPanel::DeviceEvent& event = panel.vecDeviceEvents.emplace_back();
        event.info = info;
        // Cameras are keyed by the event row's ID, not the panel's; without a row the ID stays -1.
        auto it = m_mapDeviceCameras.find(info.ID);
        if (it != m_mapDeviceCameras.end())
            event.iTriggerCameraID = it->second.CameraID;
    }

    auto itGuard = m_mapGuards.find(iPanel);
    if (itGuard != m_mapGuards.end())
    {
        // Kept apart from the value, so a stored false differs from no row.
        panel.bHasGuardRow = true;
        panel.bAutoGuard = itGuard->second;
    }

    panel.vecAreas = TakeEntry(m_mapAreas, iPanel);

    std::vector<ZoneInfo> vecZones = TakeEntry(m_mapZones, iPanel);
    panel.vecZones.reserve(vecZones.size());
    for (const ZoneInfo& info : vecZones)
    {
        StoredPanel::Zone& zone = panel.vecZones.emplace_back();
        zone.info = info;
        // Events hang on the zone's row ID and cameras on the event's: zone 7 with events 20 and
        // 21 takes its events under 7 and its camera lists under 20 and 21.
        for (const ZoneEventInfo& eventInfo : TakeEntry(m_mapZoneEvents, info.ID))
        {
            StoredPanel::ZoneEvent& event = zone.vecEvents.emplace_back();
            event.info = eventInfo;
            auto it = m_mapZoneCameras.find(eventInfo.ID);
            if (it != m_mapZoneCameras.end())
            {
                event.vecCameraIDs = std::move(it->second.CameraIDs);
                m_mapZoneCameras.erase(it);
            }
        }
    }

    panel.vecOutputs = TakeEntry(m_mapOutputs, iPanel);
    return panel;
}

} // namespace CorvaneDevicePlugin

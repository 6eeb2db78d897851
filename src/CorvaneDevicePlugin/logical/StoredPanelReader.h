#pragma once
// CStoredPanelReader reads what the database holds for every panel with one query per table and
// hands it out panel by panel:
//
//   CStoredPanelReader reader;
//   if (!reader.ReadAll())
//       return false;                        // nothing half-read is handed out
//   for (size_t i = 0; i < reader.Count(); ++i)
//       Build(reader.Take(i));               // panel i's rows leave the reader
//
// Reading one owner at a time costs one query per panel, per zone and per linkage row (263,681
// queries for 256 full panels); nine table scans cost about two bare scans. Take moves a panel's
// rows out, so the rows of the panels already built are freed while the others are built, and
// loading never holds two copies of the rows.
//
// Panels come in the order the database returns them; each panel's lists are ordered by row ID
// (linkage by event type).
//
// Thread rules: one thread uses a reader; it uses the shared connection, so it may run on any.

#include "logical/StoredPanel.h"

#include "logical/DatabaseSession/DeviceEventTriggerCameraInfo.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraInfo.h"

#include <cstddef>
#include <map>
#include <vector>

namespace CorvaneDevicePlugin
{

class CStoredPanelReader
{
public:
    // False when any table could not be read; the reader then holds no panel.
    bool ReadAll();
    size_t Count() const { return m_vecPanels.size(); }
    // Panel i's rows, taken out of the reader (a second Take of the same panel gives its row
    // alone).
    StoredPanel Take(size_t i);

private:
    std::vector<CorvaneDeviceInfo> m_vecPanels;
    std::map<int, std::vector<DeviceEventInfo>> m_mapDeviceEvents;
    std::map<int, DeviceEventTriggerCameraInfo> m_mapDeviceCameras;
    std::map<int, bool> m_mapGuards;
    std::map<int, std::vector<SubSystemInfo>> m_mapAreas;
    std::map<int, std::vector<ZoneInfo>> m_mapZones;
    std::map<int, std::vector<ZoneEventInfo>> m_mapZoneEvents;
    std::map<int, ZoneEventTriggerCameraInfo> m_mapZoneCameras;
    std::map<int, std::vector<AlarmOutputInfo>> m_mapOutputs;
};

} // namespace CorvaneDevicePlugin

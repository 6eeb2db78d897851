#pragma once
// CZoneEvent holds a zone's alarm linkage: what the host does when the zone raises an alarm
// (sound, e-mail, e-map, video, video wall, the video of a list of cameras). Zones know one event
// type, 6500. Loaded from the ZoneEvent and ZoneEventTriggerCamera rows, changed by the host
// through the zone's delegate, written back row by row.
//
//   CZoneEvent::SettingMap mapLinkage;
//   CZoneEvent::CreateDefault(iZoneID, iRowID, mapLinkage); // a new zone: its one setting
//   ... CZone(..., std::move(mapLinkage), ...)
//   nolvek::ZoneEventConfig config;
//   pZone->GetEventConfig(config, CZoneEvent::kZoneEventType);
//   config.CameraIDs = {3, 1};
//   pZone->SetEventConfig(CZoneEvent::kZoneEventType, config); // the camera row, inserted
//
// Camera lists compare as multisets: the same cameras in another order are no change (and keep
// the stored order). An empty list has no row: clearing it deletes the row, setting one again
// inserts a new row. A setting without a row (row ID 0) writes nothing. A change that could not
// be stored is not kept: SetEventConfig answers false and memory stays as the rows are.
//
// Thread rules: GetEventConfig and GetSettings from any thread (under the map's lock);
// SetEventConfig on the user-interface thread. The static operations from any thread.

#include "logical/DatabaseSession/ZoneEventInfo.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraInfo.h"
#include "logical/linkage/BaseEvent.h"
#include "logical/linkage/ZoneEventSetting.h"

#include <nolvek/ID.h>
#include <nolvek/ZoneEventConfig.h>

#include <map>
#include <vector>

namespace CorvaneDevicePlugin
{

class CZoneEvent : public CBaseEvent
{
public:
    // Settings by event type.
    using SettingMap = std::map<int, ZoneEventSetting>;

    // The one event type of zones.
    static constexpr int kZoneEventType = 6500;

    CZoneEvent(nolvek::ID idZone, SettingMap mapSettings);
    ~CZoneEvent() = default;

    // A new zone's default setting (every trigger on, sound 6, no camera) in row iRowID.
    static ZoneEventSetting DefaultSetting(int iRowID);
    // The default setting's row for the zone.
    static ZoneEventInfo DefaultRow(int iZoneID, int iRowID);
    // Writes the default row (ID iRowID; the caller takes it from ZoneEventSession::GetMaxID and
    // counts up for further zones) and puts the setting into mapOut. False when the row could not
    // be written (mapOut is then untouched).
    static bool CreateDefault(int iZoneID, int iRowID, SettingMap& mapOut);
    // The zone's settings from its rows, each with its camera list. False when the rows or a
    // camera row could not be read (mapOut is then untouched).
    static bool Load(int iZoneID, SettingMap& mapOut);
    // The settings of one zone's rows (in the order given; of two rows with one type the later
    // wins) and the camera lists by ZoneEvent row ID.
    static SettingMap FromRows(const std::vector<ZoneEventInfo>& vecRows,
                               const std::map<int, ZoneEventTriggerCameraInfo>& mapCameras);

    // False for a type other than 6500. Otherwise the setting into record (a fresh record when
    // the zone has none) and true.
    bool GetEventConfig(nolvek::ZoneEventConfig& record, int iEventType) const;
    // False for a type other than 6500, and when a write failed (nothing is changed then).
    // Otherwise takes over what differs, writing the ZoneEvent row when a trigger or the sound
    // changed and the camera row when the camera list changed (as a multiset), in one
    // transaction; true.
    bool SetEventConfig(int iEventType, const nolvek::ZoneEventConfig& record);

    SettingMap GetSettings() const;

private:
    SettingMap m_mapSettings;
};

} // namespace CorvaneDevicePlugin

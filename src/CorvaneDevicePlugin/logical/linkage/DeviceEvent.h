#pragma once
// CDeviceEvent holds a panel's alarm linkage settings: for each event type, what the host does
// when the panel raises an alarm of that type (sound, e-mail, e-map, video, video wall, one
// camera). Loaded from the DeviceEvent and DeviceEventTriggerCamera rows, changed by the host
// through the panel's delegate, written back row by row.
//
//   CDeviceEvent::SettingMap mapLinkage;
//   if (!CDeviceEvent::CreateDefault(iDeviceID, mapLinkage)) ...   // a new panel: its one setting
//   CDeviceEvent linkage(idDevice, std::move(mapLinkage));
//   nolvek::DeviceEventConfig config;
//   linkage.GetEventConfig(config, CDeviceEvent::kPanelEventType);
//   config.TriggerVideo = false;
//   linkage.SetEventConfig(CDeviceEvent::kPanelEventType, config); // one UPDATE
//
// A panel is created with one setting, event type 2613. A setting asked for another type is made
// in memory (row ID 0) and writes no row: it lasts until the panel is unloaded. A change that
// could not be stored is not kept: SetEventConfig answers false and memory stays as the rows are.
//
// Thread rules: GetEventConfig and GetSettings from any thread (under the map's lock);
// SetEventConfig on the user-interface thread. The static operations from any thread.

#include "logical/DatabaseSession/DeviceEventInfo.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraInfo.h"
#include "logical/linkage/BaseEvent.h"
#include "logical/linkage/DeviceEventSetting.h"

#include <nolvek/DeviceEventConfig.h>
#include <nolvek/ID.h>

#include <map>
#include <vector>

namespace CorvaneDevicePlugin
{

class CDeviceEvent : public CBaseEvent
{
public:
    // Settings by event type, ordered by type.
    using SettingMap = std::map<int, DeviceEventSetting>;

    // The event type of a panel's own alarms.
    static constexpr int kPanelEventType = 2613;

    CDeviceEvent(nolvek::ID idDevice, SettingMap mapSettings);
    ~CDeviceEvent() = default;

    // A new panel's default: sound 6 on, e-mail on, video on, e-map and video wall off, no camera,
    // in a new DeviceEvent row (ID = MAX(ID) + 1), and its map entry in mapOut. Joins the caller's
    // transaction when one is open. False when the ID could not be read or the row not written
    // (mapOut is then untouched).
    static bool CreateDefault(int iDeviceID, SettingMap& mapOut);
    // The panel's settings from its rows (ordered by event type; of two rows with one type the
    // later wins), each with its trigger camera (-1 without one). False when the rows or a camera
    // row could not be read (mapOut is then untouched).
    static bool Load(int iDeviceID, SettingMap& mapOut);
    // Every panel's settings in two queries (one per table), under the panel's ID: the loading
    // path of all panels. False when a table could not be read (mapOut is then untouched).
    static bool LoadAll(std::map<int, SettingMap>& mapOut);
    // The settings of one panel's rows (in the order given) and the trigger cameras by row ID.
    static SettingMap FromRows(const std::vector<DeviceEventInfo>& vecRows,
                               const std::map<int, DeviceEventTriggerCameraInfo>& mapCameras);

    // The setting of the type into record; a type without one gives a fresh record (no trigger,
    // camera -1). Always true.
    bool GetEventConfig(nolvek::DeviceEventConfig& record, int iEventType) const;
    // Takes over what differs, writing the DeviceEvent row when a trigger or the sound changed
    // and the trigger camera row when the camera changed, in one transaction; unchanged settings
    // write nothing; a setting without a row writes nothing. The reserved flag is not taken
    // over. False when a write failed (nothing is changed then).
    bool SetEventConfig(int iEventType, const nolvek::DeviceEventConfig& record);

    SettingMap GetSettings() const;

private:
    SettingMap m_mapSettings;
};

} // namespace CorvaneDevicePlugin

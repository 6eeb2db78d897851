/*
 * Holds a panel's linkage settings by event type and keeps them in step with two tables, one for
 * the triggers and one for the camera. Load, LoadAll and CreateDefault fill a settings map for the
 * caller, and the constructor takes such a map over. Reads copy out of it under the shared lock.
 * SetEventConfig works out the new setting from a copy, writes the rows that differ in one
 * transaction, and changes the map last.
 */
#include "logical/linkage/DeviceEvent.h"

#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"
#include "logical/WriteFailure.h"

#include <mutex>
#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

constexpr int kNoCamera = -1;
constexpr int kDefaultSoundID = 6;

// Leaves out the camera, which has its own row and is compared separately, and Reserved, so a
// record that differs only in Reserved counts as unchanged.
bool SameTriggers(const nolvek::DeviceEventConfig& a, const nolvek::DeviceEventConfig& b)
{
    return a.TriggerAlarmSound == b.TriggerAlarmSound && a.TriggerSendEmail == b.TriggerSendEmail &&
           a.AlarmSoundID == b.AlarmSoundID && a.TriggerEMap == b.TriggerEMap &&
           a.TriggerVideo == b.TriggerVideo && a.TriggerTVWall == b.TriggerTVWall;
}

DeviceEventSetting SettingFromRow(const DeviceEventInfo& row, int iCameraID)
{
    DeviceEventSetting setting;
    setting.Config.TriggerAlarmSound = row.TriggerAlarmSound;
    setting.Config.AlarmSoundID = row.AlarmSoundID;
    setting.Config.TriggerSendEmail = row.TriggerSendEmail;
    setting.Config.TriggerEMap = row.TriggerEMap;
    setting.Config.TriggerVideo = row.TriggerVideo;
    setting.Config.TriggerTVWall = row.TriggerTVWall;
    setting.Config.TriggerCameraID = iCameraID;
    setting.Config.Reserved = false;
    // SetEventConfig takes a RowID other than 0 to mean that the setting has a row to update.
    setting.RowID = row.ID;
    setting.EventType = row.EventType;
    return setting;
}

} // namespace

CDeviceEvent::CDeviceEvent(nolvek::ID idDevice, SettingMap mapSettings)
    : CBaseEvent(idDevice), m_mapSettings(std::move(mapSettings))
{
}

bool CDeviceEvent::CreateDefault(int iDeviceID, SettingMap& mapOut)
{
    int iMaxID = 0;
    if (!DeviceEventSession::GetMaxID(iMaxID))
        return false;
    DeviceEventInfo row;
    // The row takes the next free number after the highest: with 41 as the highest ID it becomes
    // 42.
    row.ID = iMaxID + 1;
    row.DeviceID = iDeviceID;
    row.EventType = kPanelEventType;
    row.TriggerAlarmSound = true;
    row.TriggerSendEmail = true;
    row.AlarmSoundID = kDefaultSoundID;
    row.TriggerEMap = false;
    row.TriggerVideo = true;
    row.TriggerTVWall = false;
    if (!DeviceEventSession::Insert({row}))
        return false;
    // Built from the row just inserted, so nothing is read back. The map gains its entry only
    // after the insert succeeded, and no camera row is written, hence kNoCamera.
    mapOut[kPanelEventType] = SettingFromRow(row, kNoCamera);
    return true;
}

bool CDeviceEvent::Load(int iDeviceID, SettingMap& mapOut)
{
    std::vector<DeviceEventInfo> vecRows;
    if (!DeviceEventSession::Query(iDeviceID, vecRows))
        return false;
    std::map<int, DeviceEventTriggerCameraInfo> mapCameras;
    for (const DeviceEventInfo& row : vecRows)
    {
        DeviceEventTriggerCameraInfo camera;
        // A camera that could not be read is not "no camera": the setting would show none, and
        // its next change would write a second camera row.
        const EQueryResult eCamera = DeviceEventTriggerCameraSession::Query(row.ID, camera);
        if (eCamera == EQueryResult::kFailed)
            return false;
        if (eCamera == EQueryResult::kFound)
            mapCameras.emplace(row.ID, camera);
    }
    // Replaces whatever the caller's map held, and only once every row and camera has been read; a
    // failure above leaves that map as it was.
    mapOut = FromRows(vecRows, mapCameras);
    return true;
}

bool CDeviceEvent::LoadAll(std::map<int, SettingMap>& mapOut)
{
    std::map<int, std::vector<DeviceEventInfo>> mapRows;
    std::map<int, DeviceEventTriggerCameraInfo> mapCameras;
    if (!DeviceEventSession::QueryAll(mapRows) || !DeviceEventTriggerCameraSession::QueryAll(mapCameras))
        return false;
    // Filled apart and swapped in at the end. The rows are walked in ascending panel ID, so the
    // end is always the right hint for the next insertion. A panel without rows gets no entry.
    std::map<int, SettingMap> mapRead;
    for (const auto& [iDeviceID, vecRows] : mapRows)
        mapRead.emplace_hint(mapRead.end(), iDeviceID, FromRows(vecRows, mapCameras));
    mapOut.swap(mapRead);
    return true;
}

CDeviceEvent::SettingMap CDeviceEvent::FromRows(const std::vector<DeviceEventInfo>& vecRows,
                                                const std::map<int, DeviceEventTriggerCameraInfo>& mapCameras)
{
    SettingMap mapSettings;
    for (const DeviceEventInfo& row : vecRows)
    {
        const auto itCamera = mapCameras.find(row.ID);
        // Cameras are matched by row ID, not by event type. If two rows share an event type, the
        // later one in vecRows replaces the earlier, and its RowID is the one later changes are
        // written to.
        mapSettings[row.EventType] =
            SettingFromRow(row, itCamera == mapCameras.end() ? kNoCamera : itCamera->second.CameraID);
    }
    return mapSettings;
}

bool CDeviceEvent::GetEventConfig(nolvek::DeviceEventConfig& record, int iEventType) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto it = m_mapSettings.find(iEventType);
    // An event type without a setting yields a default record, and the answer is still true.
    record = it == m_mapSettings.end() ? nolvek::DeviceEventConfig() : it->second.Config;
    return true;
}

bool CDeviceEvent::SetEventConfig(int iEventType, const nolvek::DeviceEventConfig& record)
{
    DeviceEventSetting setting;
    {
        // This block ends the shared hold before the exclusive lock below is taken; a shared_mutex
        // cannot be upgraded, and locking it again on the same thread could deadlock.
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_mapSettings.find(iEventType);
        if (it != m_mapSettings.end())
            setting = it->second;
        else
            setting.EventType = iEventType; // in memory only: no trigger, no camera, no row
    }
    const bool bTriggers = !SameTriggers(setting.Config, record);
    const bool bCamera = setting.Config.TriggerCameraID != record.TriggerCameraID;
    // The old setting is kept beside the new one because its camera decides below between insert,
    // delete and update.
    DeviceEventSetting next = setting;
    if (bTriggers)
    {
        // The record is copied whole, then Reserved and the camera are put back: the caller's
        // Reserved is ignored, and the camera changes only in the step for it.
        const bool bReserved = next.Config.Reserved;
        const int iCameraID = next.Config.TriggerCameraID;
        next.Config = record;
        next.Config.Reserved = bReserved;
        next.Config.TriggerCameraID = iCameraID;
    }
    if (bCamera)
        next.Config.TriggerCameraID = record.TriggerCameraID;

    // A setting without a row is kept in memory only; the others are written whole or not at all.
    if (setting.RowID != 0 && (bTriggers || bCamera))
    {
        CDatabaseTransaction transaction;
        if (!transaction.IsActive())
            return WriteFailed();
        if (bTriggers)
        {
            DeviceEventInfo row;
            row.ID = setting.RowID;
            row.EventType = iEventType;
            row.TriggerAlarmSound = next.Config.TriggerAlarmSound;
            row.TriggerSendEmail = next.Config.TriggerSendEmail;
            row.AlarmSoundID = next.Config.AlarmSoundID;
            row.TriggerEMap = next.Config.TriggerEMap;
            row.TriggerVideo = next.Config.TriggerVideo;
            row.TriggerTVWall = next.Config.TriggerTVWall;
            if (!DeviceEventSession::Update(row))
                return WriteFailed();
        }
        if (bCamera)
        {
            const DeviceEventTriggerCameraInfo camera{setting.RowID, record.TriggerCameraID};
            bool bWritten = false;
            // Having no camera means having no camera row. From -1 to 7 a row is inserted, from 7
            // to -1 it is deleted, and from 7 to 9 it is updated; -1 to -1 cannot get here, since
            // bCamera requires a difference.
            if (setting.Config.TriggerCameraID == kNoCamera)
                bWritten = DeviceEventTriggerCameraSession::Insert(camera);
            else if (record.TriggerCameraID == kNoCamera)
                bWritten = DeviceEventTriggerCameraSession::DeleteByEvent(setting.RowID);
            else
                bWritten = DeviceEventTriggerCameraSession::Update(camera);
            if (!bWritten)
                return WriteFailed();
        }
        if (!transaction.Commit())
            return WriteFailed();
    }
    // Reached only when the rows were committed or none needed writing, so a failed write leaves
    // the map unchanged. An event type not yet in the map gets its entry here.
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_mapSettings[iEventType] = next;
    return true;
}

CDeviceEvent::SettingMap CDeviceEvent::GetSettings() const
{
    // The lock covers the copy, so the caller can walk the result while settings change.
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_mapSettings;
}

} // namespace CorvaneDevicePlugin

/*
 * Builds a zone's settings from database rows, hands out copies of them and writes changes back
 * through the session classes. CreateDefault, Load and FromRows only fill a map; the constructor
 * takes such a map over. SetEventConfig works on a copy, stores what differs in one transaction
 * and replaces the map entry only after the commit, so a reader gets the old setting or the new
 * one, never a mix. m_mutex guards the map and is not held during the database writes.
 */
#include "logical/linkage/ZoneEvent.h"

#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/WriteFailure.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

constexpr int kDefaultSoundID = 6;

// Leaves CameraIDs out, as the cameras have a row of their own and SameCameras compares them. A
// trigger added to the row must be added here too, or a change to it alone would be answered true
// without being stored.
bool SameTriggers(const nolvek::ZoneEventConfig& a, const nolvek::ZoneEventConfig& b)
{
    return a.TriggerAlarmSound == b.TriggerAlarmSound && a.TriggerSendEmail == b.TriggerSendEmail &&
           a.TriggerEMap == b.TriggerEMap && a.TriggerVideo == b.TriggerVideo &&
           a.TriggerTVWall == b.TriggerTVWall && a.AlarmSoundID == b.AlarmSoundID;
}

// The same cameras, whatever their order: the host's order is kept, but reordering is no change.
bool SameCameras(std::vector<int32_t> vecA, std::vector<int32_t> vecB)
{
    if (vecA.size() != vecB.size())
        return false;
    // Both lists are the function's own copies, so sorting leaves the callers' order alone. {3, 1}
    // and {1, 3} match, while {1, 1, 3} and {1, 3, 3} stay different.
    std::sort(vecA.begin(), vecA.end());
    std::sort(vecB.begin(), vecB.end());
    return vecA == vecB;
}

ZoneEventSetting SettingFromRow(const ZoneEventInfo& row, std::vector<int32_t> vecCameraIDs)
{
    ZoneEventSetting setting;
    setting.Config.TriggerAlarmSound = row.TriggerAlarmSound;
    setting.Config.TriggerSendEmail = row.TriggerSendEmail;
    setting.Config.TriggerEMap = row.TriggerEMap;
    setting.Config.TriggerVideo = row.TriggerVideo;
    setting.Config.TriggerTVWall = row.TriggerTVWall;
    setting.Config.CameraIDs = std::move(vecCameraIDs);
    setting.Config.AlarmSoundID = row.AlarmSoundID;
    setting.RowID = row.ID;
    return setting;
}

} // namespace

CZoneEvent::CZoneEvent(nolvek::ID idZone, SettingMap mapSettings)
    : CBaseEvent(idZone), m_mapSettings(std::move(mapSettings))
{
}

ZoneEventInfo CZoneEvent::DefaultRow(int iZoneID, int iRowID)
{
    ZoneEventInfo row;
    row.ID = iRowID;
    row.ZoneID = iZoneID;
    row.EventType = kZoneEventType;
    row.TriggerAlarmSound = true;
    row.TriggerSendEmail = true;
    row.TriggerEMap = true;
    row.TriggerVideo = true;
    row.TriggerTVWall = true;
    row.AlarmSoundID = kDefaultSoundID;
    return row;
}

ZoneEventSetting CZoneEvent::DefaultSetting(int iRowID)
{
    // The zone number -1 goes no further than the temporary row, because SettingFromRow does not
    // take over ZoneID.
    return SettingFromRow(DefaultRow(-1, iRowID), {});
}

bool CZoneEvent::CreateDefault(int iZoneID, int iRowID, SettingMap& mapOut)
{
    if (!ZoneEventSession::Insert({DefaultRow(iZoneID, iRowID)}))
        return false;
    // Built from the same DefaultRow as the inserted row, so memory and database agree. An entry
    // already in mapOut under this type is replaced.
    mapOut[kZoneEventType] = DefaultSetting(iRowID);
    return true;
}

bool CZoneEvent::Load(int iZoneID, SettingMap& mapOut)
{
    std::vector<ZoneEventInfo> vecRows;
    if (!ZoneEventSession::Query(iZoneID, vecRows))
        return false;
    std::map<int, ZoneEventTriggerCameraInfo> mapCameras;
    for (const ZoneEventInfo& row : vecRows)
    {
        ZoneEventTriggerCameraInfo cameras;
        // Cameras that could not be read are not "no cameras" (see CDeviceEvent::Load).
        const EQueryResult eCameras = ZoneEventTriggerCameraSession::Query(row.ID, cameras);
        if (eCameras == EQueryResult::kFailed)
            return false;
        if (eCameras == EQueryResult::kFound)
            mapCameras.emplace(row.ID, std::move(cameras));
    }
    // Reached only when every query has succeeded; replaces whatever mapOut held rather than
    // adding to it.
    mapOut = FromRows(vecRows, mapCameras);
    return true;
}

CZoneEvent::SettingMap CZoneEvent::FromRows(const std::vector<ZoneEventInfo>& vecRows,
                                            const std::map<int, ZoneEventTriggerCameraInfo>& mapCameras)
{
    SettingMap mapSettings;
    for (const ZoneEventInfo& row : vecRows)
    {
        // A row without a camera entry gets an empty list, which SetEventConfig later takes to
        // mean that there is no camera row to update.
        const auto itCameras = mapCameras.find(row.ID);
        mapSettings[row.EventType] = SettingFromRow(
            row, itCameras == mapCameras.end() ? std::vector<int32_t>() : itCameras->second.CameraIDs);
    }
    return mapSettings;
}

bool CZoneEvent::GetEventConfig(nolvek::ZoneEventConfig& record, int iEventType) const
{
    if (iEventType != kZoneEventType)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    // Uses find, since operator[] would insert a missing type, which a shared lock does not allow.
    const auto it = m_mapSettings.find(iEventType);
    record = it == m_mapSettings.end() ? nolvek::ZoneEventConfig() : it->second.Config;
    return true;
}

bool CZoneEvent::SetEventConfig(int iEventType, const nolvek::ZoneEventConfig& record)
{
    if (iEventType != kZoneEventType)
        return false;
    // The copy lets the lock go before the database work, so readers are not held up by it. This
    // relies on changes coming from one thread: the entry must not change between this copy and
    // the replacement at the end.
    ZoneEventSetting setting;
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_mapSettings.find(iEventType);
        if (it != m_mapSettings.end())
            setting = it->second; // else in memory only: no trigger, no camera, no row
    }
    const bool bTriggers = !SameTriggers(setting.Config, record);
    const bool bCameras = !SameCameras(setting.Config.CameraIDs, record.CameraIDs);
    if (!bTriggers && !bCameras)
        return true;
    // Starting from the stored setting keeps the row ID and any field of the record that is not
    // taken over below.
    ZoneEventSetting next = setting;
    if (bTriggers)
    {
        next.Config.TriggerAlarmSound = record.TriggerAlarmSound;
        next.Config.TriggerSendEmail = record.TriggerSendEmail;
        next.Config.TriggerEMap = record.TriggerEMap;
        next.Config.TriggerVideo = record.TriggerVideo;
        next.Config.TriggerTVWall = record.TriggerTVWall;
        next.Config.AlarmSoundID = record.AlarmSoundID;
    }
    // With {3, 1} stored, a record with {1, 3} and video switched off sets only bTriggers, so the
    // list stays {3, 1} in memory as in its row.
    if (bCameras)
        next.Config.CameraIDs = record.CameraIDs;

    // A setting without a row is kept in memory only; the others are written whole or not at all.
    if (setting.RowID != 0)
    {
        // Lives until the end of this block, so that both writes and the commit fall under it.
        // Each failure returns before the map is touched.
        CDatabaseTransaction transaction;
        if (!transaction.IsActive())
            return WriteFailed();
        if (bTriggers)
        {
            ZoneEventInfo row;
            row.ID = setting.RowID;
            row.ZoneID = static_cast<int32_t>(GetOwnerID());
            row.EventType = iEventType;
            row.TriggerAlarmSound = next.Config.TriggerAlarmSound;
            row.TriggerSendEmail = next.Config.TriggerSendEmail;
            row.TriggerEMap = next.Config.TriggerEMap;
            row.TriggerVideo = next.Config.TriggerVideo;
            row.TriggerTVWall = next.Config.TriggerTVWall;
            row.AlarmSoundID = next.Config.AlarmSoundID;
            if (!ZoneEventSession::Update(row))
                return WriteFailed();
        }
        if (bCameras)
        {
            // The lists differ here, so they are not both empty, and the old and new list decide
            // the statement: {} to {3} inserts, {3} to {3, 1} updates, {3} to {} deletes.
            const ZoneEventTriggerCameraInfo cameras{setting.RowID, next.Config.CameraIDs};
            bool bWritten = false;
            if (setting.Config.CameraIDs.empty())
                bWritten = ZoneEventTriggerCameraSession::Insert(cameras);
            else if (!next.Config.CameraIDs.empty())
                bWritten = ZoneEventTriggerCameraSession::Update(cameras);
            else
                bWritten = ZoneEventTriggerCameraSession::DeleteByEvent(setting.RowID);
            if (!bWritten)
                return WriteFailed();
        }
        if (!transaction.Commit())
            return WriteFailed();
    }
    // The exclusive lock covers just the replacement. A type without an entry gets one here with
    // row ID 0, so later changes to it skip the database as well.
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_mapSettings[iEventType] = std::move(next);
    return true;
}

CZoneEvent::SettingMap CZoneEvent::GetSettings() const
{
    // The returned copy is made before the lock is released, so the caller can go through it
    // without locking.
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_mapSettings;
}

} // namespace CorvaneDevicePlugin

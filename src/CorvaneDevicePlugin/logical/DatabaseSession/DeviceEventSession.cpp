/*
 * Maps DeviceEvent rows to records and back, with flags stored as integers. Both list reads share
 * ReadRow(), which goes by column position, while the writers name their columns. Statements that
 * may find nothing to do go through ExecuteSql; Update() goes through ChangeRow, which also
 * answers false when no row matched.
 */
#include "logical/DatabaseSession/DeviceEventSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

// The positions are those of SELECT *, so they hold only while the table's columns keep this
// order; a column added in the middle would shift the later fields without an error.
void ReadRow(const Sqlite3DO::CSQLite3Row& row, DeviceEventInfo& info)
{
    info.ID = row.GetInt(0);
    info.DeviceID = row.GetInt(1);
    info.EventType = row.GetInt(2);
    info.TriggerAlarmSound = row.GetInt(3) != 0;
    info.TriggerSendEmail = row.GetInt(4) != 0;
    info.AlarmSoundID = row.GetInt(5);
    info.TriggerEMap = row.GetInt(6) != 0;
    info.TriggerVideo = row.GetInt(7) != 0;
    info.TriggerTVWall = row.GetInt(8) != 0;
}

} // namespace

bool DeviceEventSession::Query(int iDeviceID, std::vector<DeviceEventInfo>& vecOut)
{
    return SessionRows::QueryList("SELECT * FROM DeviceEvent WHERE DeviceID = ? ORDER BY EventType ASC",
                                  {SqlValue::Int(iDeviceID)}, vecOut, ReadRow);
}

bool DeviceEventSession::QueryAll(std::map<int, std::vector<DeviceEventInfo>>& mapOut)
{
    // The 1 is the position of DeviceID in the row, the value the lists are grouped by; it must
    // move with the column, as in ReadRow().
    return SessionRows::QueryGrouped("SELECT * FROM DeviceEvent ORDER BY DeviceID, EventType, ID", 1, mapOut,
                                     ReadRow);
}

bool DeviceEventSession::GetMaxID(int& iMaxID)
{
    return SessionRows::QueryMaxID("SELECT MAX(ID) FROM DeviceEvent", iMaxID);
}

bool DeviceEventSession::Insert(const std::vector<DeviceEventInfo>& vecInfo)
{
    // Every record is a statement of its own: if the second of three fails, the first stays stored
    // unless the caller holds a CDatabaseTransaction around the call. An empty vector runs nothing
    // and answers true.
    for (const DeviceEventInfo& info : vecInfo)
    {
        if (!CDatabaseConnection::ExecuteSql(
                "INSERT INTO DeviceEvent (ID, DeviceID, EventType, TriggerAlarmSound, TriggerSendEmail, "
                "AlarmSoundID, TriggerEMap, TriggerVideo, TriggerTVWall) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {SqlValue::Int(info.ID), SqlValue::Int(info.DeviceID), SqlValue::Int(info.EventType),
                 SqlValue::Flag(info.TriggerAlarmSound), SqlValue::Flag(info.TriggerSendEmail),
                 SqlValue::Int(info.AlarmSoundID), SqlValue::Flag(info.TriggerEMap),
                 SqlValue::Flag(info.TriggerVideo), SqlValue::Flag(info.TriggerTVWall)}))
            return false;
    }
    return true;
}

bool DeviceEventSession::Update(const DeviceEventInfo& info)
{
    // Values bind by position, so info.ID comes last for the WHERE clause. DeviceID is not in the
    // SET list, and a changed info.DeviceID is ignored.
    return CDatabaseConnection::ChangeRow(
        "UPDATE DeviceEvent SET EventType = ?, TriggerAlarmSound = ?, TriggerSendEmail = ?, AlarmSoundID = "
        "?, "
        "TriggerEMap = ?, TriggerVideo = ?, TriggerTVWall = ? WHERE ID = ?",
        {SqlValue::Int(info.EventType), SqlValue::Flag(info.TriggerAlarmSound),
         SqlValue::Flag(info.TriggerSendEmail), SqlValue::Int(info.AlarmSoundID),
         SqlValue::Flag(info.TriggerEMap), SqlValue::Flag(info.TriggerVideo),
         SqlValue::Flag(info.TriggerTVWall), SqlValue::Int(info.ID)});
}

bool DeviceEventSession::DeleteByDevice(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM DeviceEvent WHERE DeviceID = ?",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

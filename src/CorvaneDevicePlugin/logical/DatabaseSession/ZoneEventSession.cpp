/*
 * Maps ZoneEvent rows to ZoneEventInfo and back. Reads hand ReadRow to the SessionRows templates,
 * which fill either one zone's list or a map of lists keyed by zone; writes bind numbers and flags
 * through SqlValue. Update insists on a matching row, whereas the three deletes accept an empty
 * set. DeleteByDevice looks the zones up in the Zone table, so it finds its rows only while the
 * zones are still there.
 */
#include "logical/DatabaseSession/ZoneEventSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

// Indexes follow the table's column order because the queries select *. The flags sit at 3 to 7,
// and any non-zero number counts as set.
void ReadRow(const Sqlite3DO::CSQLite3Row& row, ZoneEventInfo& info)
{
    info.ID = row.GetInt(0);
    info.ZoneID = row.GetInt(1);
    info.EventType = row.GetInt(2);
    info.TriggerAlarmSound = row.GetInt(3) != 0;
    info.TriggerSendEmail = row.GetInt(4) != 0;
    info.TriggerEMap = row.GetInt(5) != 0;
    info.TriggerVideo = row.GetInt(6) != 0;
    info.TriggerTVWall = row.GetInt(7) != 0;
    info.AlarmSoundID = row.GetInt(8);
}

} // namespace

bool ZoneEventSession::Query(int iZoneID, std::vector<ZoneEventInfo>& vecOut)
{
    return SessionRows::QueryList("SELECT * FROM ZoneEvent WHERE ZoneID = ? ORDER BY EventType ASC",
                                  {SqlValue::Int(iZoneID)}, vecOut, ReadRow);
}

bool ZoneEventSession::QueryAll(std::map<int, std::vector<ZoneEventInfo>>& mapOut)
{
    // Column 1 is ZoneID. ID as the last sort key settles the order of rows that share a zone and
    // event type.
    return SessionRows::QueryGrouped("SELECT * FROM ZoneEvent ORDER BY ZoneID, EventType, ID", 1, mapOut,
                                     ReadRow);
}

bool ZoneEventSession::GetMaxID(int& iMaxID)
{
    return SessionRows::QueryMaxID("SELECT MAX(ID) FROM ZoneEvent", iMaxID);
}

bool ZoneEventSession::Insert(const std::vector<ZoneEventInfo>& vecInfo)
{
    for (const ZoneEventInfo& info : vecInfo)
    {
        // Rows inserted before a failure are not taken back here: if the second of three fails,
        // the first stays unless the caller undoes it, and the third is not tried. An empty vector
        // runs no statement and answers true.
        if (!CDatabaseConnection::ExecuteSql(
                "INSERT INTO ZoneEvent (ID, ZoneID, EventType, TriggerAlarmSound, TriggerSendEmail, "
                "TriggerEMap, "
                "TriggerVideo, TriggerTVWall, AlarmSoundID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {SqlValue::Int(info.ID), SqlValue::Int(info.ZoneID), SqlValue::Int(info.EventType),
                 SqlValue::Flag(info.TriggerAlarmSound), SqlValue::Flag(info.TriggerSendEmail),
                 SqlValue::Flag(info.TriggerEMap), SqlValue::Flag(info.TriggerVideo),
                 SqlValue::Flag(info.TriggerTVWall), SqlValue::Int(info.AlarmSoundID)}))
            return false;
    }
    return true;
}

bool ZoneEventSession::Update(const ZoneEventInfo& info)
{
    return CDatabaseConnection::ChangeRow(
        "UPDATE ZoneEvent SET EventType = ?, TriggerAlarmSound = ?, TriggerSendEmail = ?, TriggerEMap = ?, "
        "TriggerVideo = ?, TriggerTVWall = ?, AlarmSoundID = ? WHERE ID = ?",
        {SqlValue::Int(info.EventType), SqlValue::Flag(info.TriggerAlarmSound),
         SqlValue::Flag(info.TriggerSendEmail), SqlValue::Flag(info.TriggerEMap),
         SqlValue::Flag(info.TriggerVideo), SqlValue::Flag(info.TriggerTVWall),
         SqlValue::Int(info.AlarmSoundID), SqlValue::Int(info.ID)});
}

bool ZoneEventSession::DeleteByZone(int iZoneID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM ZoneEvent WHERE ZoneID = ?",
                                           {SqlValue::Int(iZoneID)});
}

bool ZoneEventSession::DeleteByZoneAbove(int iZoneID)
{
    // With 40 as the highest zone ID in use, this clears rows left under 41 and up and keeps those
    // of 40.
    return CDatabaseConnection::ExecuteSql("DELETE FROM ZoneEvent WHERE ZoneID > ?",
                                           {SqlValue::Int(iZoneID)});
}

bool ZoneEventSession::DeleteByDevice(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql(
        "DELETE FROM ZoneEvent WHERE ZoneID IN (SELECT ID FROM Zone WHERE DeviceID = ?)",
        {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

#include "logical/DatabaseSession/ZoneEventSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

void ReadRow(const Sqlite3DO::CSQLite3Recordset& rs, ZoneEventInfo& info)
{
    info.ID = rs.GetInt(0);
    info.ZoneID = rs.GetInt(1);
    info.EventType = rs.GetInt(2);
    info.TriggerAlarmSound = rs.GetInt(3) != 0;
    info.TriggerSendEmail = rs.GetInt(4) != 0;
    info.TriggerEMap = rs.GetInt(5) != 0;
    info.TriggerVideo = rs.GetInt(6) != 0;
    info.TriggerTVWall = rs.GetInt(7) != 0;
    info.AlarmSoundID = rs.GetInt(8);
}

} // namespace

void ZoneEventSession::Query(int iZoneID, std::vector<ZoneEventInfo>& vecOut)
{
    SessionRows::QueryList("SELECT * FROM ZoneEvent WHERE ZoneID = ? ORDER BY EventType ASC",
                           {SqlValue::Int(iZoneID)}, vecOut, ReadRow);
}

void ZoneEventSession::QueryAll(std::map<int, std::vector<ZoneEventInfo>>& mapOut)
{
    SessionRows::QueryGrouped("SELECT * FROM ZoneEvent ORDER BY ZoneID, EventType, ID", 1, mapOut, ReadRow);
}

int ZoneEventSession::GetMaxID()
{
    return CDatabaseConnection::QueryFirstInt("SELECT MAX(ID) FROM ZoneEvent", 0);
}

bool ZoneEventSession::Insert(const std::vector<ZoneEventInfo>& vecInfo)
{
    for (const ZoneEventInfo& info : vecInfo)
    {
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
    return CDatabaseConnection::ExecuteSql(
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

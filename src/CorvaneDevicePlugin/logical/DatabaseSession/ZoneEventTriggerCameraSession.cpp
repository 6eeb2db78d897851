/*
 * Stores camera lists as text and finds them by ZoneEvent ID. CameraIDsText converts in both
 * directions, in ReadRow and in the two writers, so callers deal only with a vector of IDs. The
 * table has no zone or panel column to match, so the wider deletes reach their rows through
 * subqueries on ZoneEvent and Zone.
 */
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"

#include "logical/DatabaseSession/CameraIDsText.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

void ReadRow(const Sqlite3DO::CSQLite3Row& row, ZoneEventTriggerCameraInfo& info)
{
    info.ZoneEventID = row.GetInt(0);
    info.CameraIDs = CameraIDsText::Read(row.GetString(1));
}

} // namespace

EQueryResult ZoneEventTriggerCameraSession::Query(int iZoneEventID, ZoneEventTriggerCameraInfo& info)
{
    // QueryFirst stops after one row, so if an event had several, only one would be read.
    return SessionRows::QueryFirst("SELECT * FROM ZoneEventTriggerCamera WHERE ZoneEventID = ?",
                                   {SqlValue::Int(iZoneEventID)}, info, ReadRow);
}

bool ZoneEventTriggerCameraSession::QueryAll(std::map<int, ZoneEventTriggerCameraInfo>& mapOut)
{
    // Column 0 is the key, ZoneEventID; should two rows share it, the first one read wins and the
    // other is skipped.
    return SessionRows::QueryKeyed("SELECT * FROM ZoneEventTriggerCamera ORDER BY ZoneEventID", 0, mapOut,
                                   ReadRow);
}

bool ZoneEventTriggerCameraSession::Insert(const ZoneEventTriggerCameraInfo& info)
{
    return CDatabaseConnection::ExecuteSql(
        "INSERT INTO ZoneEventTriggerCamera (ZoneEventID, CameraIDs) VALUES (?, ?)",
        {SqlValue::Int(info.ZoneEventID), SqlValue::Text(CameraIDsText::Write(info.CameraIDs))});
}

bool ZoneEventTriggerCameraSession::Update(const ZoneEventTriggerCameraInfo& info)
{
    return CDatabaseConnection::ChangeRow(
        "UPDATE ZoneEventTriggerCamera SET CameraIDs = ? WHERE ZoneEventID = ?",
        {SqlValue::Text(CameraIDsText::Write(info.CameraIDs)), SqlValue::Int(info.ZoneEventID)});
}

bool ZoneEventTriggerCameraSession::DeleteByEvent(int iZoneEventID)
{
    return CDatabaseConnection::ChangeRow("DELETE FROM ZoneEventTriggerCamera WHERE ZoneEventID = ?",
                                          {SqlValue::Int(iZoneEventID)});
}

bool ZoneEventTriggerCameraSession::DeleteByZone(int iZoneID)
{
    // Once the ZoneEvent rows are gone the subquery is empty, nothing is deleted and the call
    // still answers true, leaving the camera rows behind.
    return CDatabaseConnection::ExecuteSql(
        "DELETE FROM ZoneEventTriggerCamera WHERE ZoneEventID IN (SELECT ID FROM ZoneEvent WHERE ZoneID = ?)",
        {SqlValue::Int(iZoneID)});
}

bool ZoneEventTriggerCameraSession::DeleteByZoneAbove(int iZoneID)
{
    return CDatabaseConnection::ExecuteSql(
        "DELETE FROM ZoneEventTriggerCamera WHERE ZoneEventID IN (SELECT ID FROM ZoneEvent WHERE ZoneID > ?)",
        {SqlValue::Int(iZoneID)});
}

bool ZoneEventTriggerCameraSession::DeleteByDevice(int iDeviceID)
{
    // Two steps lead from the panel to its rows: Zone gives the zone IDs and ZoneEvent the event
    // IDs, so both tables must still hold them.
    return CDatabaseConnection::ExecuteSql(
        "DELETE FROM ZoneEventTriggerCamera WHERE ZoneEventID IN (SELECT ID FROM ZoneEvent WHERE ZoneID IN "
        "(SELECT ID FROM Zone WHERE DeviceID = ?))",
        {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

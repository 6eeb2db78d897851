/*
 * Stores the camera linked to a DeviceEvent row, keyed by that row's ID. Reads go through
 * SessionRows with ReadRow() as the shared mapping. Writes for a single event use the connection
 * directly, and DeleteByDevice() reaches a panel's rows through a subquery on DeviceEvent, as this
 * table holds no panel ID.
 */
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

void ReadRow(const Sqlite3DO::CSQLite3Row& row, DeviceEventTriggerCameraInfo& info)
{
    info.DeviceEventID = row.GetInt(0);
    info.CameraID = row.GetInt(1);
}

} // namespace

EQueryResult DeviceEventTriggerCameraSession::Query(int iDeviceEventID, DeviceEventTriggerCameraInfo& info)
{
    return SessionRows::QueryFirst("SELECT * FROM DeviceEventTriggerCamera WHERE DeviceEventID = ?",
                                   {SqlValue::Int(iDeviceEventID)}, info, ReadRow);
}

bool DeviceEventTriggerCameraSession::QueryAll(std::map<int, DeviceEventTriggerCameraInfo>& mapOut)
{
    // Column 0, DeviceEventID, is the map key, matching the position ReadRow() uses.
    return SessionRows::QueryKeyed("SELECT * FROM DeviceEventTriggerCamera ORDER BY DeviceEventID", 0, mapOut,
                                   ReadRow);
}

bool DeviceEventTriggerCameraSession::Insert(const DeviceEventTriggerCameraInfo& info)
{
    return CDatabaseConnection::ExecuteSql(
        "INSERT INTO DeviceEventTriggerCamera (DeviceEventID, CameraID) VALUES (?, ?)",
        {SqlValue::Int(info.DeviceEventID), SqlValue::Int(info.CameraID)});
}

bool DeviceEventTriggerCameraSession::Update(const DeviceEventTriggerCameraInfo& info)
{
    return CDatabaseConnection::ChangeRow(
        "UPDATE DeviceEventTriggerCamera SET CameraID = ? WHERE DeviceEventID = ?",
        {SqlValue::Int(info.CameraID), SqlValue::Int(info.DeviceEventID)});
}

bool DeviceEventTriggerCameraSession::DeleteByEvent(int iDeviceEventID)
{
    // ChangeRow makes a missing row a failure here, whereas DeleteByDevice() accepts having
    // nothing to delete.
    return CDatabaseConnection::ChangeRow("DELETE FROM DeviceEventTriggerCamera WHERE DeviceEventID = ?",
                                          {SqlValue::Int(iDeviceEventID)});
}

bool DeviceEventTriggerCameraSession::DeleteByDevice(int iDeviceID)
{
    // The subquery needs the panel's DeviceEvent rows to be still there. Once they are deleted it
    // yields no IDs, and the statement succeeds while the camera rows stay behind.
    return CDatabaseConnection::ExecuteSql("DELETE FROM DeviceEventTriggerCamera WHERE DeviceEventID IN "
                                           "(SELECT ID FROM DeviceEvent WHERE DeviceID = ?)",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

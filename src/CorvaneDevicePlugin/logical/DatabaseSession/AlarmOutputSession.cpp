/*
 * Turns AlarmOutput rows into records and back through the shared database connection. Both list
 * queries pass ReadRow to the SessionRows helpers, while writers bind their values as statement
 * parameters. Names go through the fixed 64-byte field in both directions, so reading and writing
 * apply the same cut.
 */
#include "logical/DatabaseSession/AlarmOutputSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

void ReadRow(const Sqlite3DO::CSQLite3Row& row, AlarmOutputInfo& info)
{
    // Columns are taken by position while the queries use SELECT *, so the table's column order
    // must stay ID, DeviceID, Name, No.
    info.ID = row.GetInt(0);
    info.DeviceID = row.GetInt(1);
    CopyToField(info.Name, row.GetString(2));
    info.No = row.GetInt(3);
}

} // namespace

bool AlarmOutputSession::Query(int iDeviceID, std::vector<AlarmOutputInfo>& vecOut)
{
    return SessionRows::QueryList("SELECT * FROM AlarmOutput WHERE DeviceID = ? ORDER BY ID",
                                  {SqlValue::Int(iDeviceID)}, vecOut, ReadRow);
}

bool AlarmOutputSession::QueryAll(std::map<int, std::vector<AlarmOutputInfo>>& mapOut)
{
    // The 1 is the position of DeviceID, the grouping key, matching ReadRow.
    return SessionRows::QueryGrouped("SELECT * FROM AlarmOutput ORDER BY DeviceID, ID", 1, mapOut, ReadRow);
}

bool AlarmOutputSession::GetMaxID(int& iMaxID)
{
    return SessionRows::QueryMaxID("SELECT MAX(ID) FROM AlarmOutput", iMaxID);
}

bool AlarmOutputSession::Insert(const AlarmOutputInfo& info)
{
    return CDatabaseConnection::ExecuteSql(
        "INSERT INTO AlarmOutput (ID, DeviceID, Name, No) VALUES (?, ?, ?, ?)",
        {SqlValue::Int(info.ID), SqlValue::Int(info.DeviceID), SqlValue::Text(FieldToString(info.Name)),
         SqlValue::Int(info.No)});
}

bool AlarmOutputSession::Update(const std::string& strName, int iNo, int iID)
{
    // The scratch record cuts the name to the field's size, so an updated name is stored just as
    // Insert would store it.
    AlarmOutputInfo cut;
    CopyToField(cut.Name, strName);
    return CDatabaseConnection::ChangeRow(
        "UPDATE AlarmOutput SET Name = ?, No = ? WHERE ID = ?",
        {SqlValue::Text(FieldToString(cut.Name)), SqlValue::Int(iNo), SqlValue::Int(iID)});
}

bool AlarmOutputSession::DeleteByID(int iID)
{
    return CDatabaseConnection::ChangeRow("DELETE FROM AlarmOutput WHERE ID = ?", {SqlValue::Int(iID)});
}

bool AlarmOutputSession::DeleteByDevice(int iDeviceID)
{
    // ExecuteSql, unlike ChangeRow, also succeeds when no row matched.
    return CDatabaseConnection::ExecuteSql("DELETE FROM AlarmOutput WHERE DeviceID = ?",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

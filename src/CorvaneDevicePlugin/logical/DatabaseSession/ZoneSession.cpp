/*
 * Reads and writes Zone rows, with ReadRow supplying the column mapping for both the per-panel
 * list and the bulk read. Names pass through the fixed Name field in both directions, so stored
 * text and read text are cut alike. The deletes name only the Zone table; linkage and camera rows
 * that are found through it have to be removed earlier.
 */
#include "logical/DatabaseSession/ZoneSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

// Positions must match the table's columns, as the queries select *.
void ReadRow(const Sqlite3DO::CSQLite3Row& row, ZoneInfo& info)
{
    info.ID = row.GetInt(0);
    info.DeviceID = row.GetInt(1);
    CopyToField(info.Name, row.GetString(2));
    info.No = row.GetInt(3);
}

} // namespace

bool ZoneSession::Query(int iDeviceID, std::vector<ZoneInfo>& vecOut)
{
    return SessionRows::QueryList("SELECT * FROM Zone WHERE DeviceID = ? ORDER BY ID",
                                  {SqlValue::Int(iDeviceID)}, vecOut, ReadRow);
}

bool ZoneSession::QueryAll(std::map<int, std::vector<ZoneInfo>>& mapOut)
{
    return SessionRows::QueryGrouped("SELECT * FROM Zone ORDER BY DeviceID, ID", 1, mapOut, ReadRow);
}

bool ZoneSession::GetMaxID(int& iMaxID)
{
    return SessionRows::QueryMaxID("SELECT MAX(ID) FROM Zone", iMaxID);
}

bool ZoneSession::Insert(const ZoneInfo& info)
{
    return CDatabaseConnection::ExecuteSql("INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (?, ?, ?, ?)",
                                           {SqlValue::Int(info.ID), SqlValue::Int(info.DeviceID),
                                            SqlValue::Text(FieldToString(info.Name)),
                                            SqlValue::Int(info.No)});
}

bool ZoneSession::Update(const std::string& strName, int iNo, int iID)
{
    ZoneInfo cut;
    // 62 ASCII letters and a two-byte character make 64 bytes; the byte at index 63 continues that
    // character, so the cut moves back and 62 bytes are stored.
    CopyToField(cut.Name, strName);
    return CDatabaseConnection::ChangeRow(
        "UPDATE Zone SET Name = ?, No = ? WHERE ID = ?",
        {SqlValue::Text(FieldToString(cut.Name)), SqlValue::Int(iNo), SqlValue::Int(iID)});
}

bool ZoneSession::DeleteByID(int iID)
{
    return CDatabaseConnection::ChangeRow("DELETE FROM Zone WHERE ID = ?", {SqlValue::Int(iID)});
}

bool ZoneSession::DeleteByDevice(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM Zone WHERE DeviceID = ?", {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

/*
 * Turns SubSystem rows into records and records into parameterised statements. Reads pass ReadRow
 * to the SessionRows templates, which call it for the rows they step through; writes bind their
 * values through SqlValue and go to CDatabaseConnection. Single-row changes use ChangeRow, so a
 * missing row counts as failure, while the insert and the per-panel delete use ExecuteSql.
 */
#include "logical/DatabaseSession/SubSystemSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

// The queries select *, so the indexes follow the table's own column order; a column added before
// the last one would shift them.
void ReadRow(const Sqlite3DO::CSQLite3Row& row, SubSystemInfo& info)
{
    info.ID = row.GetInt(0);
    info.DeviceID = row.GetInt(1);
    CopyToField(info.Name, row.GetString(2));
    info.No = row.GetInt(3);
    info.Visible = row.GetInt(4) != 0;
}

} // namespace

bool SubSystemSession::Query(int iDeviceID, std::vector<SubSystemInfo>& vecOut)
{
    return SessionRows::QueryList("SELECT * FROM SubSystem WHERE DeviceID = ? ORDER BY ID",
                                  {SqlValue::Int(iDeviceID)}, vecOut, ReadRow);
}

bool SubSystemSession::QueryAll(std::map<int, std::vector<SubSystemInfo>>& mapOut)
{
    // Column 1 is DeviceID, the key of the map; sorting by it first keeps a panel's rows together.
    return SessionRows::QueryGrouped("SELECT * FROM SubSystem ORDER BY DeviceID, ID", 1, mapOut, ReadRow);
}

bool SubSystemSession::GetMaxID(int& iMaxID)
{
    return SessionRows::QueryMaxID("SELECT MAX(ID) FROM SubSystem", iMaxID);
}

bool SubSystemSession::Insert(const SubSystemInfo& info)
{
    return CDatabaseConnection::ExecuteSql(
        "INSERT INTO SubSystem (ID, DeviceID, Name, No, Visible) VALUES (?, ?, ?, ?, ?)",
        {SqlValue::Int(info.ID), SqlValue::Int(info.DeviceID), SqlValue::Text(FieldToString(info.Name)),
         SqlValue::Int(info.No), SqlValue::Flag(info.Visible)});
}

bool SubSystemSession::Update(const std::string& strName, int iNo, bool bVisible, int iID)
{
    SubSystemInfo cut;
    // A trip through a Name field cuts the text as a read would: 70 ASCII letters are stored as
    // 63.
    CopyToField(cut.Name, strName);
    return CDatabaseConnection::ChangeRow("UPDATE SubSystem SET Name = ?, No = ?, Visible = ? WHERE ID = ?",
                                          {SqlValue::Text(FieldToString(cut.Name)), SqlValue::Int(iNo),
                                           SqlValue::Flag(bVisible), SqlValue::Int(iID)});
}

bool SubSystemSession::DeleteByID(int iID)
{
    return CDatabaseConnection::ChangeRow("DELETE FROM SubSystem WHERE ID = ?", {SqlValue::Int(iID)});
}

bool SubSystemSession::DeleteByDevice(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM SubSystem WHERE DeviceID = ?",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

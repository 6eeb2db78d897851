#include "logical/DatabaseSession/ZoneSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

void ReadRow(const Sqlite3DO::CSQLite3Recordset& rs, ZoneInfo& info)
{
    info.ID = rs.GetInt(0);
    info.DeviceID = rs.GetInt(1);
    CopyToField(info.Name, rs.GetString(2));
    info.No = rs.GetInt(3);
}

} // namespace

void ZoneSession::Query(int iDeviceID, std::vector<ZoneInfo>& vecOut)
{
    SessionRows::QueryList("SELECT * FROM Zone WHERE DeviceID = ? ORDER BY ID", {SqlValue::Int(iDeviceID)},
                           vecOut, ReadRow);
}

void ZoneSession::QueryAll(std::map<int, std::vector<ZoneInfo>>& mapOut)
{
    SessionRows::QueryGrouped("SELECT * FROM Zone ORDER BY DeviceID, ID", 1, mapOut, ReadRow);
}

int ZoneSession::GetMaxID()
{
    return CDatabaseConnection::QueryFirstInt("SELECT MAX(ID) FROM Zone", 0);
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
    CopyToField(cut.Name, strName);
    return CDatabaseConnection::ExecuteSql(
        "UPDATE Zone SET Name = ?, No = ? WHERE ID = ?",
        {SqlValue::Text(FieldToString(cut.Name)), SqlValue::Int(iNo), SqlValue::Int(iID)});
}

bool ZoneSession::DeleteByID(int iID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM Zone WHERE ID = ?", {SqlValue::Int(iID)});
}

bool ZoneSession::DeleteByDevice(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM Zone WHERE DeviceID = ?", {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

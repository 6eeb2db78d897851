/*
 * Reads and writes one flag per panel, stored as an integer beside the panel's ID. Query() and
 * QueryAll() share ReadAutoGuard(), so a single read and the bulk read interpret the column alike.
 * Insert() and Update() are separate steps: the caller picks one from the result of Query().
 */
#include "logical/DatabaseSession/DeviceGuardSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

namespace
{

// Takes the flag from position 1 of SELECT *, after DeviceID at 0; any nonzero value counts as on.
void ReadAutoGuard(const Sqlite3DO::CSQLite3Row& row, bool& bAutoGuard)
{
    bAutoGuard = row.GetInt(1) != 0;
}

} // namespace

EQueryResult DeviceGuardSession::Query(int iDeviceID, bool& bAutoGuard)
{
    return SessionRows::QueryFirst("SELECT * FROM DeviceGuard WHERE DeviceID = ?", {SqlValue::Int(iDeviceID)},
                                   bAutoGuard, ReadAutoGuard);
}

bool DeviceGuardSession::QueryAll(std::map<int, bool>& mapOut)
{
    return SessionRows::QueryKeyed("SELECT * FROM DeviceGuard ORDER BY DeviceID", 0, mapOut, ReadAutoGuard);
}

bool DeviceGuardSession::Insert(bool bAutoGuard, int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("INSERT INTO DeviceGuard (DeviceID, AutoGuard) VALUES (?, ?)",
                                           {SqlValue::Int(iDeviceID), SqlValue::Flag(bAutoGuard)});
}

bool DeviceGuardSession::Update(bool bAutoGuard, int iDeviceID)
{
    // The placeholders follow the statement, flag first and ID second, the reverse of Insert()'s
    // binding order.
    return CDatabaseConnection::ChangeRow("UPDATE DeviceGuard SET AutoGuard = ? WHERE DeviceID = ?",
                                          {SqlValue::Flag(bAutoGuard), SqlValue::Int(iDeviceID)});
}

bool DeviceGuardSession::Delete(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM DeviceGuard WHERE DeviceID = ?",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

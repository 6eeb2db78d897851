#include "logical/DatabaseSession/DeviceGuardSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

bool DeviceGuardSession::Query(int iDeviceID, bool& bAutoGuard)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql("SELECT * FROM DeviceGuard WHERE DeviceID = ?",
                                       {SqlValue::Int(iDeviceID)}, rs) ||
        rs.IsEOF())
        return false;
    bAutoGuard = rs.GetInt(1) != 0;
    return true;
}

void DeviceGuardSession::QueryAll(std::map<int, bool>& mapOut)
{
    SessionRows::QueryKeyed("SELECT * FROM DeviceGuard ORDER BY DeviceID", 0, mapOut,
                            [](const Sqlite3DO::CSQLite3Recordset& rs, bool& bAutoGuard)
                            { bAutoGuard = rs.GetInt(1) != 0; });
}

bool DeviceGuardSession::Insert(bool bAutoGuard, int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("INSERT INTO DeviceGuard (DeviceID, AutoGuard) VALUES (?, ?)",
                                           {SqlValue::Int(iDeviceID), SqlValue::Flag(bAutoGuard)});
}

bool DeviceGuardSession::Update(bool bAutoGuard, int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("UPDATE DeviceGuard SET AutoGuard = ? WHERE DeviceID = ?",
                                           {SqlValue::Flag(bAutoGuard), SqlValue::Int(iDeviceID)});
}

bool DeviceGuardSession::Delete(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM DeviceGuard WHERE DeviceID = ?",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

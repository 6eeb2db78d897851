/*
 * Keeps one row per panel with the last event number and the panel ID it was counted for. Query()
 * reads through SessionRows into a temporary and hands the values out on success; Store() and
 * DeleteByDevice() run a single statement on the shared connection.
 */
#include "logical/DatabaseSession/DeviceEventNumberSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"

#include <utility>

namespace CorvaneDevicePlugin
{

EQueryResult DeviceEventNumberSession::Query(int iDeviceID, std::string& strLoginAddress, int64_t& iNumber)
{
    // Read into a pair of its own, so that a failed read leaves the outputs as they were.
    std::pair<std::string, int64_t> row;
    const EQueryResult eResult = SessionRows::QueryFirst(
        "SELECT LoginAddress, EventNumber FROM DeviceEventNumber WHERE DeviceID = ?",
        {SqlValue::Int(iDeviceID)}, row,
        [](const Sqlite3DO::CSQLite3Row& sqlRow, std::pair<std::string, int64_t>& read)
        {
            read.first = sqlRow.GetString(0);
            read.second = sqlRow.GetInt64(1);
        });
    if (eResult == EQueryResult::kFound)
    {
        // A row was read, so both outputs change together; kNotFound and kFailed skip this and
        // still reach the caller as distinct results.
        strLoginAddress = std::move(row.first);
        iNumber = row.second;
    }
    return eResult;
}

bool DeviceEventNumberSession::Store(int iDeviceID, const std::string& strLoginAddress, int64_t iNumber)
{
    // SQLite replaces a row where a unique key conflicts, so overwriting the panel's earlier
    // number depends on DeviceID being such a key.
    return CDatabaseConnection::ExecuteSql(
        "INSERT OR REPLACE INTO DeviceEventNumber (DeviceID, LoginAddress, EventNumber) VALUES (?, ?, ?)",
        {SqlValue::Int(iDeviceID), SqlValue::Text(strLoginAddress), SqlValue::Int(iNumber)});
}

bool DeviceEventNumberSession::DeleteByDevice(int iDeviceID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM DeviceEventNumber WHERE DeviceID = ?",
                                           {SqlValue::Int(iDeviceID)});
}

} // namespace CorvaneDevicePlugin

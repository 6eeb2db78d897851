#pragma once
// How the sessions turn a query's rows into records: one list in row order, or lists grouped by
// an owner's ID for the bulk reads of the loading path. The bulk queries order their rows by that
// ID, so consecutive rows of one owner share one map lookup and new owners are added at the end of
// the map without a search.
//
// Thread rules: works on the caller's recordset and containers only.

#include "logical/DatabaseSession/DatabaseConnection.h"

#include <map>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{
namespace SessionRows
{

// Runs the query and appends one record per row, read by readRow(rs, record) straight into its
// place (records are default-constructed first, so nothing is copied per row).
template <class TInfo, class FRead>
void QueryList(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params, std::vector<TInfo>& vecOut,
               FRead readRow)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql(strSql, params, rs))
        return;
    for (; !rs.IsEOF(); rs.Next())
        readRow(rs, vecOut.emplace_back());
}

// Runs the query and appends each row's record to the list of the owner whose ID is in column
// iOwnerColumn.
template <class TInfo, class FRead>
void QueryGrouped(const std::string& strSql, int iOwnerColumn, std::map<int, std::vector<TInfo>>& mapOut,
                  FRead readRow)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql(strSql, rs))
        return;
    auto itOwner = mapOut.end();
    for (; !rs.IsEOF(); rs.Next())
    {
        const int iOwner = rs.GetInt(iOwnerColumn);
        if (itOwner == mapOut.end() || itOwner->first != iOwner)
            itOwner = mapOut.try_emplace(mapOut.end(), iOwner);
        readRow(rs, itOwner->second.emplace_back());
    }
}

// Runs the query and keeps the first row's record of each key in column iKeyColumn, as the
// per-key queries do.
template <class TInfo, class FRead>
void QueryKeyed(const std::string& strSql, int iKeyColumn, std::map<int, TInfo>& mapOut, FRead readRow)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql(strSql, rs))
        return;
    for (; !rs.IsEOF(); rs.Next())
    {
        // One lookup: a key met before keeps its record and this row is not read.
        const auto [itKey, bNew] = mapOut.try_emplace(rs.GetInt(iKeyColumn));
        if (bNew)
            readRow(rs, itKey->second);
    }
}

} // namespace SessionRows
} // namespace CorvaneDevicePlugin

#pragma once
// How the sessions turn a query's rows into records: one list in row order, lists grouped by an
// owner's ID for the bulk reads of the loading path, the first row of each key, or one row. Each record is
// read straight from the row SQLite is stepping, so a result is never held twice (the loading
// path reads tables of a hundred thousand rows and more).
//
// The grouped reads' queries order their rows by the owner's ID, so consecutive rows of one owner
// share one map lookup and new owners are added at the end of the map without a search.
//
// A read that fails answers false and leaves the caller's container as it was: rows read before
// the failure are dropped, so that part of a table is never taken for all of it.
//
// Thread rules: works on the caller's containers only.

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/QueryResult.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace CorvaneDevicePlugin
{
namespace SessionRows
{

// Appends one record per row, read by readRow(row, record) straight into its place.
template <class TInfo, class FRead>
bool QueryList(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params, std::vector<TInfo>& vecOut,
               FRead readRow)
{
    const size_t nBefore = vecOut.size();
    const bool bDone = CDatabaseConnection::QueryRows(strSql, params,
                                                      [&](const Sqlite3DO::CSQLite3Row& row)
                                                      {
                                                          readRow(row, vecOut.emplace_back());
                                                          return true;
                                                      });
    if (!bDone)
        vecOut.erase(vecOut.begin() + static_cast<std::ptrdiff_t>(nBefore), vecOut.end());
    return bDone;
}

// Appends each row's record to the list of the owner whose ID is in column iOwnerColumn.
template <class TInfo, class FRead>
bool QueryGrouped(const std::string& strSql, int iOwnerColumn, std::map<int, std::vector<TInfo>>& mapOut,
                  FRead readRow)
{
    // Read into a map of its own, so that a failure leaves mapOut untouched; the loading path
    // passes an empty map, which then simply takes the result.
    std::map<int, std::vector<TInfo>> mapRead;
    auto itOwner = mapRead.end();
    const bool bDone =
        CDatabaseConnection::QueryRows(strSql, {},
                                       [&](const Sqlite3DO::CSQLite3Row& row)
                                       {
                                           const int iOwner = row.GetInt(iOwnerColumn);
                                           if (itOwner == mapRead.end() || itOwner->first != iOwner)
                                               itOwner = mapRead.try_emplace(mapRead.end(), iOwner);
                                           readRow(row, itOwner->second.emplace_back());
                                           return true;
                                       });
    if (!bDone)
        return false;
    if (mapOut.empty())
    {
        mapOut.swap(mapRead);
        return true;
    }
    for (auto& [iOwner, vecRead] : mapRead)
    {
        std::vector<TInfo>& vecOwner = mapOut[iOwner];
        vecOwner.insert(vecOwner.end(), std::make_move_iterator(vecRead.begin()),
                        std::make_move_iterator(vecRead.end()));
    }
    return true;
}

// Keeps the first row's record of each key in column iKeyColumn, as the per-key queries do; a key
// that mapOut holds already keeps its record.
template <class TInfo, class FRead>
bool QueryKeyed(const std::string& strSql, int iKeyColumn, std::map<int, TInfo>& mapOut, FRead readRow)
{
    std::map<int, TInfo> mapRead;
    const bool bDone = CDatabaseConnection::QueryRows(strSql, {},
                                                      [&](const Sqlite3DO::CSQLite3Row& row)
                                                      {
                                                          // One lookup: a key met before keeps its
                                                          // record and this row is not read.
                                                          const auto [itKey, bNew] =
                                                              mapRead.try_emplace(row.GetInt(iKeyColumn));
                                                          if (bNew)
                                                              readRow(row, itKey->second);
                                                          return true;
                                                      });
    if (!bDone)
        return false;
    if (mapOut.empty())
        mapOut.swap(mapRead);
    else
        for (auto& [iKey, info] : mapRead)
            mapOut.try_emplace(iKey, std::move(info));
    return true;
}

// Reads the first row into record with readRow(row, record): kFound when there was one, kNotFound
// when there was none, kFailed when the query failed (the record is untouched then, as without a
// row).
template <class TInfo, class FRead>
EQueryResult QueryFirst(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params, TInfo& record,
                        FRead readRow)
{
    bool bFound = false;
    const bool bDone = CDatabaseConnection::QueryRows(strSql, params,
                                                      [&](const Sqlite3DO::CSQLite3Row& row)
                                                      {
                                                          readRow(row, record);
                                                          bFound = true;
                                                          return false;
                                                      });
    if (!bDone)
        return EQueryResult::kFailed;
    return bFound ? EQueryResult::kFound : EQueryResult::kNotFound;
}

// MAX(ID) of a table into iMaxID (0 when the table is empty); false, iMaxID untouched, when the
// query failed.
inline bool QueryMaxID(const std::string& strSql, int& iMaxID)
{
    int iMax = 0;
    if (!CDatabaseConnection::QueryFirstInt(strSql, iMax))
        return false;
    iMaxID = iMax;
    return true;
}

} // namespace SessionRows
} // namespace CorvaneDevicePlugin

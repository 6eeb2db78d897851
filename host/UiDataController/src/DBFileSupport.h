#pragma once
// Steps shared by the database check and the import: looking at paths, reading a table's columns,
// and finding the credentials a file holds.
//
// Thread rules: plain functions; each call uses its own connection.

#include <UiDataController/DBTemplate.h>

#include <Sqlite3DO/SQLite3Conn.h>

#include <string>
#include <vector>

namespace UiDataController
{
namespace detail
{

bool PathExists(const std::string& strPath);
// True when both paths name the same existing file.
bool IsSameFile(const std::string& strPathA, const std::string& strPathB);

// The column names of strTable in column order; empty when the table does not exist.
std::vector<std::string> ReadColumnNames(Sqlite3DO::CSQLite3Conn& conn, const std::string& strTable);

// An identifier between double quotes, for table and column names that come from a file.
std::string QuoteIdentifier(const std::string& strName);

// SQL identifiers compare without regard to ASCII letter case.
bool SameIdentifier(const std::string& strA, const std::string& strB);

// True when a credential column of the template holds a value (text that is not empty) in the
// file open on conn. Throws CSQlite3Error.
bool HoldsCredentials(Sqlite3DO::CSQLite3Conn& conn, const CDBTemplate& db);

} // namespace detail
} // namespace UiDataController

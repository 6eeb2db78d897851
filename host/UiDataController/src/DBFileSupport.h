#pragma once
// Steps shared by the database check and the import: making a database file from its template
// without ever exposing a half-made file, and reading a table's columns.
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

enum class ECreateResult
{
    Created,  // the file was made from the template
    Existing, // someone else made the file meanwhile; it was left alone
    Failed,   // strError says why; nothing is left behind
};

// Builds the file in a temporary file of the same folder and renames it into place, so that a
// crash or a full disk never leaves a file that looks like a database but lacks tables. The
// rename does not replace a file that appeared meanwhile.
ECreateResult CreateFromTemplate(const CDBTemplate& db, const std::string& strPath, std::string& strError);

bool PathExists(const std::string& strPath);
// True when both paths name the same existing file.
bool IsSameFile(const std::string& strPathA, const std::string& strPathB);

// The column names of strTable in column order; empty when the table does not exist.
std::vector<std::string> ReadColumnNames(Sqlite3DO::CSQLite3Conn& conn, const std::string& strTable);

// An identifier between double quotes, for table and column names that come from a file.
std::string QuoteIdentifier(const std::string& strName);

// SQL identifiers compare without regard to ASCII letter case.
bool SameIdentifier(const std::string& strA, const std::string& strB);

} // namespace detail
} // namespace UiDataController

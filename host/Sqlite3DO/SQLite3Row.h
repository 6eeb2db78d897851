#pragma once
// CSQLite3Row is the row a query stands on while CSQLite3Conn::Query steps it: the callback reads
// the values straight out of SQLite, so a large result is never held a second time in memory.
//
//   conn.Query("SELECT ID, Name FROM Zone WHERE DeviceID = ?", {int64_t(3)},
//              [&](const CSQLite3Row& row) { use(row.GetInt(0), row.GetString(1)); return true; });
//
// Reads convert exactly as CSQLite3Recordset's do: a NULL, a column out of range gives 0 or "",
// never an exception. Column names are those of the statement as it runs now, so a statement that
// SQLite compiled again after a schema change reports its new columns.
//
// Thread rules: valid only inside the callback it is handed to, on that thread; never keep it.

#include <Sqlite3DO/Sqlite3DOExport.h>

#include <cstdint>
#include <string>

struct sqlite3_stmt;

namespace Sqlite3DO
{

class SQLITE3DO_EXPORT CSQLite3Row
{
public:
    CSQLite3Row(const CSQLite3Row&) = delete;
    CSQLite3Row& operator=(const CSQLite3Row&) = delete;

    // The value of a column converted as SQLite converts it (a text is read up to its first
    // non-digit); 0 for NULL or a column out of range. GetInt keeps the low 32 bits.
    int GetInt(int iColumn) const;
    int64_t GetInt64(int iColumn) const;
    // Text of the column; numbers in decimal; "" for NULL or a column out of range.
    std::string GetString(int iColumn) const;
    // True for NULL and for a column that does not exist.
    bool IsNull(int iColumn) const;

    int GetColumnCount() const { return m_iColumns; }
    // "" for a column out of range.
    std::string GetColumnName(int iColumn) const;

private:
    friend class CSQLite3Conn;
    explicit CSQLite3Row(sqlite3_stmt* pStmt);
    // SQLite's type code of the column, or 0 for a column out of range.
    int TypeOf(int iColumn) const;

    sqlite3_stmt* m_pStmt;
    int m_iColumns;
};

} // namespace Sqlite3DO

#pragma once
// CSQLite3Recordset holds the result rows of one query, copied out of SQLite when the query ran,
// so that the connection's statement is free again at once and the rows can be read at leisure.
// After a query it stands on the first row, or at its end when there is none; Next() walks on.
// The copy costs memory in proportion to the result: a caller that turns many rows into records
// of its own reads them with CSQLite3Conn::Query instead, while the statement steps.
//
//   CSQLite3Recordset rs;
//   conn.Execute("SELECT ID, Name FROM Zone WHERE DeviceID = ?", {int64_t(3)}, rs);
//   while (!rs.IsEOF()) { use(rs.GetInt(0), rs.GetString(1)); rs.Next(); }
//
// Reads are forgiving on purpose: a NULL, a column out of range or a read past the last row gives
// 0 or "" (MAX(ID) of an empty table reads 0), never an exception.
//
// Thread rules: not shared; one thread fills and reads a recordset.

#include <Sqlite3DO/SQLite3Value.h>
#include <Sqlite3DO/Sqlite3DOExport.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sqlite3DO
{

class CSQLite3Conn;

class SQLITE3DO_EXPORT CSQLite3Recordset
{
public:
    CSQLite3Recordset();
    ~CSQLite3Recordset();
    CSQLite3Recordset(CSQLite3Recordset&&) noexcept;
    CSQLite3Recordset& operator=(CSQLite3Recordset&&) noexcept;
    CSQLite3Recordset(const CSQLite3Recordset&) = delete;
    CSQLite3Recordset& operator=(const CSQLite3Recordset&) = delete;

    // The value of a column of the current row converted as SQLite converts it (a text is read
    // up to its first non-digit); 0 for NULL, a column out of range or no current row. GetInt
    // keeps the low 32 bits of a wider value.
    int GetInt(int iColumn) const;
    int64_t GetInt64(int iColumn) const;
    // Text of the column; numbers in decimal; "" for NULL or no value.
    std::string GetString(int iColumn) const;
    // True for NULL and for a column that does not exist.
    bool IsNull(int iColumn) const;
    // The stored value as it came out of the database; NULL when there is none.
    const CSQLite3Value& GetValue(int iColumn) const;

    // Moves to the next row; false when that passes the last row.
    bool Next();
    bool IsEOF() const;

    int GetColumnCount() const;
    // "" for a column out of range.
    std::string GetColumnName(int iColumn) const;
    size_t GetRowCount() const;

private:
    friend class CSQLite3Conn;

    // Called by the connection before it appends the rows of a new result.
    void Reset(std::vector<std::string> vecColumnNames);
    // The connection appends GetColumnCount() values to m_vecCells, then closes the row.
    void EndRow() { ++m_iRowCount; }
    const CSQLite3Value* Cell(int iColumn) const;

    std::vector<std::string> m_vecColumnNames;
    // Row-major, GetColumnCount() values per row: one allocation for the whole result.
    std::vector<CSQLite3Value> m_vecCells;
    size_t m_iRowCount = 0;
    size_t m_iCurrent = 0;
};

} // namespace Sqlite3DO

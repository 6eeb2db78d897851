/*
 * Reads the columns of a statement's current row straight from SQLite. The value readers ask
 * TypeOf for the stored type first, then pick the matching SQLite call and convert through the
 * ValueConversion functions. A column outside the range counted at construction reads as null:
 * zero or an empty string.
 */
#include <Sqlite3DO/SQLite3Row.h>

#include "ValueConversion.h"

#include <sqlite3.h>

namespace Sqlite3DO
{

CSQLite3Row::CSQLite3Row(sqlite3_stmt* pStmt) : m_pStmt(pStmt), m_iColumns(sqlite3_column_count(pStmt)) {}

// Zero is none of SQLite's type codes, which run from 1 to 5, so the switches send it to their
// default branch.
int CSQLite3Row::TypeOf(int iColumn) const
{
    if (iColumn < 0 || iColumn >= m_iColumns)
        return 0;
    return sqlite3_column_type(m_pStmt, iColumn);
}

int64_t CSQLite3Row::GetInt64(int iColumn) const
{
    switch (TypeOf(iColumn))
    {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_pStmt, iColumn);
    case SQLITE_FLOAT:
        return ValueConversion::RealToInt64(sqlite3_column_double(m_pStmt, iColumn));
    case SQLITE_TEXT:
    {
        const auto* szText = reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, iColumn));
        return szText ? ValueConversion::TextToInt64(szText) : 0;
    }
    case SQLITE_BLOB:
        // The recordset keeps a blob as its bytes and reads them as text: a terminated copy does
        // the same here.
        return ValueConversion::TextToInt64(GetString(iColumn).c_str());
    default:
        return 0;
    }
}

int CSQLite3Row::GetInt(int iColumn) const
{
    return ValueConversion::LowBits(GetInt64(iColumn));
}

std::string CSQLite3Row::GetString(int iColumn) const
{
    switch (TypeOf(iColumn))
    {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(m_pStmt, iColumn));
    case SQLITE_FLOAT:
        return ValueConversion::RealToText(sqlite3_column_double(m_pStmt, iColumn));
    case SQLITE_TEXT:
    {
        const auto* szText = reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, iColumn));
        // Asked after the text call, so that it counts the bytes of the UTF-8 form just produced.
        // Passing the length keeps embedded zero bytes in the string.
        const int iBytes = sqlite3_column_bytes(m_pStmt, iColumn);
        return szText ? std::string(szText, static_cast<size_t>(iBytes)) : std::string();
    }
    case SQLITE_BLOB:
    {
        const auto* pBytes = static_cast<const char*>(sqlite3_column_blob(m_pStmt, iColumn));
        const int iBytes = sqlite3_column_bytes(m_pStmt, iColumn);
        // SQLite returns a null pointer for a zero-length blob, which therefore reads as an empty
        // string.
        return pBytes ? std::string(pBytes, static_cast<size_t>(iBytes)) : std::string();
    }
    default:
        return std::string();
    }
}

bool CSQLite3Row::IsNull(int iColumn) const
{
    const int iType = TypeOf(iColumn);
    return iType == 0 || iType == SQLITE_NULL;
}

std::string CSQLite3Row::GetColumnName(int iColumn) const
{
    if (iColumn < 0 || iColumn >= m_iColumns)
        return std::string();
    const char* szName = sqlite3_column_name(m_pStmt, iColumn);
    return szName ? szName : "";
}

} // namespace Sqlite3DO

#pragma once
// Builders of the values the sessions bind to their statements' placeholders. The value variant
// cannot be built from an int or a bool directly (both convert to int64_t and to double), so
// every bound number goes through one of these, which also fixes how flags are stored: 0 or 1.
//
// Thread rules: pure functions, callable from any thread.

#include <Sqlite3DO/SQLite3Value.h>

#include <cstdint>
#include <string>

namespace CorvaneDevicePlugin
{
namespace SqlValue
{

inline Sqlite3DO::CSQLite3Value Int(int64_t iValue)
{
    return Sqlite3DO::CSQLite3Value(iValue);
}

inline Sqlite3DO::CSQLite3Value Flag(bool bValue)
{
    return Sqlite3DO::CSQLite3Value(static_cast<int64_t>(bValue ? 1 : 0));
}

inline Sqlite3DO::CSQLite3Value Text(const std::string& strValue)
{
    return Sqlite3DO::CSQLite3Value(strValue);
}

} // namespace SqlValue
} // namespace CorvaneDevicePlugin

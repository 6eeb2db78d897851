#pragma once
// How a stored value reads as a number or as text, shared by the recordset (which reads its copy)
// and the row (which reads SQLite's own value), so that both read a column the same way.
//
// Thread rules: pure functions.

#include <cstdint>
#include <string>

namespace Sqlite3DO
{
namespace ValueConversion
{

// Saturates as SQLite does instead of the undefined behaviour of a plain cast.
int64_t RealToInt64(double dValue);
// Leading blanks are skipped and reading stops at the first character that is not part of the
// number, so "12abc" is 12 and "abc" is 0; out of range saturates.
int64_t TextToInt64(const char* szText);
// SQLite's own rendering of a real, so that it reads as the command-line shell shows it.
std::string RealToText(double dValue);
// The low 32 bits, as GetInt answers.
inline int LowBits(int64_t iValue)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(iValue)));
}

} // namespace ValueConversion
} // namespace Sqlite3DO

#pragma once
// CSQLite3Value is one SQL value as it crosses the library boundary: NULL, a 64-bit integer, a
// real or a text (blobs are carried as their bytes in the text alternative). CSQLite3Params is the
// list of values bound, in order, to the '?' placeholders of one statement.
//
// Thread rules: plain values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Sqlite3DO
{

using CSQLite3Value = std::variant<std::nullptr_t, int64_t, double, std::string>;
using CSQLite3Params = std::vector<CSQLite3Value>;

} // namespace Sqlite3DO

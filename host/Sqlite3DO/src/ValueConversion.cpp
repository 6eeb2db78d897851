/*
 * Converts between numbers and text with a defined result for out-of-range numbers and NaN.
 */
#include "ValueConversion.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Sqlite3DO
{
namespace ValueConversion
{

int64_t RealToInt64(double dValue)
{
    if (std::isnan(dValue))
        return 0;
    if (dValue <= static_cast<double>(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    // The maximum, 2^63 - 1, becomes 2^63 as a double, so >= also catches that value, which the
    // cast below could not hold.
    if (dValue >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(dValue);
}

int64_t TextToInt64(const char* szText)
{
    return std::strtoll(szText, nullptr, 10);
}

std::string RealToText(double dValue)
{
    char szBuffer[64];
    // The ! flag keeps a decimal point: 2.0 reads as "2.0", not "2".
    sqlite3_snprintf(sizeof(szBuffer), szBuffer, "%!.15g", dValue);
    return szBuffer;
}

} // namespace ValueConversion
} // namespace Sqlite3DO

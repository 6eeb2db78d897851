/*
 * Builds a copy of a string with one substring replaced, in a single pass from left to right.
 */
#include <Base/StringUtil.h>

namespace Base
{
namespace StringUtil
{

std::string StringReplace(const std::string& strSource, const std::string& strFrom, const std::string& strTo)
{
    // An empty pattern would be found at iStart each time without moving it on, and the loop would
    // never end.
    if (strFrom.empty())
        return strSource;
    std::string strResult;
    strResult.reserve(strSource.size());
    std::string::size_type iStart = 0;
    for (;;)
    {
        const std::string::size_type iFound = strSource.find(strFrom, iStart);
        if (iFound == std::string::npos)
            break;
        strResult.append(strSource, iStart, iFound - iStart);
        strResult += strTo;
        // Continues behind the match in the source, so inserted text is not searched again: "aaa"
        // with "aa" replaced by "a" gives "aa".
        iStart = iFound + strFrom.size();
    }
    strResult.append(strSource, iStart, std::string::npos);
    return strResult;
}

} // namespace StringUtil
} // namespace Base

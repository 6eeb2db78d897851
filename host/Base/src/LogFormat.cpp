#include <Base/Log.h>
#include <Base/LogFormat.h>

#include "LogText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Base
{

std::string FormatLogMessage(const char* szFormat, ...)
{
    if (!szFormat)
        return std::string();
    // One byte more than the log takes, so that the cut below can respect character boundaries.
    char buffer[kMaxLogMessage + 2];
    va_list args;
    va_start(args, szFormat);
    const int iWritten = std::vsnprintf(buffer, sizeof(buffer), szFormat, args);
    va_end(args);
    if (iWritten < 0)
        return std::string();
    std::string strResult(buffer,
                          std::min<std::size_t>(static_cast<std::size_t>(iWritten), sizeof(buffer) - 1));
    details::CutToLogLength(strResult, kMaxLogMessage);
    return strResult;
}

} // namespace Base

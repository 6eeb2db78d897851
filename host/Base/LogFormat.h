#pragma once
// FormatLogMessage builds a log message printf-style, for messages whose shape is fixed in the
// code:
//
//   Base::FormatLogMessage("Base64Corvane error, [%s]", strColumn.c_str())
//
// The result is at most kMaxLogMessage bytes (cut at a UTF-8 character boundary). The format must
// be a literal of the calling code; data goes only into the arguments.
//
// Thread rules: none (no shared state).

#include <Base/BaseExport.h>

#include <string>

namespace Base
{

BASE_EXPORT std::string FormatLogMessage(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

} // namespace Base

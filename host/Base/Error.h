#pragma once
// The last error of the calling thread: operations answer success as a bool and leave the reason
// here as a pair (kind, code), for the caller to read right after the call.
//
//   Base::Error::SetLastError({0, 118});
//   ...
//   if (!pManager->AddDevice(...)) { auto [iKind, iCode] = Base::Error::GetLastError(); ... }
//
// The slot lives in libBase.so, so the host executable and plug-in modules share it.
//
// Thread rules: each thread has its own slot, (0, 0) until something sets it. A value set on one
// thread is never seen on another.

#include <Base/BaseExport.h>

#include <cstdint>
#include <utility>

namespace Base
{
namespace Error
{

using ErrorCode = std::pair<int32_t, int32_t>; // (kind, code)

BASE_EXPORT void SetLastError(ErrorCode code);
BASE_EXPORT ErrorCode GetLastError();

} // namespace Error
} // namespace Base

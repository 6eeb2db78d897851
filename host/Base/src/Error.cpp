/*
 * Keeps the last error code per thread, so threads never overwrite each other's.
 */
#include <Base/Error.h>

namespace Base
{
namespace Error
{

namespace
{
thread_local ErrorCode t_lastError{0, 0};
}

void SetLastError(ErrorCode code)
{
    t_lastError = code;
}

ErrorCode GetLastError()
{
    return t_lastError;
}

} // namespace Error
} // namespace Base

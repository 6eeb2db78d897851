#include <Base/Task.h>

namespace Base
{

// Out of line so that the classes' vtables and type information live in libBase.so only.
CTask::~CTask() = default;
CCancelableTask::~CCancelableTask() = default;
CDelayTask::~CDelayTask() = default;

} // namespace Base

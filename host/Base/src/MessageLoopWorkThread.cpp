#include <Base/MessageLoopWorkThread.h>

namespace Base
{

CMessageLoopWorkThread::CMessageLoopWorkThread() : CMessageLoopBase("work-thread") {}

// The base destructor stops the loop (this class adds no state that tasks could touch).
CMessageLoopWorkThread::~CMessageLoopWorkThread() = default;

bool CMessageLoopWorkThread::Start()
{
    return StartLoop();
}

void CMessageLoopWorkThread::Stop()
{
    StopLoop();
}

bool CMessageLoopWorkThread::IsRunning() const
{
    return IsLoopRunning();
}

} // namespace Base

#include <Base/LoopTestSupport.h>

#include "LoopCore.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Base
{

namespace
{

struct CMarkerState
{
    std::mutex mutex;
    std::condition_variable cv;
    bool bRan = false;
    bool bGone = false;
};

// Tells the waiter both when it ran and when it was deleted unrun (the loop stopped), so that a
// stopped loop answers at once instead of after the timeout.
class CMarkerTask : public CTask
{
public:
    explicit CMarkerTask(std::shared_ptr<CMarkerState> pState) : m_pState(std::move(pState)) {}
    ~CMarkerTask() override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->bGone = true;
        m_pState->cv.notify_all();
    }
    void Run() override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->bRan = true;
    }

private:
    std::shared_ptr<CMarkerState> m_pState;
};

} // namespace

bool WaitUntilLoopIdle(CMessageLoopBase& loop, int iTimeoutMs)
{
    auto pState = std::make_shared<CMarkerState>();
    if (!loop.PostTask(new CMarkerTask(pState)))
        return false;
    std::unique_lock<std::mutex> lock(pState->mutex);
    pState->cv.wait_for(lock, std::chrono::milliseconds(iTimeoutMs), [&] { return pState->bGone; });
    return pState->bRan;
}

void RunDelayTasksNow(CMessageLoopBase& loop)
{
    details::CLoopCoreAccess::Of(loop).RunDelayedNow();
}

CLoopSnapshot GetLoopSnapshot(const CMessageLoopBase& loop)
{
    return details::CLoopCoreAccess::Of(loop).Snapshot();
}

} // namespace Base

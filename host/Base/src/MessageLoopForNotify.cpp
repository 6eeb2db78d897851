#include <Base/MessageLoopForNotify.h>

#include "LoopCore.h"

#include <Base/DeleteOnUiThread.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace Base
{

namespace
{

std::atomic<CMessageLoopForNotify*> g_pNotifyLoop{nullptr};
std::mutex g_notifyLoopMutex;

void ShutdownAtExit()
{
    CMessageLoopForNotify::Shutdown();
}

} // namespace

CMessageLoopForNotify::CMessageLoopForNotify() : CMessageLoopBase("notify-loop")
{
    StartLoop();
}

CMessageLoopForNotify::~CMessageLoopForNotify() = default;

void CMessageLoopForNotify::Shutdown()
{
    if (CMessageLoopForNotify* pLoop = g_pNotifyLoop.load(std::memory_order_acquire))
        pLoop->StopLoop();
}

bool CMessageLoopForNotify::DrainAndShutdown(int iTimeoutMs)
{
    CMessageLoopForNotify* pLoop = g_pNotifyLoop.load(std::memory_order_acquire);
    if (!pLoop)
        return true;
    details::CLoopCore& core = details::CLoopCoreAccess::Of(*pLoop);
    if (core.OnLoopThread())
    {
        // The calling task would wait for itself.
        pLoop->StopLoop();
        return false;
    }
    const bool bUiThread = CDeleteOnUiThread::OnUiThread();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(iTimeoutMs, 0));
    // While a task waits for this thread (a blocking queued call), it waits at most one slice.
    const std::chrono::milliseconds kSlice(10);
    bool bDrained = false;
    for (;;)
    {
        if (bUiThread)
        {
            QCoreApplication::processEvents();
            CDeleteOnUiThread::RunPendingDeletions();
        }
        core.RunDelayedNow();
        // The loop first: its last task may hand a deletion to this thread while it ends.
        if (core.IsEmpty() && CDeleteOnUiThread::PendingDeletions() == 0)
        {
            bDrained = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        core.WaitUntilEmpty(std::min(deadline, now + kSlice));
    }
    pLoop->StopLoop();
    // Tasks dropped by the stop may have let go of objects of this thread.
    if (bUiThread)
        CDeleteOnUiThread::RunPendingDeletions();
    return bDrained;
}

// The loop object is never destroyed: modules and static destructors may still post to it at exit,
// and then get a clean refusal from the stopped loop instead of touching a dead object.
template <> CMessageLoopForNotify* CSingleton<CMessageLoopForNotify>::Instance()
{
    CMessageLoopForNotify* pLoop = g_pNotifyLoop.load(std::memory_order_acquire);
    if (pLoop)
        return pLoop;
    std::lock_guard<std::mutex> lock(g_notifyLoopMutex);
    pLoop = g_pNotifyLoop.load(std::memory_order_relaxed);
    if (!pLoop)
    {
        pLoop = new CMessageLoopForNotify();
        g_pNotifyLoop.store(pLoop, std::memory_order_release);
        std::atexit(&ShutdownAtExit);
    }
    return pLoop;
}

} // namespace Base

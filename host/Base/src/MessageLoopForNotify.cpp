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

// While a task waits for this thread (a blocking queued call, a call a plug-in carries here), this
// thread looks at its events at least once per slice.
const std::chrono::milliseconds kSlice(10);

// The first half of a stop on the user-interface thread: the stop waits for the task in progress,
// and that task may be waiting for this thread, so the thread handles its events until the loop's
// thread has ended. The caller's StopLoop then only joins.
void EndHandlingEvents(details::CLoopCore& core)
{
    core.RequestStop();
    while (!core.WaitUntilThreadEnded(std::chrono::steady_clock::now() + kSlice))
    {
        QCoreApplication::processEvents();
        CDeleteOnUiThread::RunPendingDeletions();
    }
}

} // namespace

CMessageLoopForNotify::CMessageLoopForNotify() : CMessageLoopBase("notify-loop")
{
    StartLoop();
}

CMessageLoopForNotify::~CMessageLoopForNotify() = default;

void CMessageLoopForNotify::Shutdown()
{
    CMessageLoopForNotify* pLoop = g_pNotifyLoop.load(std::memory_order_acquire);
    if (!pLoop)
        return;
    details::CLoopCore& core = details::CLoopCoreAccess::Of(*pLoop);
    if (!core.OnLoopThread() && CDeleteOnUiThread::OnUiThread())
        EndHandlingEvents(core);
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
    if (bUiThread)
        EndHandlingEvents(core);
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

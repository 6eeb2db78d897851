#include <Base/MessageLoopForNotify.h>

#include <atomic>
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

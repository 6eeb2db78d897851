#pragma once
// The event-loop waits the benchmarks share: run this thread's events until a condition holds, and
// let every panel or element that was let go be destroyed (their last releases may be queued on the
// notification loop, their deletion on this thread).
//
//   if (!Bench::WaitFor([&] { return srPanel->IsSynchronised(); }))
//       return 1;            // not within the time
//   Bench::Settle();
//
// Thread rules: the benchmark's main (user-interface) thread.

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace Bench
{

inline bool WaitFor(const std::function<bool()>& fnDone, int iTimeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!fnDone())
    {
        if (timer.elapsed() > iTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

inline void Settle()
{
    Base::CMessageLoopForNotify& loop = *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
    Base::RunDelayTasksNow(loop);
    Base::WaitUntilLoopIdle(loop);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace Bench

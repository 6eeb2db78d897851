#pragma once
// Test support for the message loops: wait until a loop has run what was posted, run the delay
// tasks that wait for their next run at once instead of after their pause, and look at what a
// loop holds and whether its thread sleeps, so that tests of timing read the schedule instead of
// waiting for the clock.
//
//   Base::WaitUntilLoopIdle(*Base::CSingleton<Base::CMessageLoopForNotify>::Instance());
//   Base::RunDelayTasksNow(worker);
//   const Base::CLoopSnapshot snapshot = Base::GetLoopSnapshot(worker);
//   QCOMPARE(snapshot.vecPauses, ...);
//
// Thread rules: call them from any thread except, for WaitUntilLoopIdle, the loop's own (it would
// wait for itself until the timeout).

#include <Base/BaseExport.h>
#include <Base/MessageLoopBase.h>

#include <chrono>
#include <vector>

namespace Base
{

struct CLoopSnapshot
{
    size_t iQueued = 0;
    // Delay tasks waiting for their next run, in the order they will run: the pause each was given
    // after its last run, and when that run is due.
    std::vector<std::chrono::milliseconds> vecPauses;
    std::vector<std::chrono::steady_clock::time_point> vecDue;
    bool bRunningTask = false;
    // The thread waits for work: until wakeAt, or, when that is time_point::max(), until a post.
    bool bAsleep = false;
    std::chrono::steady_clock::time_point wakeAt = std::chrono::steady_clock::time_point::max();
};

// Posts a marker task and waits until it ran: everything posted before the call has run then.
// Delay tasks that are still delayed stay queued and do not count. True when the marker ran; false
// when the timeout passed first or the loop is not running.
BASE_EXPORT bool WaitUntilLoopIdle(CMessageLoopBase& loop, int iTimeoutMs = 5000);
// Makes every delay task waiting for its next run due now (behind the tasks posted before).
BASE_EXPORT void RunDelayTasksNow(CMessageLoopBase& loop);
BASE_EXPORT CLoopSnapshot GetLoopSnapshot(const CMessageLoopBase& loop);

} // namespace Base

#pragma once
// CLoopCore is the inside of a message loop: the queue of posted tasks, the delay tasks waiting for
// their next run, and the thread that serves them. CMessageLoopBase holds it through a shared
// pointer, and so does the thread itself and the process-wide list of running loops, so the thread
// may outlive the loop object when a task destroys its own loop.
//
// Order: every task has a time from which it may run (posted tasks: when they were posted; a delay
// task waiting for its next run: when that run is due) and runs in the order of those times, ties
// in the order they were queued. So a re-run that falls due never overtakes a task posted before it
// fell due, and a busy queue never starves a re-run that is due either. Between tasks the thread
// sleeps until the earliest re-run is due, or, with none waiting, until a post or a stop.
//
// Thread rules: every operation from any thread. Start, Stop and StopForDestruction are serialised
// among themselves (concurrent stops join the thread once). No lock is held while a task runs or
// is deleted.

#include <Base/LoopTestSupport.h>
#include <Base/Task.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Base
{

class CMessageLoopBase;

namespace details
{

class CLoopCore : public std::enable_shared_from_this<CLoopCore>
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CLoopCore(std::string strThreadName);
    ~CLoopCore();
    CLoopCore(const CLoopCore&) = delete;
    CLoopCore& operator=(const CLoopCore&) = delete;

    bool Post(std::unique_ptr<CTask> pTask, bool bDelay);

    bool Start();
    // Stops and joins; from the loop's own thread it stops without joining.
    void Stop();
    // For the owner's destructor: stops, and joins unless called on the loop's own thread, in which
    // case the thread is left to end by itself after the running task.
    void StopForDestruction();
    bool IsRunning() const;
    // True on the loop's own thread, while it runs.
    bool OnLoopThread() const;

    // Refuses new tasks, drops the queued ones and asks the thread to end after its current task.
    void RequestStop();
    // Waits until the thread has left its loop (immediately true when no thread runs or when
    // called from the loop's own thread).
    void WaitUntilThreadEnded();
    // As above, until the deadline at most; answers whether the thread has left its loop.
    bool WaitUntilThreadEnded(Clock::time_point deadline);

    // Makes every delay task that waits for its next run due now: they run after the tasks posted
    // before this call, in their order.
    void RunDelayedNow();
    // True when nothing is queued, nothing waits for a re-run and no task runs.
    bool IsEmpty() const;
    // Waits until IsEmpty() or the deadline; answers IsEmpty().
    bool WaitUntilEmpty(Clock::time_point deadline) const;
    CLoopSnapshot Snapshot() const;

private:
    struct CEntry
    {
        std::unique_ptr<CTask> pTask;
        bool bDelay = false;
        Clock::time_point ready;
        uint64_t iSeq = 0;
    };
    struct CWaiting
    {
        std::unique_ptr<CDelayTask> pTask;
        std::chrono::milliseconds pause;
    };
    // (due, sequence): earlier first, ties in queueing order.
    using WaitKey = std::pair<Clock::time_point, uint64_t>;

    void ThreadMain();
    void RunOne(std::unique_lock<std::mutex>& lock, std::unique_ptr<CTask> pTask, bool bDelay);
    bool IsEmptyLocked() const { return m_queue.empty() && m_waiting.empty() && !m_bRunningTask; }

    const std::string m_strThreadName;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvEnded;
    mutable std::condition_variable m_cvEmpty;
    std::deque<CEntry> m_queue;
    std::map<WaitKey, CWaiting> m_waiting;
    uint64_t m_iNextSeq = 0;
    bool m_bAccepting = false;
    bool m_bStopRequested = false;
    bool m_bThreadActive = false;
    bool m_bRunningTask = false;
    bool m_bAsleep = false;
    Clock::time_point m_wakeAt = Clock::time_point::max();
    std::thread::id m_threadId;

    // Serialises Start, Stop and StopForDestruction, the only users of m_thread.
    std::mutex m_threadMutex;
    std::thread m_thread;
};

// The process-wide list of loops whose thread runs, for stopping them all at exit.
void RegisterRunningLoop(const std::shared_ptr<CLoopCore>& pCore);
void UnregisterRunningLoop(const CLoopCore* pCore);

// How Base's own code (the notification loop's drain, test support) reaches a loop's core.
struct CLoopCoreAccess
{
    static CLoopCore& Of(const CMessageLoopBase& loop);
};

} // namespace details
} // namespace Base

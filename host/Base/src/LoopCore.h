#pragma once
// CLoopCore is the inside of a message loop: the task queue, the delayed tasks and the thread that
// serves them. CMessageLoopBase holds it through a shared pointer, and so does the thread itself
// and the process-wide list of running loops, so the thread may outlive the loop object when a task
// destroys its own loop.
//
// Thread rules: Post, RequestStop, WaitUntilThreadEnded and IsRunning from any thread; Start, Stop
// and StopForDestruction by the owner, not concurrently with each other. No lock is held while a
// task runs or is deleted.

#include <Base/Task.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Base
{
namespace details
{

class CLoopCore : public std::enable_shared_from_this<CLoopCore>
{
public:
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

    // Refuses new tasks, drops the queued ones and asks the thread to end after its current task.
    void RequestStop();
    // Waits until the thread has left its loop (immediately true when no thread runs or when
    // called from the loop's own thread).
    void WaitUntilThreadEnded();

private:
    using Clock = std::chrono::steady_clock;
    struct CEntry
    {
        std::unique_ptr<CTask> pTask;
        bool bDelay = false;
    };

    void ThreadMain();
    void RunOne(std::unique_lock<std::mutex>& lock, std::unique_ptr<CTask> pTask, bool bDelay);
    bool OnLoopThread() const;

    const std::string m_strThreadName;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvEnded;
    std::deque<CEntry> m_queue;
    // Ordered by due time; equal times keep their insertion order.
    std::multimap<Clock::time_point, std::unique_ptr<CDelayTask>> m_delayed;
    bool m_bAccepting = false;
    bool m_bStopRequested = false;
    bool m_bThreadActive = false;
    std::thread::id m_threadId;
    std::thread m_thread; // touched by the owner's Start/Stop only
};

// The process-wide list of loops whose thread runs, for stopping them all at exit.
void RegisterRunningLoop(const std::shared_ptr<CLoopCore>& pCore);
void UnregisterRunningLoop(const CLoopCore* pCore);

} // namespace details
} // namespace Base

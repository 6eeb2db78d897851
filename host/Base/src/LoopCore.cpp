#include "LoopCore.h"

#include <Base/Log.h>
#include <Base/MessageLoopBase.h>
#include <Base/Singleton.h>

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

namespace Base
{
namespace details
{

namespace
{

// Both are left alive on purpose: loops may be stopped from exit handlers and static destructors
// that run after this file's statics would be gone.
std::mutex& RegistryMutex()
{
    static std::mutex* s_pMutex = new std::mutex;
    return *s_pMutex;
}

std::vector<std::shared_ptr<CLoopCore>>& Registry()
{
    static auto* s_pLoops = new std::vector<std::shared_ptr<CLoopCore>>;
    return *s_pLoops;
}

// A task that throws must not take the loop (and with it every later notification) down.
void RunTaskSafely(CTask& task)
{
    try
    {
        task.Run();
    }
    catch (const std::exception& e)
    {
        CSingleton<CLog>::Instance()->Error("base", std::string("task threw: ") + e.what(), LOG4CXX_LOCATION);
    }
    catch (...)
    {
        CSingleton<CLog>::Instance()->Error("base", "task threw a non-standard exception", LOG4CXX_LOCATION);
    }
}

// Last resort for loops still running when libBase.so itself is torn down.
struct CStopLoopsOnUnload
{
    ~CStopLoopsOnUnload() { StopAllLoopsForExit(); }
} g_stopLoopsOnUnload;

} // namespace

void RegisterRunningLoop(const std::shared_ptr<CLoopCore>& pCore)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().push_back(pCore);
}

void UnregisterRunningLoop(const CLoopCore* pCore)
{
    std::shared_ptr<CLoopCore> pRemoved; // released outside the lock
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto& loops = Registry();
        auto it =
            std::find_if(loops.begin(), loops.end(), [pCore](const auto& p) { return p.get() == pCore; });
        if (it != loops.end())
        {
            pRemoved = std::move(*it);
            loops.erase(it);
        }
    }
}

void StopAllLoopsForExit()
{
    std::vector<std::shared_ptr<CLoopCore>> loops;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        loops = Registry();
    }
    // All are asked first, so that a task waiting for another loop is released by that loop's
    // stop instead of holding up the wait below.
    for (const auto& pLoop : loops)
        pLoop->RequestStop();
    for (const auto& pLoop : loops)
        pLoop->WaitUntilThreadEnded();
}

void StopAllLoopsAtExitBeforeNow()
{
    std::atexit(&StopAllLoopsForExit);
}

CLoopCore::CLoopCore(std::string strThreadName) : m_strThreadName(std::move(strThreadName)) {}

CLoopCore::~CLoopCore()
{
    // The owner joins or detaches; a joinable thread here would terminate the process.
    if (m_thread.joinable())
        m_thread.detach();
}

bool CLoopCore::Post(std::unique_ptr<CTask> pTask, bool bDelay)
{
    if (!pTask)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAccepting)
        {
            m_queue.push_back(CEntry{std::move(pTask), bDelay, Clock::now(), m_iNextSeq++});
            m_cvWork.notify_one();
            return true;
        }
    }
    // Deleted here, outside the lock: the task's destructor may post again.
    pTask.reset();
    return false;
}

bool CLoopCore::Start()
{
    // The old thread runs the calling task and cannot be joined from here.
    if (OnLoopThread())
        return false;
    std::lock_guard<std::mutex> threadLock(m_threadMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAccepting)
            return false;
    }
    // A thread stopped earlier may still be finishing its last task.
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAccepting = true;
        m_bStopRequested = false;
        m_bThreadActive = true;
    }
    RegisterRunningLoop(shared_from_this());
    try
    {
        m_thread = std::thread([pSelf = shared_from_this()] { pSelf->ThreadMain(); });
    }
    catch (const std::system_error&)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bAccepting = false;
            m_bThreadActive = false;
        }
        UnregisterRunningLoop(this);
        return false;
    }
    return true;
}

void CLoopCore::Stop()
{
    if (OnLoopThread())
    {
        RequestStop();
        return;
    }
    // Under the thread lock, so that a Start on another thread cannot slip in between the request
    // and the join, and a second Stop waits for the first one's join instead of joining again.
    std::lock_guard<std::mutex> threadLock(m_threadMutex);
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void CLoopCore::StopForDestruction()
{
    if (OnLoopThread())
    {
        RequestStop();
        // The thread holds the core and ends after the running task. When another thread holds the
        // thread lock, it is joining this thread right now and does the rest.
        std::unique_lock<std::mutex> threadLock(m_threadMutex, std::try_to_lock);
        if (threadLock.owns_lock() && m_thread.joinable())
            m_thread.detach();
        return;
    }
    Stop();
}

bool CLoopCore::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAccepting;
}

void CLoopCore::RequestStop()
{
    std::deque<CEntry> queue;
    std::map<WaitKey, CWaiting> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAccepting = false;
        if (m_bThreadActive)
            m_bStopRequested = true;
        queue.swap(m_queue);
        waiting.swap(m_waiting);
        m_cvWork.notify_all();
    }
    // Deleted unrun, outside the lock, in posting order.
    while (!queue.empty())
        queue.pop_front();
    waiting.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cvEmpty.notify_all();
}

void CLoopCore::WaitUntilThreadEnded()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bThreadActive && m_threadId == std::this_thread::get_id())
        return;
    m_cvEnded.wait(lock, [this] { return !m_bThreadActive; });
}

bool CLoopCore::WaitUntilThreadEnded(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bThreadActive && m_threadId == std::this_thread::get_id())
        return true;
    return m_cvEnded.wait_until(lock, deadline, [this] { return !m_bThreadActive; });
}

void CLoopCore::RunDelayedNow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_waiting.empty())
        return;
    const Clock::time_point now = Clock::now();
    std::map<WaitKey, CWaiting> waiting;
    for (auto& entry : m_waiting)
        waiting.emplace(WaitKey(now, m_iNextSeq++), std::move(entry.second));
    m_waiting.swap(waiting);
    m_cvWork.notify_one();
}

bool CLoopCore::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsEmptyLocked();
}

bool CLoopCore::WaitUntilEmpty(Clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvEmpty.wait_until(lock, deadline, [this] { return IsEmptyLocked(); });
}

CLoopSnapshot CLoopCore::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CLoopSnapshot snapshot;
    snapshot.iQueued = m_queue.size();
    for (const auto& entry : m_waiting)
    {
        snapshot.vecPauses.push_back(entry.second.pause);
        snapshot.vecDue.push_back(entry.first.first);
    }
    snapshot.bRunningTask = m_bRunningTask;
    snapshot.bAsleep = m_bAsleep;
    snapshot.wakeAt = m_wakeAt;
    return snapshot;
}

bool CLoopCore::OnLoopThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bThreadActive && m_threadId == std::this_thread::get_id();
}

void CLoopCore::ThreadMain()
{
    pthread_setname_np(pthread_self(), m_strThreadName.substr(0, 15).c_str());

    std::unique_lock<std::mutex> lock(m_mutex);
    m_threadId = std::this_thread::get_id();
    while (!m_bStopRequested)
    {
        const Clock::time_point now = Clock::now();
        const bool bReRunDue = !m_waiting.empty() && m_waiting.begin()->first.first <= now;
        if (bReRunDue && (m_queue.empty() ||
                          m_waiting.begin()->first < WaitKey(m_queue.front().ready, m_queue.front().iSeq)))
        {
            auto it = m_waiting.begin();
            std::unique_ptr<CTask> pTask(it->second.pTask.release());
            m_waiting.erase(it);
            RunOne(lock, std::move(pTask), true);
        }
        else if (!m_queue.empty())
        {
            CEntry entry = std::move(m_queue.front());
            m_queue.pop_front();
            RunOne(lock, std::move(entry.pTask), entry.bDelay);
        }
        else
        {
            m_cvEmpty.notify_all();
            m_bAsleep = true;
            // A copy: a stop or RunDelayedNow may take the entry away while the thread waits.
            m_wakeAt = m_waiting.empty() ? Clock::time_point::max() : m_waiting.begin()->first.first;
            if (m_wakeAt == Clock::time_point::max())
                m_cvWork.wait(lock);
            else
                m_cvWork.wait_until(lock, Clock::time_point(m_wakeAt));
            m_bAsleep = false;
            m_wakeAt = Clock::time_point::max();
        }
    }
    m_bThreadActive = false;
    m_threadId = std::thread::id();
    m_cvEnded.notify_all();
    m_cvEmpty.notify_all();
    lock.unlock();
    UnregisterRunningLoop(this);
}

void CLoopCore::RunOne(std::unique_lock<std::mutex>& lock, std::unique_ptr<CTask> pTask, bool bDelay)
{
    // Counts as running until the task is deleted too: its destructor may hand work on.
    m_bRunningTask = true;
    lock.unlock();
    RunTaskSafely(*pTask);
    if (bDelay && static_cast<CDelayTask*>(pTask.get())->IsStillDelay())
    {
        auto* pDelayTask = static_cast<CDelayTask*>(pTask.get());
        const std::chrono::milliseconds pause = pDelayTask->TakeNextPause();
        lock.lock();
        if (!m_bStopRequested)
        {
            pTask.release();
            m_waiting.emplace(WaitKey(Clock::now() + pause, m_iNextSeq++),
                              CWaiting{std::unique_ptr<CDelayTask>(pDelayTask), pause});
            m_bRunningTask = false;
            return;
        }
        lock.unlock();
    }
    pTask.reset();
    lock.lock();
    m_bRunningTask = false;
}

CLoopCore& CLoopCoreAccess::Of(const CMessageLoopBase& loop)
{
    return *loop.m_pCore;
}

} // namespace details
} // namespace Base

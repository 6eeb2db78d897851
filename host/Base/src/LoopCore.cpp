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
            m_queue.push_back(CEntry{std::move(pTask), bDelay});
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAccepting)
            return false;
        // The old thread runs the calling task and cannot be joined from here.
        if (m_bThreadActive && m_threadId == std::this_thread::get_id())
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
    RequestStop();
    if (OnLoopThread())
        return;
    if (m_thread.joinable())
        m_thread.join();
}

void CLoopCore::StopForDestruction()
{
    RequestStop();
    if (!m_thread.joinable())
        return;
    if (OnLoopThread())
        m_thread.detach(); // the thread holds the core and ends after the running task
    else
        m_thread.join();
}

bool CLoopCore::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAccepting;
}

void CLoopCore::RequestStop()
{
    std::deque<CEntry> queue;
    std::multimap<Clock::time_point, std::unique_ptr<CDelayTask>> delayed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAccepting = false;
        if (m_bThreadActive)
            m_bStopRequested = true;
        queue.swap(m_queue);
        delayed.swap(m_delayed);
        m_cvWork.notify_all();
    }
    // Deleted unrun, outside the lock, in posting order.
    while (!queue.empty())
        queue.pop_front();
    delayed.clear();
}

void CLoopCore::WaitUntilThreadEnded()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bThreadActive && m_threadId == std::this_thread::get_id())
        return;
    m_cvEnded.wait(lock, [this] { return !m_bThreadActive; });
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
        // A delay task that is due goes first, so that a busy queue cannot starve it.
        if (!m_delayed.empty() && m_delayed.begin()->first <= Clock::now())
        {
            auto it = m_delayed.begin();
            std::unique_ptr<CTask> pTask(it->second.release());
            m_delayed.erase(it);
            RunOne(lock, std::move(pTask), true);
        }
        else if (!m_queue.empty())
        {
            CEntry entry = std::move(m_queue.front());
            m_queue.pop_front();
            RunOne(lock, std::move(entry.pTask), entry.bDelay);
        }
        else if (!m_delayed.empty())
        {
            // A copy: wait_until reads its deadline again after waking, when a stop may already
            // have taken the entry away.
            const Clock::time_point due = m_delayed.begin()->first;
            m_cvWork.wait_until(lock, due);
        }
        else
        {
            m_cvWork.wait(lock);
        }
    }
    m_bThreadActive = false;
    m_threadId = std::thread::id();
    m_cvEnded.notify_all();
    lock.unlock();
    UnregisterRunningLoop(this);
}

void CLoopCore::RunOne(std::unique_lock<std::mutex>& lock, std::unique_ptr<CTask> pTask, bool bDelay)
{
    lock.unlock();
    RunTaskSafely(*pTask);
    if (bDelay && static_cast<CDelayTask*>(pTask.get())->IsStillDelay())
    {
        lock.lock();
        if (!m_bStopRequested)
        {
            m_delayed.emplace(Clock::now() + std::chrono::milliseconds(kDelayTaskIntervalMs),
                              std::unique_ptr<CDelayTask>(static_cast<CDelayTask*>(pTask.release())));
            return;
        }
        lock.unlock();
    }
    pTask.reset();
    lock.lock();
}

} // namespace details
} // namespace Base

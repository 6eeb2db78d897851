#pragma once
// Small tasks that tell the Base tests what a loop did with them: whether and where they ran, in
// which order, and when they were deleted; and a gate that holds a task inside Run until the test
// opens it.
//
// Thread rules: a CTaskLog and a CGate are shared between the test thread and loop threads; all
// their members lock.

#include <Base/Task.h>

#include <TestGate.h>

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CTaskLog
{
public:
    void Ran(int iId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecRan.push_back(iId);
        m_vecThreads.push_back(std::this_thread::get_id());
    }
    void Deleted(int iId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecDeleted.push_back(iId);
    }
    std::vector<int> RanIds() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecRan;
    }
    std::vector<std::thread::id> RanThreads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecThreads;
    }
    std::vector<int> DeletedIds() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecDeleted;
    }
    int RunCount() const { return static_cast<int>(RanIds().size()); }
    int DeleteCount() const { return static_cast<int>(DeletedIds().size()); }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_vecRan;
    std::vector<std::thread::id> m_vecThreads;
    std::vector<int> m_vecDeleted;
};

class CLoggedTask : public Base::CTask
{
public:
    CLoggedTask(std::shared_ptr<CTaskLog> pLog, int iId) : m_pLog(std::move(pLog)), m_iId(iId) {}
    ~CLoggedTask() override { m_pLog->Deleted(m_iId); }
    void Run() override { m_pLog->Ran(m_iId); }

private:
    std::shared_ptr<CTaskLog> m_pLog;
    int m_iId;
};

// Holds whoever calls Pass() until Open(); tells the test when someone is waiting inside.
using CGate = CTestGate;

class CGateTask : public Base::CTask
{
public:
    CGateTask(std::shared_ptr<CGate> pGate, std::shared_ptr<CTaskLog> pLog, int iId)
        : m_pGate(std::move(pGate)), m_pLog(std::move(pLog)), m_iId(iId)
    {
    }
    ~CGateTask() override { m_pLog->Deleted(m_iId); }
    void Run() override
    {
        m_pGate->Pass();
        m_pLog->Ran(m_iId);
    }

private:
    std::shared_ptr<CGate> m_pGate;
    std::shared_ptr<CTaskLog> m_pLog;
    int m_iId;
};

// Ends the process with a message when the scope it guards has not finished in time, so that a
// test of something that used to deadlock fails instead of hanging.
class CDeadlockGuard
{
public:
    CDeadlockGuard(int iTimeoutMs, const char* szWhat)
        : m_thread(
              [this, iTimeoutMs, szWhat]
              {
                  std::unique_lock<std::mutex> lock(m_mutex);
                  if (!m_cv.wait_for(lock, std::chrono::milliseconds(iTimeoutMs), [this] { return m_bDone; }))
                  {
                      std::fprintf(stderr, "FAIL: deadlock: %s\n", szWhat);
                      std::fflush(stderr);
                      std::_Exit(3);
                  }
              })
    {
    }
    ~CDeadlockGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    CDeadlockGuard(const CDeadlockGuard&) = delete;
    CDeadlockGuard& operator=(const CDeadlockGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    std::thread m_thread; // last: starts once the members it reads exist
};

// Runs a callable once on the loop.
template <class F> class CFunctionTask : public Base::CTask
{
public:
    explicit CFunctionTask(F f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    F m_f;
};

template <class F> Base::CTask* NewFunctionTask(F f)
{
    return new CFunctionTask<F>(std::move(f));
}

#pragma once
// CDeadlockWatch ends the test process with a message when the scope it guards has not ended
// within its limit, so that a test of a possible deadlock fails at once and says which step hung,
// instead of holding the run until the test's timeout. It waits on a condition, not on the clock:
// a scope that ends in time releases it at once.
//
//   {
//       CDeadlockWatch watch("RemoveObserverAndWait while the observer carries a call");
//       list.RemoveObserverAndWait(&observer);
//   }
//
// Thread rules: make and destroy it on one thread; it runs a thread of its own meanwhile.

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CDeadlockWatch
{
public:
    explicit CDeadlockWatch(std::string strWhat, std::chrono::seconds limit = std::chrono::seconds(30))
        : m_strWhat(std::move(strWhat)), m_thread([this, limit] { Watch(limit); })
    {
    }
    ~CDeadlockWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bEnded = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    CDeadlockWatch(const CDeadlockWatch&) = delete;
    CDeadlockWatch& operator=(const CDeadlockWatch&) = delete;

private:
    void Watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, limit, [this] { return m_bEnded; }))
            qFatal("deadlock: %s did not end within %lld s", m_strWhat.c_str(),
                   static_cast<long long>(limit.count()));
    }

    const std::string m_strWhat;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bEnded = false;
    std::thread m_thread;
};

#pragma once
// CTestGate holds whoever calls Pass() until the test calls Open(), and lets the test wait until
// someone is inside, so that tests of calls in progress on another thread order their steps on
// conditions instead of sleeps.
//
// Thread rules: shared between the test thread and the threads that pass; every member locks.

#include <chrono>
#include <condition_variable>
#include <mutex>

class CTestGate
{
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_iArrived;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_bOpen; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_cv.notify_all();
    }
    // True once someone has reached Pass(); false after the timeout.
    bool WaitForArrival(int iTimeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(iTimeoutMs), [this] { return m_iArrived > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_iArrived = 0;
    bool m_bOpen = false;
};

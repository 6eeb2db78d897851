#pragma once
// CServerThread runs the servers of a benchmark on a thread of their own, so that the figures
// measured on the main thread are the client's work alone:
//
//   CServerThread serverThread;
//   serverThread.Run([&] { pServer = std::make_shared<CCloudServer>(); ...; serverThread.Keep(pServer); });
//
// Run hands the work over through a queue under a std::mutex and waits on a condition variable,
// not through Qt's blocking queued call: Qt synchronises that call with its own futex-based mutex,
// which the thread sanitizer cannot see in an uninstrumented Qt, so every value the work reads or
// writes would look like a race. A byte on a pipe wakes the server thread's event loop.
//
// Thread rules: Run and Keep from the benchmark's main thread (Keep also from inside a Run); what
// Run does runs on the server thread, and what Keep holds is destroyed there before the thread
// stops.

#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Bench
{

class CServerThread
{
public:
    CServerThread()
    {
        if (::pipe(m_aiWake) != 0 || ::fcntl(m_aiWake[0], F_SETFL, O_NONBLOCK) != 0)
        {
            std::fprintf(stderr, "no pipe for the server thread\n");
            std::exit(1);
        }
        // Both run on the server thread: started and finished are emitted there.
        QObject::connect(
            &m_thread, &QThread::started, &m_thread,
            [this]()
            {
                m_pWake = new QSocketNotifier(m_aiWake[0], QSocketNotifier::Read);
                QObject::connect(m_pWake, &QSocketNotifier::activated, m_pWake, [this]() { RunQueued(); });
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_thread, &QThread::finished, &m_thread, [this]() { delete m_pWake; }, Qt::DirectConnection);
        m_thread.start();
    }
    ~CServerThread()
    {
        Run([this]() { m_cleanup.clear(); });
        m_thread.quit();
        m_thread.wait();
        ::close(m_aiWake[0]);
        ::close(m_aiWake[1]);
    }
    CServerThread(const CServerThread&) = delete;
    CServerThread& operator=(const CServerThread&) = delete;

    void Run(const std::function<void()>& work)
    {
        SJob job{&work, false};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(&job);
        }
        const char cWake = 0;
        if (::write(m_aiWake[1], &cWake, 1) != 1)
        {
            std::fprintf(stderr, "cannot wake the server thread\n");
            std::exit(1);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&job]() { return job.bDone; });
    }
    // Destroyed on the worker thread before it stops.
    void Keep(std::shared_ptr<QObject> pObject) { m_cleanup.push_back(std::move(pObject)); }

private:
    struct SJob
    {
        const std::function<void()>* pWork;
        bool bDone;
    };

    // On the server thread, woken by the pipe.
    void RunQueued()
    {
        char acBytes[64];
        while (::read(m_aiWake[0], acBytes, sizeof acBytes) > 0)
        {
        }
        for (;;)
        {
            SJob* pJob = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty())
                    return;
                pJob = m_queue.front();
                m_queue.pop_front();
            }
            (*pJob->pWork)();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                pJob->bDone = true;
            }
            m_done.notify_all();
        }
    }

    int m_aiWake[2] = {-1, -1};
    QThread m_thread;
    QSocketNotifier* m_pWake = nullptr; // the server thread's; deleted when it finishes
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<SJob*> m_queue;
    std::vector<std::shared_ptr<QObject>> m_cleanup;
};

} // namespace Bench

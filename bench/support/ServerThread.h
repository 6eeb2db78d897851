#pragma once
// CServerThread runs the servers of a benchmark on a thread of their own, so that the figures
// measured on the main thread are the client's work alone:
//
//   CServerThread serverThread;
//   serverThread.Run([&] { pServer = std::make_shared<CCloudServer>(); ...; serverThread.Keep(pServer); });
//
// Run hands its work over under a mutex and waits for it under the same mutex, rather than through
// a blocking queued call: a queued call passes the work through Qt's own (uninstrumented) locks,
// which a thread-sanitizer build cannot see, so every value the work touches would be reported
// as a race. The server thread runs its event loop between two pieces of work; Run wakes it.
// For the same reason the thread is a std::thread that the destructor joins, not a QThread: Qt
// starts its threads detached and waits for them through its own locks, so nothing the server
// thread did up to its very end (its thread-local clean-up, OpenSSL's included) would be ordered
// before what the main thread does after the wait.
//
// Thread rules: Run and Post from the benchmark's main thread; what Run does runs on the server thread, and
// Keep (called from there) holds objects that are destroyed on that thread before it stops.

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Bench
{

class CServerThread
{
public:
    CServerThread()
    {
        m_thread = std::thread([this] { Loop(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return m_pDispatcher != nullptr; });
    }
    ~CServerThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
            WakeLocked();
        }
        m_thread.join();
    }
    CServerThread(const CServerThread&) = delete;
    CServerThread& operator=(const CServerThread&) = delete;

    // Runs work on the server thread and returns once it has run.
    void Run(const std::function<void()>& work)
    {
        auto pDone = std::make_shared<bool>(false);
        Queue(work, pDone);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&pDone] { return *pDone; });
    }
    // Queues work for the server thread and returns at once (work runs after what was queued
    // before it). What it touches must stay alive, and be read on this thread only under a lock
    // or an atomic, until it has run.
    void Post(const std::function<void()>& work) { Queue(work, std::make_shared<bool>(false)); }
    void Keep(std::shared_ptr<QObject> pObject) { m_cleanup.push_back(std::move(pObject)); }

private:
    struct Work
    {
        std::function<void()> fn;
        std::shared_ptr<bool> pDone; // under m_mutex
    };

    void Queue(const std::function<void()>& work, std::shared_ptr<bool> pDone)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(Work{work, std::move(pDone)});
        WakeLocked();
    }
    // Under m_mutex: the loop reads m_bStop under it too, so the thread cannot have left its loop
    // (and destroyed its dispatcher) while the dispatcher is being woken.
    void WakeLocked() { m_pDispatcher->wakeUp(); }

    void Loop()
    {
        // Qt adopts the thread; an event loop object gives it its event dispatcher.
        QEventLoop eventLoop;
        QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pDispatcher = pDispatcher;
        }
        m_ready.notify_all();
        for (;;)
        {
            std::deque<Work> queue;
            bool bStop = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                queue.swap(m_queue);
                bStop = m_bStop;
            }
            for (Work& work : queue)
            {
                work.fn();
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    *work.pDone = true;
                }
                m_ready.notify_all();
            }
            if (bStop)
                break;
            pDispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_cleanup.clear();
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    QAbstractEventDispatcher* m_pDispatcher = nullptr; // the server thread's, set once it runs
    std::deque<Work> m_queue;
    bool m_bStop = false;
    std::vector<std::shared_ptr<QObject>> m_cleanup; // server thread only
};

} // namespace Bench

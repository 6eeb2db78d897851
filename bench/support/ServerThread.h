#pragma once
// CServerThread runs the servers of a benchmark on a thread of their own, so that the figures
// measured on the main thread are the client's work alone:
//
//   CServerThread serverThread;
//   serverThread.Run([&] { pServer = std::make_shared<CCloudServer>(); ...; serverThread.Keep(pServer); });
//
// Thread rules: Run and Keep from the benchmark's main thread; what Run does runs on the server
// thread, and what Keep holds is destroyed there before the thread stops.

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace Bench
{

class CServerThread
{
public:
    CServerThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
    }
    ~CServerThread()
    {
        Run([this]() { m_cleanup.clear(); });
        m_thread.quit();
        m_thread.wait();
    }
    void Run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }
    // Destroyed on the worker thread before it stops.
    void Keep(std::shared_ptr<QObject> pObject) { m_cleanup.push_back(std::move(pObject)); }

private:
    QThread m_thread;
    QObject m_anchor;
    std::vector<std::shared_ptr<QObject>> m_cleanup;
};

} // namespace Bench

#include "ThreadWake.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <deque>
#include <mutex>

namespace UiDataController
{

// One per thread that ever held a CThreadWake: the work waiting for that thread's next dispatcher
// pass. Kept for the thread's life, so that its dispatcher is hooked once, not once per page.
struct CThreadWake::CHub
{
    static std::shared_ptr<CHub> ForCurrentThread()
    {
        thread_local std::shared_ptr<CHub> t_spHub = std::make_shared<CHub>();
        HookDispatcher(t_spHub);
        return t_spHub;
    }

    // On the hub's thread: a new application object brings a new dispatcher.
    static void HookDispatcher(const std::shared_ptr<CHub>& spHub)
    {
        QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
        if (!pDispatcher || pDispatcher == spHub->m_ptrDispatcher)
            return;
        spHub->m_ptrDispatcher = pDispatcher;
        const std::weak_ptr<CHub> wpHub = spHub;
        for (auto pSignal : {&QAbstractEventDispatcher::awake, &QAbstractEventDispatcher::aboutToBlock})
        {
            QObject::connect(pDispatcher, pSignal, pDispatcher,
                             [wpHub]
                             {
                                 if (const std::shared_ptr<CHub> spHub = wpHub.lock())
                                     spHub->Serve();
                             });
        }
    }

    // On the hub's thread. One entry at a time, taken under the lock: a run may destroy other
    // CThreadWakes (a model deleting its device models), which leave the list as they go.
    void Serve()
    {
        for (;;)
        {
            CThreadWake* pWake = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty())
                    return;
                pWake = m_queue.front();
                m_queue.pop_front();
                pWake->m_bQueued = false;
            }
            pWake->m_fnRun();
        }
    }

    std::mutex m_mutex;
    // Under m_mutex.
    std::deque<CThreadWake*> m_queue;
    // The hub's thread only.
    QPointer<QAbstractEventDispatcher> m_ptrDispatcher;
};

CThreadWake::CThreadWake(QObject* pTarget, std::function<void()> fnRun)
    : m_pTarget(pTarget), m_pThread(pTarget->thread()), m_fnRun(std::move(fnRun))
{
    Q_ASSERT_X(QThread::currentThread() == m_pThread, "CThreadWake", "made outside its target's thread");
    m_spHub = CHub::ForCurrentThread();
}

CThreadWake::~CThreadWake()
{
    std::lock_guard<std::mutex> lock(m_spHub->m_mutex);
    if (m_bQueued)
        m_spHub->m_queue.erase(std::find(m_spHub->m_queue.begin(), m_spHub->m_queue.end(), this));
}

void CThreadWake::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_spHub->m_mutex);
        if (m_bQueued)
            return;
        m_bQueued = true;
        m_spHub->m_queue.push_back(this);
    }
    if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance(m_pThread))
    {
        pDispatcher->wakeUp();
        return;
    }
    // A thread without an event loop yet: its first loop will serve the hub once it has posted
    // events, so post one (the sanitizer's blind spot only matters where a loop runs already).
    QMetaObject::invokeMethod(
        m_pTarget,
        [spHub = m_spHub]
        {
            CHub::HookDispatcher(spHub);
            spHub->Serve();
        },
        Qt::QueuedConnection);
}

} // namespace UiDataController

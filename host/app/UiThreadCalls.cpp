#include "UiThreadCalls.h"

#include <QThread>

namespace NolvekHost
{

CUiThreadCalls::CUiThreadCalls(QObject* pParent) : QObject(pParent)
{
    connect(&m_waker, &CThreadWaker::SignalWoken, this, &CUiThreadCalls::Serve);
}

CUiThreadCalls::~CUiThreadCalls()
{
    Cancel();
}

bool CUiThreadCalls::Call(std::function<void()> fnWork)
{
    if (QThread::currentThread() == thread())
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bCancelled)
                return false;
        }
        fnWork();
        return true;
    }
    auto pCall = std::make_shared<SCall>();
    pCall->fnWork = std::move(fnWork);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bCancelled)
            return false;
        m_queue.push_back(pCall);
    }
    m_waker.Wake();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvDone.wait(lock, [&] { return pCall->bDone || pCall->bRefused; });
    return pCall->bDone;
}

void CUiThreadCalls::Cancel()
{
    std::deque<std::shared_ptr<SCall>> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
        queue.swap(m_queue);
        for (const std::shared_ptr<SCall>& pCall : queue)
            pCall->bRefused = true;
    }
    m_cvDone.notify_all();
}

void CUiThreadCalls::Serve()
{
    // One at a time, taken out under the lock and run without it: the work may open a dialog whose
    // loop serves the next wake, and a caller waiting on the lock must not hold that up.
    for (;;)
    {
        std::shared_ptr<SCall> pCall;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty())
                return;
            pCall = m_queue.front();
            m_queue.pop_front();
        }
        pCall->fnWork();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pCall->bDone = true;
        }
        m_cvDone.notify_all();
    }
}

} // namespace NolvekHost

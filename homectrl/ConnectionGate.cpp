#include "ConnectionGate.h"

namespace HomeCtrl
{

std::shared_ptr<CConnectionGate> CConnectionGate::ForThisThread()
{
    // Weak: the gate and its timer must go while the thread's event loop exists, not when the
    // thread's own storage goes (after the application object, for the main thread).
    thread_local std::weak_ptr<CConnectionGate> t_pGate;
    std::shared_ptr<CConnectionGate> pGate = t_pGate.lock();
    if (!pGate)
    {
        pGate = std::make_shared<CConnectionGate>();
        t_pGate = pGate;
    }
    return pGate;
}

CConnectionGate::CConnectionGate(int iIntervalMs)
{
    m_intervalTimer.setSingleShot(true);
    m_intervalTimer.setInterval(iIntervalMs);
    QObject::connect(&m_intervalTimer, &QTimer::timeout, [this] { OnIntervalEnded(); });
}

void CConnectionGate::Open(QObject* pGuard, std::function<void()> fnOpen)
{
    if (m_intervalTimer.isActive())
    {
        m_waiting.push_back(Opening{QPointer<QObject>(pGuard), std::move(fnOpen)});
        return;
    }
    Run(std::move(fnOpen));
}

void CConnectionGate::OnIntervalEnded()
{
    while (!m_waiting.empty())
    {
        Opening opening = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (opening.pGuard)
        {
            Run(std::move(opening.fnOpen));
            return;
        }
    }
}

void CConnectionGate::Run(std::function<void()> fnOpen)
{
    // The interval starts before the opening runs: an opening asked for from inside it waits.
    m_intervalTimer.start();
    fnOpen();
}

} // namespace HomeCtrl

#include "DeliveryQueue.h"

#include <QElapsedTimer>

namespace HomeCtrl
{

std::shared_ptr<CDeliveryQueue> CDeliveryQueue::ForThisThread()
{
    // Weak: the queue and its timer must go while the thread's event loop exists, not when the
    // thread's own storage goes (after the application object, for the main thread).
    thread_local std::weak_ptr<CDeliveryQueue> t_pQueue;
    std::shared_ptr<CDeliveryQueue> pQueue = t_pQueue.lock();
    if (!pQueue)
    {
        pQueue = std::make_shared<CDeliveryQueue>();
        t_pQueue = pQueue;
    }
    return pQueue;
}

CDeliveryQueue::CDeliveryQueue(qint64 iTurnBudgetNs) : m_iTurnBudgetNs(iTurnBudgetNs)
{
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setInterval(0);
    QObject::connect(&m_turnTimer, &QTimer::timeout, [this] { RunTurn(); });
}

void CDeliveryQueue::Post(QObject* pGuard, std::function<void()> fnDeliver, EWeight eWeight)
{
    m_queue.push_back(Delivery{QPointer<QObject>(pGuard), std::move(fnDeliver), eWeight});
    if (!m_turnTimer.isActive())
        m_turnTimer.start();
}

void CDeliveryQueue::RunTurn()
{
    // A delivery may let the last socket of the thread go, and the thread's queue with it.
    const std::shared_ptr<CDeliveryQueue> pKeepAlive = weak_from_this().lock();
    QElapsedTimer clock;
    clock.start();
    bool bRanOne = false;
    while (!m_queue.empty())
    {
        if (!m_queue.front().pGuard)
        {
            m_queue.pop_front();
            continue;
        }
        const bool bHeavy = m_queue.front().eWeight == EWeight::kHeavy;
        if (bHeavy && bRanOne)
            break;
        // Taken out before it runs: it may post, or run a nested loop that runs the next ones.
        Delivery delivery = std::move(m_queue.front());
        m_queue.pop_front();
        // A delivery that runs a nested event loop (a dialog of the host's) lets the next ones
        // run there.
        if (!m_queue.empty() && !m_turnTimer.isActive())
            m_turnTimer.start();
        delivery.fnDeliver();
        bRanOne = true;
        if (bHeavy || clock.nsecsElapsed() >= m_iTurnBudgetNs)
            break;
    }
    // Started again from now even when a delivery above started it: started before a long
    // delivery, it would be due before the loop's other timers, and the next turn would run in the
    // same pass of the loop as this one.
    if (m_queue.empty())
        m_turnTimer.stop();
    else
        m_turnTimer.start();
}

} // namespace HomeCtrl

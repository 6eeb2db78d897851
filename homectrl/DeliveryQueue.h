#pragma once
// CDeliveryQueue hands on what the cloud sockets of one thread have received (a connection
// opened, each frame, the end), in the order the sockets reported it, a couple of milliseconds'
// worth per pass of the thread's event loop.
//
// Why it exists: a WebSocket hands every frame it has read to its handlers at once, and the event
// loop serves every socket that has data in the same pass. With hundreds of panels logging in, the
// passes of several panels (a list of hundreds of zones costs its handler milliseconds) met in one
// pass of the loop and froze the page for several frames. Queued here, one turn runs deliveries
// until its budget is spent and leaves the rest to the next turn; a delivery that is long by
// itself ends its turn, and one that the poster knows to be long (a large frame) also waits for a
// turn of its own rather than run after others that spent part of the budget. Turns run from a zero timer,
// not from queued calls: Qt's default event dispatcher on Linux runs timers only every other pass while
// queued calls keep coming, which would put two turns into one pass.
//
//   std::shared_ptr<CDeliveryQueue> pQueue = CDeliveryQueue::ForThisThread();  // kept by the socket
//   pQueue->Post(pSocket, [pSocket] { pSocket->HandOnNext(); }, CDeliveryQueue::EWeight::kHeavy);
//
// Deliveries run in the order of the Post calls, each only while its guard object lives, never
// inside Post. A delivery may post more (they run after everything posted before them) and may run
// a nested event loop (the next deliveries then run there, still in order).
//
// Thread rules: a queue belongs to the thread that made it and is used only there; that thread
// must run a Qt event loop. The thread's own queue lives while someone holds it (every cloud
// socket of the thread does), so it goes on its thread with the last socket, while Qt still runs.

#include <homectrl/HomeControlExport.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CDeliveryQueue : public std::enable_shared_from_this<CDeliveryQueue>
{
public:
    // What one turn spends on deliveries before it leaves the rest to the next: small against a
    // frame (16 ms), large against a small message (a few microseconds).
    static constexpr qint64 kTurnBudgetNs = 2000000;

    // The calling thread's queue, made when the thread has none.
    static std::shared_ptr<CDeliveryQueue> ForThisThread();

    // iTurnBudgetNs 0: one delivery per turn.
    explicit CDeliveryQueue(qint64 iTurnBudgetNs = kTurnBudgetNs);
    CDeliveryQueue(const CDeliveryQueue&) = delete;
    CDeliveryQueue& operator=(const CDeliveryQueue&) = delete;

    enum class EWeight
    {
        kLight, // shares a turn with others
        kHeavy, // runs alone in a turn
    };

    // fnDeliver runs from the event loop after every delivery posted before it, unless pGuard has
    // been destroyed by then (its deliveries are then dropped without using the turn).
    void Post(QObject* pGuard, std::function<void()> fnDeliver, EWeight eWeight = EWeight::kLight);
    size_t Pending() const { return m_queue.size(); }
    // Runs while deliveries wait; its timeout runs one turn. For tests.
    QTimer* GetTurnTimer() { return &m_turnTimer; }

private:
    struct Delivery
    {
        QPointer<QObject> pGuard;
        std::function<void()> fnDeliver;
        EWeight eWeight;
    };

    void RunTurn();

    const qint64 m_iTurnBudgetNs;
    std::deque<Delivery> m_queue;
    QTimer m_turnTimer;
};

} // namespace HomeCtrl

#pragma once
// CConnectionGate spaces the openings of one thread's cloud connections: an opening runs at once
// when none ran in the last kOpenIntervalMs, else it waits its turn, one opening per interval, in
// the order they were asked for.
//
// Why it exists: the client's part of a TLS handshake (key exchange, checking the certificate
// chain) costs about a millisecond on the user-interface thread at each step, and the event loop
// serves every socket whose handshake has moved on in the same pass. Hundreds of panels added or
// restarted at once would run their handshakes side by side and several of them would meet in one
// pass; spaced, a pass meets one or two. The interval is the reconnection cycle's (one panel every
// 10 ms): a cycle's openings come that far apart already, and wait at most for a late timer.
//
//   std::shared_ptr<CConnectionGate> pGate = CConnectionGate::ForThisThread();  // kept by the socket
//   pGate->Open(pSocket, [pSocket, url] { pSocket->OpenNow(url); });
//
// An opening never runs after its guard object is destroyed; a destroyed guard's place goes to the
// next opening at once. Whether an opening waits depends only on the gate's timer, which runs for
// one interval after each opening: while it runs, openings wait.
//
// Thread rules: a gate belongs to the thread that made it and is used only there; that thread
// must run a Qt event loop. The thread's own gate lives while someone holds it (every cloud socket
// of the thread does), so it goes on its thread with the last socket, while Qt still runs.

#include <homectrl/HomeControlExport.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CConnectionGate
{
public:
    static constexpr int kOpenIntervalMs = 10;

    // The calling thread's gate, made when the thread has none.
    static std::shared_ptr<CConnectionGate> ForThisThread();

    explicit CConnectionGate(int iIntervalMs = kOpenIntervalMs);
    CConnectionGate(const CConnectionGate&) = delete;
    CConnectionGate& operator=(const CConnectionGate&) = delete;

    // Runs fnOpen now when the gate is free, else once the openings asked for before it have
    // run, one per interval; never once pGuard is destroyed.
    void Open(QObject* pGuard, std::function<void()> fnOpen);
    size_t Waiting() const { return m_waiting.size(); }
    // Runs for one interval after each opening; its timeout lets the next waiting one run. For
    // tests.
    QTimer* GetIntervalTimer() { return &m_intervalTimer; }

private:
    struct Opening
    {
        QPointer<QObject> pGuard;
        std::function<void()> fnOpen;
    };

    void OnIntervalEnded();
    void Run(std::function<void()> fnOpen);

    std::deque<Opening> m_waiting;
    QTimer m_intervalTimer;
};

} // namespace HomeCtrl

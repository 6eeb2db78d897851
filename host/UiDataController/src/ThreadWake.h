#pragma once
// CThreadWake runs an object's work on the object's own thread when another thread asks for it
// (Wake), without Qt's posted events: a queued call or a queued signal made on another thread
// hands its event and arguments over under Qt's own futex-based lock, which a thread sanitizer
// cannot see in an uninstrumented Qt, so every such hand-over reads as a race. Here the work's
// data travel under a std::mutex of the caller's, and the thread is woken through its event
// dispatcher (thread-safe, and seen); the dispatcher's next pass, in any event loop of that
// thread (nested ones too), runs the work.
//
//   m_upWake = std::make_unique<CThreadWake>(this, [this] { ApplyPendingChanges(); });
//   ... on another thread, after queueing the change under the caller's lock:
//   m_upWake->Wake();
//
// Wakes before the work runs are folded into one run. A wake still pending when the CThreadWake
// goes is dropped.
//
// Thread rules: construct and destroy on the target object's thread; Wake on any thread while the
// CThreadWake exists (its owner makes sure no Wake is running into its destruction).

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace UiDataController
{

class CThreadWake
{
public:
    CThreadWake(QObject* pTarget, std::function<void()> fnRun);
    ~CThreadWake();
    CThreadWake(const CThreadWake&) = delete;
    CThreadWake& operator=(const CThreadWake&) = delete;

    void Wake();

    struct CHub;

private:
    friend struct CHub;

    QObject* m_pTarget;
    QThread* m_pThread;
    std::function<void()> m_fnRun;
    std::shared_ptr<CHub> m_spHub;
    // Under the hub's mutex: this is in the hub's list of work to run.
    bool m_bQueued = false;
};

} // namespace UiDataController

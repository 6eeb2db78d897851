#pragma once
// CCarriedCalls carries a host call made on any thread to the user-interface thread, runs it there,
// and hands its result and its last error back to the calling thread. It is the one way the
// host-facing delegates reach what lives on the user-interface thread (panels and their cloud
// clients, timers, models), whichever thread the host calls them on: a host thread, the
// notification loop (a host observer that commands a panel), the plug-in's worker.
//
//   bool CDeviceDelegate::Arm(int iArea) // any thread
//   {
//       return CCarriedCalls::Carry([&] { return m_srPanel->Arm(iArea); });
//   }
//   ...
//   // every wait of the user-interface thread is made through it, so that it serves calls meanwhile:
//   CCarriedCalls::WaitOnUiThread(lock, m_cvChanged, [&] { return !IsBeingCalledLocked(pObserver); });
//
// Why a queue served from inside waits, and not a blocking queued call: a host observer runs on the
// notification loop and may command a panel while the user-interface thread waits for that very
// observer (CObserverList::RemoveObserverAndWait). A blocking queued call would wait for the event
// loop of a thread that waits for the caller: both wait forever. Here the caller queues its call
// and wakes the user-interface thread twice over: through its event loop (its event dispatcher's
// wake-up; the dispatcher's next pass, in any loop, serves) and through the wait it may be in
// (WaitOnUiThread is notified when a call is queued and runs it before it waits on). So a caller
// waits only for a thread that is running its loop, serving inside a wait, or going (see "Without
// an application object"), never for one that waits for the caller. Nothing here polls (the host's
// exit drain, which sees only the thread's events, looks at them every 10 ms:
// MessageLoopForNotify.h). What is left to the callers: a carried call must not wait for its own
// caller (see the thread rules).
//
// What the caller gets: fn's result; and the last error (Base::Error, per thread) as fn left it on
// the user-interface thread, set on the caller's thread. fn starts with the caller's last error,
// so a call that sets none leaves the caller's as it was, as a direct call would; the
// user-interface thread's own last error is put back afterwards. An exception thrown by fn is
// rethrown on the caller's thread (it never reaches Qt's event loop).
//
// Where a call runs: directly, on the calling thread, when that is the user-interface thread (also
// from inside a carried call: nested calls run at once) or when there is no user-interface thread
// to carry it to (see below). Elsewhere it is queued; queued calls run one at a time, in the order
// they were queued, on the user-interface thread. A carried call may itself wait through
// WaitOnUiThread, and is then served by it like any other wait (the calls queued meanwhile run
// inside it).
//
// Without an application object:
// - before the first one is made (start-up, programs without one) every call runs at once on the
//   calling thread: there is no user-interface thread yet;
// - when the application object is destroyed, the calls still queued run first, on the
//   user-interface thread, at the start of its destructor, while Qt is still whole;
// - after that, a call on the thread that ran the application runs there at once; a call on any
//   other thread does not run: Carry answers R{} (false for bool) and sets kErrorNoUiThread as the
//   caller's last error.
// While the application object lives and its thread is not running its loop (before exec, after
// it returns), queued calls wait until that thread serves: its waits do (the host's exit drain
// also handles events while it drains and while it stops the notification loop), and so does the
// application object's destruction. A user-interface thread blocked elsewhere for good (a wait
// that does not go through WaitOnUiThread) keeps its callers waiting: every wait of the plug-in
// on that thread goes through it or through WaitServing.
//
// Thread rules: Carry from any thread. Serve does something only on the user-interface thread.
// WaitOnUiThread from any thread (off the user-interface thread it is a plain wait); the caller
// holds the lock, and the lock is released while calls run, as a condition wait may release it at
// any time. The one lock order: a lock used by a wait of the user-interface thread, then the
// queue's lock; a caller takes the wait's lock only after it let go of the queue's. So a caller
// holds no lock that such a wait uses while it carries a call (and by the plug-in's rule none of
// its list, element, registry or transaction locks at all: the user-interface thread may need one
// to run the call). Observer registration is never carried: it must run on the caller's thread,
// where CObserverList tells a call from inside its own notification; carried to this thread,
// RemoveObserverAndWait from inside an observer would wait for the observer that waits for it.

#include <Base/DeleteOnUiThread.h>
#include <Base/Error.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace CorvaneDevicePlugin
{

class CCarriedCalls
{
public:
    CCarriedCalls() = delete;

    // A call that cannot reach the user-interface thread any more (its application object is gone)
    // answers this, the answer of an invalidated panel: by then Uninit has invalidated them all,
    // so the host meets one answer for "the plug-in's objects are gone".
    static constexpr Base::Error::ErrorCode kErrorNoUiThread{0, 2};

    // Runs fn() on the user-interface thread (see the top of this file) and answers its result.
    // R is fn's result type: void, or a default-constructible value (R{} when the call could not
    // run).
    template <class F> static std::invoke_result_t<F&> Carry(F&& fn);

    // Runs every call queued now, and those queued while it runs; answers how many. Only on the
    // user-interface thread (elsewhere it does nothing); the event loop does this by itself.
    static int Serve();

    // cv.wait(lock, pred) that, on the user-interface thread, runs the calls queued before and
    // during the wait (with the lock released) and is woken when one is queued.
    template <class TPred>
    static void WaitOnUiThread(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TPred pred);

    // Makes a blocking call that cannot serve by itself (a thread join: stopping the worker, whose
    // last task may be carrying a call). On the user-interface thread fnBlocking runs on a helper
    // thread while this thread serves carried calls until it returns; elsewhere it runs here. An
    // exception fnBlocking throws is rethrown here.
    template <class F> static void WaitServing(F&& fnBlocking);

    // Calls queued and not yet run; lets tests see that one waits.
    static size_t QueuedCalls();

    // The queue and the application's state (CarriedCalls.cpp; named here only so that Qt's
    // start-up and clean-up routines there can reach it).
    struct CState;

private:
    // A call as the queue sees it: a function and its context on the caller's stack.
    using Runner = void (*)(void* pContext);
    enum class EOutcome
    {
        kRan,
        kRunHere,
        kNoUiThread,
    };

    // One wait of the user-interface thread that queued calls must wake: registered for the length
    // of WaitOnUiThread (innermost last, since waits nest only through the calls they run).
    class CWaiter
    {
    public:
        CWaiter(std::unique_lock<std::mutex>& lock, std::condition_variable& cv);
        ~CWaiter();
        CWaiter(const CWaiter&) = delete;
        CWaiter& operator=(const CWaiter&) = delete;

        bool HasQueuedCalls() const;
        // Unregisters, with the lock held. False when a caller was still on its way to notify
        // this wait: the lock was released until it was done, and the predicate must be read
        // again (the wait stays registered).
        bool TryLeave();

        std::unique_lock<std::mutex>& m_lock;
        // The lock's mutex, as callers that notify this wait take it.
        std::mutex& m_mutex;
        std::condition_variable& m_cv;
        // Callers that read this wait under the queue's lock and have not yet notified it.
        int m_iNotifying = 0;
        bool m_bRegistered = false;
    };

    // True where a call runs at once: on the user-interface thread, while there is none yet, and
    // on the thread that ran an application object that is gone.
    static bool RunsHere() { return Base::CDeleteOnUiThread::OnDestructionThread(); }
    template <class T> static void* ContextOf(T& object)
    {
        return const_cast<void*>(static_cast<const void*>(std::addressof(object)));
    }
    // Queues the call and waits until it ran; rethrows what it threw.
    static EOutcome CarryElsewhere(Runner pRun, void* pContext);
    // Serve without the thread check, for the waits (which know) and the application's end.
    static int ServeQueued();
    // Runs fnBlocking's runner on a helper thread and serves until it returns.
    static void RunOnHelperServing(Runner pRun, void* pContext);
};

template <class F> std::invoke_result_t<F&> CCarriedCalls::Carry(F&& fn)
{
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_reference_v<R>,
                  "a carried call answers a value, not a reference into the other thread");
    if (RunsHere())
        return fn();
    if constexpr (std::is_void_v<R>)
    {
        auto run = [](void* pContext) { (*static_cast<std::remove_reference_t<F>*>(pContext))(); };
        const EOutcome eOutcome = CarryElsewhere(run, ContextOf(fn));
        if (eOutcome == EOutcome::kRunHere)
            fn();
        else if (eOutcome == EOutcome::kNoUiThread)
            Base::Error::SetLastError(kErrorNoUiThread);
    }
    else
    {
        static_assert(std::is_default_constructible_v<R>, "a carried call that cannot run answers R{}");
        struct CContext
        {
            std::remove_reference_t<F>& fn;
            std::optional<R> result;
        } context{fn, std::nullopt};
        auto run = [](void* pContext)
        {
            auto& ctx = *static_cast<CContext*>(pContext);
            ctx.result.emplace(ctx.fn());
        };
        switch (CarryElsewhere(run, &context))
        {
        case EOutcome::kRan:
            return std::move(*context.result);
        case EOutcome::kRunHere:
            return fn();
        case EOutcome::kNoUiThread:
            break;
        }
        Base::Error::SetLastError(kErrorNoUiThread);
        return R{};
    }
}

template <class TPred>
void CCarriedCalls::WaitOnUiThread(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                   TPred pred)
{
    // The common case first: nothing to wait for, and no look at the thread (that takes a lock).
    if (pred())
        return;
    if (!Base::CDeleteOnUiThread::OnUiThread())
    {
        cv.wait(lock, pred);
        return;
    }
    CWaiter waiter(lock, cv);
    for (;;)
    {
        if (pred())
        {
            if (waiter.TryLeave())
                return;
            continue;
        }
        if (waiter.HasQueuedCalls())
        {
            // Without the lock: a call may use what it guards (an observer that registers again).
            lock.unlock();
            ServeQueued();
            lock.lock();
            continue;
        }
        cv.wait(lock);
    }
}

template <class F> void CCarriedCalls::WaitServing(F&& fnBlocking)
{
    if (!Base::CDeleteOnUiThread::OnUiThread())
    {
        fnBlocking();
        return;
    }
    RunOnHelperServing([](void* pContext) { (*static_cast<std::remove_reference_t<F>*>(pContext))(); },
                       ContextOf(fnBlocking));
}

} // namespace CorvaneDevicePlugin

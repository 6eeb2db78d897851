#include "CarriedCalls.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <deque>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace CorvaneDevicePlugin
{

namespace
{

// One queued call, on its caller's stack until it ran.
struct CQueuedCall
{
    CQueuedCall(void (*pRunIn)(void*), void* pContextIn)
        : pRun(pRunIn), pContext(pContextIn), lastError(Base::Error::GetLastError())
    {
    }

    void (*pRun)(void*);
    void* pContext;
    // In: the caller's last error, for the call to start with. Out: as the call left it.
    Base::Error::ErrorCode lastError;
    std::exception_ptr pException;
    // Under the queue's lock.
    bool bDone = false;
    std::condition_variable cvDone;
};

enum class EApplication
{
    kNone,
    kRunning,
    kGone,
};

void RunCall(CQueuedCall& call)
{
    const Base::Error::ErrorCode ownError = Base::Error::GetLastError();
    Base::Error::SetLastError(call.lastError);
    try
    {
        call.pRun(call.pContext);
    }
    catch (...)
    {
        call.pException = std::current_exception();
    }
    call.lastError = Base::Error::GetLastError();
    Base::Error::SetLastError(ownError);
}

} // namespace

// The queue and what it knows about the application object. The application is followed through
// Qt's start-up and clean-up routines rather than read from QCoreApplication::instance(), which
// another thread may not read while the object is being made or destroyed; and its end must be
// seen in time to run the calls still queued while Qt is whole (the queued wake-up would be dropped
// with the object).
struct CCarriedCalls::CState
{
    static CState& Get()
    {
        // Left alive on purpose: calls may come from static destructors at exit.
        static auto* s_pState = new CState;
        return *s_pState;
    }

    // Run by the application object's constructor on its thread, or when this code is loaded
    // after one was made.
    static void OnApplicationMade()
    {
        CState& state = Get();
        QCoreApplication* pApp = QCoreApplication::instance();
        // The application's constructor has made its thread's dispatcher by the time this runs.
        QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance(pApp->thread());
        if (pDispatcher)
        {
            // The dispatcher as context: the calls run on its thread, in every pass of every event
            // loop (nested ones too), and the connections end with it.
            for (auto pSignal : {&QAbstractEventDispatcher::awake, &QAbstractEventDispatcher::aboutToBlock})
                QObject::connect(pDispatcher, pSignal, pDispatcher, [] { OnWoken(); });
        }
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            state.m_pDispatcher = pDispatcher;
            state.m_pApp = pApp;
            state.m_eApplication = EApplication::kRunning;
            state.m_bWakePosted = false;
            state.m_bPostRoutineAdded = true;
        }
        qAddPostRoutine(&CState::OnApplicationGone);
    }

    // First thing in the application object's destructor, on its thread: the calls queued so far
    // run now; from here on calls from other threads are refused (CarryElsewhere).
    static void OnApplicationGone()
    {
        CState& state = Get();
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            state.m_pApp = nullptr;
            state.m_pDispatcher = nullptr;
            state.m_eApplication = EApplication::kGone;
            state.m_bWakePosted = false;
            state.m_bPostRoutineAdded = false;
        }
        ServeQueued();
    }

    // The dispatcher's pass after a wake-up (or the queued invocation without a dispatcher).
    static void OnWoken()
    {
        CState& state = Get();
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            if (!state.m_bWakePosted)
                return;
            state.m_bWakePosted = false;
        }
        ServeQueued();
    }

    std::mutex m_mutex;
    // A caller has notified the wait it read (CWaiter::m_iNotifying went down).
    std::condition_variable m_cvNotified;
    std::deque<CQueuedCall*> m_queue;
    // The waits of the user-interface thread, innermost last.
    std::vector<CWaiter*> m_vecWaiters;
    EApplication m_eApplication = EApplication::kNone;
    QCoreApplication* m_pApp = nullptr;
    QAbstractEventDispatcher* m_pDispatcher = nullptr;
    // One wake-up for a batch of calls.
    bool m_bWakePosted = false;
    bool m_bPostRoutineAdded = false;
};

namespace
{

void OnApplicationMade()
{
    CCarriedCalls::CState::OnApplicationMade();
}

// A module unloaded while the application object lives must not leave its clean-up routine behind.
struct CPostRoutineRemover
{
    ~CPostRoutineRemover()
    {
        CCarriedCalls::CState& state = CCarriedCalls::CState::Get();
        bool bAdded = false;
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            std::swap(bAdded, state.m_bPostRoutineAdded);
        }
        if (bAdded)
            qRemovePostRoutine(&CCarriedCalls::CState::OnApplicationGone);
    }
} g_postRoutineRemover;

} // namespace

Q_COREAPP_STARTUP_FUNCTION(OnApplicationMade)

int CCarriedCalls::Serve()
{
    if (!Base::CDeleteOnUiThread::OnUiThread())
        return 0;
    return ServeQueued();
}

size_t CCarriedCalls::QueuedCalls()
{
    CState& state = CState::Get();
    std::lock_guard<std::mutex> lock(state.m_mutex);
    return state.m_queue.size();
}

int CCarriedCalls::ServeQueued()
{
    CState& state = CState::Get();
    int iRun = 0;
    for (;;)
    {
        // One at a time: a call that waits serves the ones behind it from inside its wait.
        CQueuedCall* pCall = nullptr;
        {
            std::lock_guard<std::mutex> lock(state.m_mutex);
            if (state.m_queue.empty())
                return iRun;
            pCall = state.m_queue.front();
            state.m_queue.pop_front();
        }
        RunCall(*pCall);
        {
            // Under the lock: the caller may return, and its call go, as soon as it sees bDone.
            std::lock_guard<std::mutex> lock(state.m_mutex);
            pCall->bDone = true;
            pCall->cvDone.notify_one();
        }
        ++iRun;
    }
}

CCarriedCalls::EOutcome CCarriedCalls::CarryElsewhere(Runner pRun, void* pContext)
{
    CState& state = CState::Get();
    CQueuedCall call(pRun, pContext);
    CWaiter* pWaiter = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.m_mutex);
        if (state.m_eApplication == EApplication::kGone)
            return EOutcome::kNoUiThread;
        // The application object is being made right now (its start-up routines have not reached
        // ours yet): there is no loop to carry to.
        if (state.m_eApplication == EApplication::kNone)
            return EOutcome::kRunHere;
        state.m_queue.push_back(&call);
        if (!state.m_bWakePosted)
        {
            // Under the lock, so that the application object cannot start going in between (its end
            // takes this lock before it runs what is queued). The wake-up does not travel through
            // Qt's posted events: a queued call from this thread would grow the user-interface
            // thread's list of posted events under Qt's own lock, which a thread sanitizer cannot
            // see in an uninstrumented Qt, so that thread's later compaction of the list would read
            // as a race. The dispatcher's wake-up is thread-safe and seen, and its next pass serves.
            state.m_bWakePosted = true;
            if (state.m_pDispatcher)
                state.m_pDispatcher->wakeUp();
            else
                QMetaObject::invokeMethod(
                    state.m_pApp, [] { CState::OnWoken(); }, Qt::QueuedConnection);
        }
        if (!state.m_vecWaiters.empty())
        {
            pWaiter = state.m_vecWaiters.back();
            ++pWaiter->m_iNotifying;
        }
    }
    if (pWaiter)
    {
        // Taking the wait's lock, after the call is queued and outside the queue's lock, is what
        // makes the notification land: the waiter holds that lock from its look at the queue until
        // it sleeps, so it either saw the call or is asleep now. The wait cannot end before
        // m_iNotifying is down again (CWaiter::TryLeave), so its lock and condition still exist.
        {
            std::lock_guard<std::mutex> waitLock(pWaiter->m_mutex);
        }
        pWaiter->m_cv.notify_all();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        if (--pWaiter->m_iNotifying == 0)
            state.m_cvNotified.notify_all();
    }
    {
        std::unique_lock<std::mutex> lock(state.m_mutex);
        call.cvDone.wait(lock, [&call] { return call.bDone; });
    }
    Base::Error::SetLastError(call.lastError);
    if (call.pException)
        std::rethrow_exception(call.pException);
    return EOutcome::kRan;
}

void CCarriedCalls::RunOnHelperServing(Runner pRun, void* pContext)
{
    std::mutex mutex;
    std::condition_variable cvDone;
    bool bDone = false;
    std::exception_ptr pException;
    std::thread helper;
    try
    {
        helper = std::thread(
            [&]
            {
                try
                {
                    pRun(pContext);
                }
                catch (...)
                {
                    pException = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(mutex);
                bDone = true;
                cvDone.notify_all();
            });
    }
    catch (const std::system_error&)
    {
        // No thread to spare: make the call here, as it was made before carried calls existed.
        pRun(pContext);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        WaitOnUiThread(lock, cvDone, [&bDone] { return bDone; });
    }
    helper.join();
    if (pException)
        std::rethrow_exception(pException);
}

CCarriedCalls::CWaiter::CWaiter(std::unique_lock<std::mutex>& lock, std::condition_variable& cv)
    : m_lock(lock), m_mutex(*lock.mutex()), m_cv(cv)
{
    // The wait's lock is held here, then the queue's: the one order of the two (see the header).
    CState& state = CState::Get();
    std::lock_guard<std::mutex> queueLock(state.m_mutex);
    state.m_vecWaiters.push_back(this);
    m_bRegistered = true;
}

CCarriedCalls::CWaiter::~CWaiter()
{
    // Only when the predicate threw: the normal way out has left already.
    if (!m_bRegistered)
        return;
    if (!m_lock.owns_lock())
        m_lock.lock();
    while (!TryLeave())
    {
    }
}

bool CCarriedCalls::CWaiter::HasQueuedCalls() const
{
    CState& state = CState::Get();
    std::lock_guard<std::mutex> queueLock(state.m_mutex);
    return !state.m_queue.empty();
}

bool CCarriedCalls::CWaiter::TryLeave()
{
    CState& state = CState::Get();
    std::unique_lock<std::mutex> queueLock(state.m_mutex);
    if (m_iNotifying == 0)
    {
        auto it = std::find(state.m_vecWaiters.begin(), state.m_vecWaiters.end(), this);
        if (it != state.m_vecWaiters.end())
            state.m_vecWaiters.erase(it);
        m_bRegistered = false;
        return true;
    }
    // A caller is on its way to take the wait's lock: let it through, then look again.
    queueLock.unlock();
    m_lock.unlock();
    queueLock.lock();
    state.m_cvNotified.wait(queueLock, [this] { return m_iNotifying == 0; });
    queueLock.unlock();
    m_lock.lock();
    return false;
}

} // namespace CorvaneDevicePlugin

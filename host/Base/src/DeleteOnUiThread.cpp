#include <Base/DeleteOnUiThread.h>
#include <Base/Log.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Base
{

namespace
{

struct CPendingDeletion
{
    const void* pObject;
    void (*pDeleter)(const void*);
};

// What the policy knows about the application object. Kept in our own lock rather than read from
// QCoreApplication::instance(), which another thread may not read while the application object
// is being made or destroyed; and deletions travel through our own queue, so that their hand-over
// is ordered by a lock every checker sees.
//
// The wake-up does not travel through Qt's posted events either: a queued call from another
// thread grows the user-interface thread's list of posted events under Qt's own lock, which a
// thread sanitizer cannot see in an uninstrumented Qt, and the user-interface thread's later
// compaction of that list then reads as a race. Instead the other thread wakes the user-interface
// thread's event dispatcher (thread-safe), and the dispatcher's awake() and aboutToBlock(), which
// it emits on its own thread in every pass of every event loop (nested ones too), run the
// deletions handed over.
class CUiThreadState
{
public:
    static CUiThreadState& Get()
    {
        // Left alive on purpose: releases may come from static destructors at exit.
        static auto* s_pState = new CUiThreadState;
        return *s_pState;
    }

    void ApplicationMade()
    {
        QCoreApplication* pApp = QCoreApplication::instance();
        // The application's constructor has made its thread's dispatcher by the time this runs.
        QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance(pApp->thread());
        if (pDispatcher)
        {
            // The dispatcher as context: the calls run on its thread, and end with it.
            for (auto pSignal : {&QAbstractEventDispatcher::awake, &QAbstractEventDispatcher::aboutToBlock})
                QObject::connect(pDispatcher, pSignal, pDispatcher, [] { Get().RunPending(); });
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pApp = pApp;
            m_pDispatcher = pDispatcher;
            m_pUiThread = pApp->thread();
            // Made by the application's constructor on its own thread, except when this library
            // was loaded after the application object existed.
            m_bKnowThreadId = QThread::currentThread() == m_pUiThread;
            m_uiThreadId = std::this_thread::get_id();
            m_bAppGone = false;
        }
        qAddPostRoutine(&CUiThreadState::OnApplicationGone);
    }

    void Delete(const void* pObject, void (*pDeleter)(const void*), bool bLater)
    {
        enum class EWhat
        {
            kNow,
            kHandedOver,
            kLeft,
        } eWhat = EWhat::kNow;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pApp && (bLater || !OnUiThreadLocked()))
            {
                m_vecPending.push_back(CPendingDeletion{pObject, pDeleter});
                // One wake-up for a batch; under the lock, so that the application object (and
                // its dispatcher with it) cannot start going in between.
                if (!m_bWoken)
                {
                    m_bWoken = true;
                    if (m_pDispatcher)
                        m_pDispatcher->wakeUp();
                }
                eWhat = EWhat::kHandedOver;
            }
            else if (!m_pApp && m_bAppGone && !OnUiThreadLocked())
            {
                eWhat = EWhat::kLeft;
            }
        }
        if (eWhat == EWhat::kNow)
            pDeleter(pObject);
        else if (eWhat == EWhat::kLeft)
            CSingleton<details::CLog>::Instance()->Error(
                "base",
                "a counted object of the user-interface thread was released on another thread after the "
                "application object was destroyed; it is left undeleted",
                LOG4CXX_LOCATION);
    }

    bool OnDestructionThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return (!m_pApp && !m_bAppGone) || OnUiThreadLocked();
    }

    bool OnUiThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pApp && OnUiThreadLocked();
    }

    int Pending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_vecPending.size()) + m_iRunning;
    }

    int RunPending()
    {
        std::vector<CPendingDeletion> vecTaken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Also the fast path of every pass of the event loops: one uncontended lock.
            if (m_vecPending.empty() || !OnUiThreadLocked())
                return 0;
            vecTaken.swap(m_vecPending);
            m_bWoken = false;
            m_iRunning += static_cast<int>(vecTaken.size());
        }
        // Outside the lock: a destructor may release other objects of this policy.
        for (const CPendingDeletion& deletion : vecTaken)
            deletion.pDeleter(deletion.pObject);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_iRunning -= static_cast<int>(vecTaken.size());
        return static_cast<int>(vecTaken.size());
    }

private:
    // Called by the application object's destructor, first thing, on the user-interface thread.
    static void OnApplicationGone()
    {
        CUiThreadState& state = Get();
        state.RunPending();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        state.m_pApp = nullptr;
        state.m_pDispatcher = nullptr;
        state.m_bAppGone = true;
        if (!state.m_bKnowThreadId)
            state.m_pUiThread = nullptr;
        // Deletions handed over from now on are done at once (see Delete).
        state.m_bWoken = false;
    }

    bool OnUiThreadLocked() const
    {
        if (m_bKnowThreadId)
            return std::this_thread::get_id() == m_uiThreadId;
        return m_pUiThread && QThread::currentThread() == m_pUiThread;
    }

    std::mutex m_mutex;
    QCoreApplication* m_pApp = nullptr;
    QThread* m_pUiThread = nullptr;
    bool m_bKnowThreadId = false;
    std::thread::id m_uiThreadId;
    bool m_bAppGone = false;
    // The user-interface thread's, while the application object lives.
    QAbstractEventDispatcher* m_pDispatcher = nullptr;
    std::vector<CPendingDeletion> m_vecPending;
    int m_iRunning = 0;
    // The dispatcher was woken for what is in m_vecPending.
    bool m_bWoken = false;
};

void OnApplicationMade()
{
    CUiThreadState::Get().ApplicationMade();
}

} // namespace

// Runs in the constructor of every application object (and at once when this library is loaded
// after one was made).
Q_COREAPP_STARTUP_FUNCTION(OnApplicationMade)

bool CDeleteOnUiThread::OnDestructionThread()
{
    return CUiThreadState::Get().OnDestructionThread();
}

bool CDeleteOnUiThread::OnUiThread()
{
    return CUiThreadState::Get().OnUiThread();
}

int CDeleteOnUiThread::PendingDeletions()
{
    return CUiThreadState::Get().Pending();
}

int CDeleteOnUiThread::RunPendingDeletions()
{
    return CUiThreadState::Get().RunPending();
}

void CDeleteOnUiThread::Delete(const void* pObject, Deleter pDeleter, bool bLater)
{
    CUiThreadState::Get().Delete(pObject, pDeleter, bLater);
}

} // namespace Base

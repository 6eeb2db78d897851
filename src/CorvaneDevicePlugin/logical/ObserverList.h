#pragma once
// CObserverList<TObserver> is the list of the host's observers of one entity (a panel, a zone, an
// area, an output, the registry). Observers are not owned; they are kept in registration order,
// and one observer added twice is called twice.
//
//   CObserverList<nolvek::IAbstractRegionObserver> m_observers;
//   m_observers.AddObserver(pObserver);
//   m_observers.Notify(&nolvek::IAbstractRegionObserver::UpdateRegionState, param); // on the loop
//   m_observers.RemoveObserverAndWait(pObserver); // before the observer is destroyed
//
// Notify takes the observer operation to call, because each host interface names its notification
// differently.
//
// Why no lock is held while an observer runs: observers call back into the list (they add or remove
// themselves or others from inside their notification), and a lock held across the call would
// deadlock them or, worked around with a try-lock, leave removals queued for a notification that
// may never come. So the one mutex guards only the entries and the notification's bookkeeping; a
// notification reads the next entry under it and calls the observer without it. An entry removed
// while a notification runs is marked removed at once (no later position of any running
// notification calls it) and erased when the outermost notification ends; an entry added while a
// notification runs is called from the next notification on.
//
// Thread rules: every operation may be called from any thread, also from inside a notification of
// the same list. Notifications of one list run one at a time: Notify on a second thread waits until
// the first one ends (a notification called from inside a notification on the same thread runs at
// once, nested). RemoveObserver never waits: a call of that observer already begun on another
// thread may still be running when it returns. RemoveObserverAndWait also waits until no
// notification on another thread is calling that observer; called from inside a notification on
// its own thread it does not wait for that thread's calls (they are on its own stack, and waiting
// would deadlock), so the observer is only not called again. The list must outlive every Notify
// running on it (entities hold their list as a member and are kept alive by the notification's
// counted reference).
//
// The waits (RemoveObserverAndWait, and Notify waiting for its turn) go through
// CCarriedCalls::WaitOnUiThread: on the user-interface thread they run the calls carried there
// while they wait, with the list's lock released. An observer on the notification loop that
// commands a panel carries that command to the user-interface thread; if that thread is waiting
// for this very observer, it runs the command and the observer ends. Such a carried call may use
// the list (add, remove, remove and wait for other observers) but must not Notify it: notifications
// run on the notification loop (PostNotification), and one started from a carried call would wait
// for the notification whose observer waits for that call.

#include "CarriedCalls.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace CorvaneDevicePlugin
{

template <class TObserver> class CObserverList
{
public:
    CObserverList() = default;
    ~CObserverList()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        assert(m_iDepth == 0 && "an observer list destroyed while it notifies");
    }
    CObserverList(const CObserverList&) = delete;
    CObserverList& operator=(const CObserverList&) = delete;

    // Appends the observer (no duplicate check). False for null.
    bool AddObserver(TObserver* pObserver)
    {
        if (!pObserver)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecEntries.push_back(CEntry{pObserver, false});
        return true;
    }

    // Takes one entry of the observer out. False for null; true otherwise, also when the observer
    // was not registered.
    bool RemoveObserver(TObserver* pObserver)
    {
        if (!pObserver)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        RemoveOneLocked(pObserver);
        return true;
    }

    // As RemoveObserver, and on return no notification on another thread is calling the observer,
    // so it may be destroyed (see the top of this file for a call from inside a notification).
    bool RemoveObserverAndWait(TObserver* pObserver)
    {
        if (!pObserver)
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        RemoveOneLocked(pObserver);
        if (m_notifyingThread == std::this_thread::get_id())
            return true;
        ++m_iWaitingRemovals;
        CCarriedCalls::WaitOnUiThread(lock, m_cvChanged, [&] { return !IsBeingCalledLocked(pObserver); });
        --m_iWaitingRemovals;
        return true;
    }

    // Calls (pObserver->*pNotify)(param) for every observer registered when the notification
    // starts, in order, skipping entries removed meanwhile.
    template <class TParam> void Notify(void (TObserver::*pNotify)(const TParam&), const TParam& param)
    {
        CNotification notification(*this);
        for (size_t i = 0; i < notification.End(); ++i)
        {
            TObserver* pObserver = notification.Enter(i);
            if (!pObserver)
                continue;
            CCallGuard call(notification);
            (pObserver->*pNotify)(param);
        }
    }

    // Observers registered now (duplicates counted, entries removed during a running notification
    // not counted).
    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_vecEntries.begin(), m_vecEntries.end(),
                                                 [](const CEntry& entry) { return !entry.bRemoved; }));
    }
    // Threads waiting inside RemoveObserverAndWait now; lets tests see that one really waits.
    int WaitingRemovals() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iWaitingRemovals;
    }

private:
    struct CEntry
    {
        TObserver* pObserver;
        bool bRemoved;
    };

    // One level of Notify: waits for its turn, then keeps the thread, the depth, the position and
    // the observer being called up to date, and compacts the entries when the outermost level ends,
    // also when an observer throws.
    class CNotification
    {
    public:
        explicit CNotification(CObserverList& list) : m_list(list)
        {
            std::unique_lock<std::mutex> lock(m_list.m_mutex);
            const std::thread::id self = std::this_thread::get_id();
            CCarriedCalls::WaitOnUiThread(
                lock, m_list.m_cvChanged,
                [&] { return m_list.m_iDepth == 0 || m_list.m_notifyingThread == self; });
            m_list.m_notifyingThread = self;
            ++m_list.m_iDepth;
            m_list.m_vecPositions.push_back(0);
            m_iEnd = m_list.m_vecEntries.size();
        }
        ~CNotification()
        {
            std::lock_guard<std::mutex> lock(m_list.m_mutex);
            m_list.m_vecPositions.pop_back();
            if (--m_list.m_iDepth == 0)
            {
                m_list.m_notifyingThread = std::thread::id();
                m_list.m_vecEntries.erase(std::remove_if(m_list.m_vecEntries.begin(),
                                                         m_list.m_vecEntries.end(),
                                                         [](const CEntry& entry) { return entry.bRemoved; }),
                                          m_list.m_vecEntries.end());
            }
            m_list.m_cvChanged.notify_all();
        }
        CNotification(const CNotification&) = delete;
        CNotification& operator=(const CNotification&) = delete;

        size_t End() const { return m_iEnd; }

        // The observer at position i, now marked as being called; null when that entry was
        // removed. Reading the mark and recording the call under one lock is what lets
        // RemoveObserverAndWait trust that an unmarked observer is not about to be called.
        TObserver* Enter(size_t i)
        {
            std::lock_guard<std::mutex> lock(m_list.m_mutex);
            m_list.m_vecPositions.back() = i + 1;
            const CEntry& entry = m_list.m_vecEntries[i];
            if (entry.bRemoved)
                return nullptr;
            m_list.m_vecCalling.push_back(entry.pObserver);
            return entry.pObserver;
        }
        void Leave()
        {
            std::lock_guard<std::mutex> lock(m_list.m_mutex);
            m_list.m_vecCalling.pop_back();
            if (m_list.m_iWaitingRemovals > 0)
                m_list.m_cvChanged.notify_all();
        }

    private:
        CObserverList& m_list;
        size_t m_iEnd = 0;
    };

    class CCallGuard
    {
    public:
        explicit CCallGuard(CNotification& notification) : m_notification(notification) {}
        ~CCallGuard() { m_notification.Leave(); }
        CCallGuard(const CCallGuard&) = delete;
        CCallGuard& operator=(const CCallGuard&) = delete;

    private:
        CNotification& m_notification;
    };

    // Outside a notification the first entry goes at once. During one, the entry is only marked
    // (positions stay stable for the running loops), and the one marked is the first that the
    // innermost notification has not reached yet, so an observer that removes itself is not called
    // again by the same notification even when it was added twice; when every entry is behind it,
    // the first one.
    void RemoveOneLocked(TObserver* pObserver)
    {
        auto matches = [pObserver](const CEntry& entry)
        { return !entry.bRemoved && entry.pObserver == pObserver; };
        if (m_iDepth == 0)
        {
            auto it = std::find_if(m_vecEntries.begin(), m_vecEntries.end(), matches);
            if (it != m_vecEntries.end())
                m_vecEntries.erase(it);
            return;
        }
        const size_t iReached = std::min(m_vecPositions.back(), m_vecEntries.size());
        auto it = std::find_if(m_vecEntries.begin() + static_cast<std::ptrdiff_t>(iReached),
                               m_vecEntries.end(), matches);
        if (it == m_vecEntries.end())
            it = std::find_if(m_vecEntries.begin(), m_vecEntries.end(), matches);
        if (it != m_vecEntries.end())
            it->bRemoved = true;
    }

    bool IsBeingCalledLocked(TObserver* pObserver) const
    {
        return std::find(m_vecCalling.begin(), m_vecCalling.end(), pObserver) != m_vecCalling.end();
    }

    mutable std::mutex m_mutex;
    // Signalled when a call or a notification ends.
    std::condition_variable m_cvChanged;
    std::vector<CEntry> m_vecEntries;
    // The thread whose notification runs (none while m_iDepth is 0), how deeply nested, the position
    // each level has reached, and the observers it is calling now (innermost last).
    std::thread::id m_notifyingThread;
    int m_iDepth = 0;
    std::vector<size_t> m_vecPositions;
    std::vector<TObserver*> m_vecCalling;
    int m_iWaitingRemovals = 0;
};

} // namespace CorvaneDevicePlugin

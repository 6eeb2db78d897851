#pragma once
// CEventObserverRegistry is the process-wide list of the plug-in's event observers: the event
// manager that the host takes from the plug-in hands every event it is given to each of them.
//
//   CEventObserverRegistry::Instance()->AddObserver(pObserver);
//   CEventObserverRegistry::Instance()->NotifyEvent(uEvent);   // pObserver->UpdateEvent(uEvent)
//   CEventObserverRegistry::Instance()->RemoveObserver(pObserver);
//
// Observers are not owned and are called in registration order. Nothing in the plug-in registers
// one today, so the list is empty and an event goes nowhere.
//
// Thread rules: every operation from any thread. NotifyEvent holds the list's shared lock while the
// observers run, so that an observer is never removed half-way through a call; notifications on
// several threads run at once. So an observer must not add or remove observers from inside its
// call (that takes the lock exclusively on the same thread), and a removal waits until every call
// running then has returned.

#include <Base/Singleton.h>

#include <nolvek/IAbstractEventObserver.h>

#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <list>

namespace CorvaneDevicePlugin
{

class CEventObserverRegistry
{
public:
    static CEventObserverRegistry* Instance();

    CEventObserverRegistry(const CEventObserverRegistry&) = delete;
    CEventObserverRegistry& operator=(const CEventObserverRegistry&) = delete;

    // Appends the observer; false for null.
    bool AddObserver(nolvek::IAbstractEventObserver* pObserver);
    // Takes every entry of the observer out; false when it had none.
    bool RemoveObserver(nolvek::IAbstractEventObserver* pObserver);
    // Calls every observer's UpdateEvent with uEvent, in list order.
    void NotifyEvent(uintptr_t uEvent) const;

private:
    friend class Base::CSingleton<CEventObserverRegistry>;
    CEventObserverRegistry() = default;

    mutable boost::shared_mutex m_mutex;
    std::list<nolvek::IAbstractEventObserver*> m_listObservers;
};

} // namespace CorvaneDevicePlugin

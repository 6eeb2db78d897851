/*
 * Keeps raw observer pointers in one list behind a reader-writer lock, taken exclusively to add or
 * remove and shared to notify.
 */
#include "logical/delegates/EventObserverRegistry.h"

namespace CorvaneDevicePlugin
{

CEventObserverRegistry* CEventObserverRegistry::Instance()
{
    return Base::CSingleton<CEventObserverRegistry>::Instance();
}

bool CEventObserverRegistry::AddObserver(nolvek::IAbstractEventObserver* pObserver)
{
    if (!pObserver)
        return false;
    boost::unique_lock<boost::shared_mutex> lock(m_mutex);
    // An observer added twice is called twice per event, as nothing here looks for an earlier
    // entry.
    m_listObservers.push_back(pObserver);
    return true;
}

bool CEventObserverRegistry::RemoveObserver(nolvek::IAbstractEventObserver* pObserver)
{
    boost::unique_lock<boost::shared_mutex> lock(m_mutex);
    // Comparing sizes shows whether entries went: three entries, two of them this observer, leave
    // one and answer true.
    const size_t nBefore = m_listObservers.size();
    m_listObservers.remove(pObserver);
    return m_listObservers.size() != nBefore;
}

void CEventObserverRegistry::NotifyEvent(uintptr_t uEvent) const
{
    boost::shared_lock<boost::shared_mutex> lock(m_mutex);
    for (nolvek::IAbstractEventObserver* pObserver : m_listObservers)
        pObserver->UpdateEvent(uEvent);
}

} // namespace CorvaneDevicePlugin

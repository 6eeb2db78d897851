/*
 * Add and Cancel change the shared state under the mutex and then wake every waiter, whose
 * condition in WaitFor checks it again.
 */
#include "AlarmTally.h"

namespace NolvekHost
{

void CAlarmTally::Add()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iTotal;
        ++m_iUntaken;
    }
    m_cvChanged.notify_all();
}

CAlarmTally::EWait CAlarmTally::WaitFor(int iCount, std::chrono::milliseconds timeout, int& iSeen)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool bDone =
        m_cvChanged.wait_for(lock, timeout, [&] { return m_bCancelled || m_iUntaken >= iCount; });
    iSeen = m_iUntaken;
    // Cancelling wins even when enough alarms are there, and nothing is taken.
    if (m_bCancelled)
        return EWait::kCancelled;
    if (!bDone)
        return EWait::kTimeout;
    // With five untaken and iCount 2, iSeen is 5 and three stay for the next wait.
    m_iUntaken -= iCount;
    return EWait::kDone;
}

void CAlarmTally::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
    }
    m_cvChanged.notify_all();
}

int CAlarmTally::GetTotal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iTotal;
}

} // namespace NolvekHost

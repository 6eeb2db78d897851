/*
 * Swaps and calls the target under one mutex, so replacing or clearing it waits for a running
 * call.
 */
#include "AlarmRelay.h"

namespace NolvekHost
{

void CAlarmRelay::Attach(Target fnTarget)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnTarget = std::move(fnTarget);
}

void CAlarmRelay::Detach()
{
    Attach({});
}

void CAlarmRelay::Forward(const QByteArray& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fnTarget)
        m_fnTarget(text);
}

} // namespace NolvekHost

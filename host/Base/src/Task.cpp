#include <Base/Task.h>

#include <algorithm>

namespace Base
{

// Out of line so that the classes' vtables and type information live in libBase.so only.
CTask::~CTask() = default;
CCancelableTask::~CCancelableTask() = default;
CDelayTask::~CDelayTask() = default;

void CDelayTask::SetNextRunDelay(std::chrono::milliseconds delay)
{
    m_bPauseAsked = true;
    m_askedPause = std::max(delay, std::chrono::milliseconds(0));
}

std::chrono::milliseconds CDelayTask::TakeNextPause()
{
    if (m_bPauseAsked)
    {
        m_bPauseAsked = false;
        return m_askedPause;
    }
    const std::chrono::milliseconds pause = m_backOffPause;
    m_backOffPause = std::min(m_backOffPause * 2, std::chrono::milliseconds(kDelayTaskMaxPauseMs));
    return pause;
}

} // namespace Base

/*
 * Forwards the public loop operations to a CLoopCore, which does the queueing and the threading,
 * so this layer holds no lock or state of its own.
 */
#include <Base/MessageLoopBase.h>

#include "LoopCore.h"

namespace Base
{

CMessageLoopBase::CMessageLoopBase(const char* szThreadName)
    : m_pCore(std::make_shared<details::CLoopCore>(szThreadName ? szThreadName : "loop"))
{
}

CMessageLoopBase::~CMessageLoopBase()
{
    m_pCore->StopForDestruction();
}

bool CMessageLoopBase::PostTask(CTask* pTask)
{
    // Ownership passes here, before the core accepts or refuses, so the caller must not delete the
    // task even when the answer is false.
    return m_pCore->Post(std::unique_ptr<CTask>(pTask), false);
}

bool CMessageLoopBase::PostDelayTask(CDelayTask* pTask)
{
    return m_pCore->Post(std::unique_ptr<CTask>(pTask), true);
}

bool CMessageLoopBase::StartLoop()
{
    return m_pCore->Start();
}

void CMessageLoopBase::StopLoop()
{
    m_pCore->Stop();
}

bool CMessageLoopBase::IsLoopRunning() const
{
    return m_pCore->IsRunning();
}

} // namespace Base

/*
 * Invalidates its entity at once, then checks on each run whether the task is the last holder.
 */
#include "logical/DestroyEntityTask.h"

#include <utility>

namespace CorvaneDevicePlugin
{

CDestroyEntityTask::CDestroyEntityTask(Base::CScopedRefptr<CEntity> srEntity)
    : m_srEntity(std::move(srEntity))
{
    if (m_srEntity)
        m_srEntity->Invalidate();
}

CDestroyEntityTask::~CDestroyEntityTask() = default;

void CDestroyEntityTask::Run()
{
    // A null entity ends the task on its first run.
    if (!m_srEntity || m_srEntity->HasOneRef())
        SetStillDelay(false);
}

} // namespace CorvaneDevicePlugin

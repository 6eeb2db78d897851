#pragma once
// CDestroyEntityTask keeps a deleted panel or element alive until nobody else holds it, and then
// lets it go on the notification loop, so that every delegate, model or queued task that still
// holds it keeps working on a valid (but invalidated) object:
//
//   Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostDelayTask(
//       new CDestroyEntityTask(srZone)); // invalidated here: the observers hear kind 1000
//
// The task invalidates the entity when it is made. Each run checks whether the task holds the only
// reference; once it does, the task clears its delay flag and the loop deletes it, releasing that
// last reference, and the entity's destruction policy deletes the entity on the user-interface
// thread. Until then the loop runs it again later, with its back-off.
//
// Thread rules: made on any thread; run and deleted on the notification loop (or deleted unrun by
// the thread that stops the loop at exit, which releases the reference all the same).

#include "logical/Entity.h"

#include <Base/ScopedRefptr.h>
#include <Base/Task.h>

namespace CorvaneDevicePlugin
{

class CDestroyEntityTask : public Base::CDelayTask
{
public:
    explicit CDestroyEntityTask(Base::CScopedRefptr<CEntity> srEntity);
    ~CDestroyEntityTask() override;

    void Run() override;

private:
    Base::CScopedRefptr<CEntity> m_srEntity;
};

} // namespace CorvaneDevicePlugin

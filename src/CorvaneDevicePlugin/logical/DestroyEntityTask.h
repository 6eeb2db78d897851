#pragma once
// CDestroyEntityTask keeps a deleted panel or element alive until nobody else holds it, then lets
// it go on the notification loop:
//
//   Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostDelayTask(
//       new CDestroyEntityTask(srPanel)); // invalidated now, released once only the task holds it
//
// Every delegate, model or queued notification that still holds the entity keeps working on a
// valid (but invalidated) object. The task's release is the last one, and the entity's own
// destruction policy then deletes it on the user-interface thread (CEntity).
//
// Thread rules: made on any thread; run and deleted by the loop it is posted to.

#include "logical/Entity.h"

#include <Base/ScopedRefptr.h>
#include <Base/Task.h>

namespace CorvaneDevicePlugin
{

class CDestroyEntityTask : public Base::CDelayTask
{
public:
    explicit CDestroyEntityTask(Base::CScopedRefptr<CEntity> srEntity);

    void Run() override;

private:
    Base::CScopedRefptr<CEntity> m_srEntity;
};

} // namespace CorvaneDevicePlugin

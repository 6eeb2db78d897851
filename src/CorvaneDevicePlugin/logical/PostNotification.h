#pragma once
// PostNotification hands a change of an entity to its observers the one way the plug-in allows:
// as a task on the host's notification loop, bound to the entity through its runnable-method
// factory, so that the observers never run on the thread that made the change, see the changes of
// one entity in the order they happened, and a task still queued when the entity is destroyed (or
// its factory revoked) calls nothing.
//
//   void CCorvaneDevice::PostDeviceNotification(const Param& param)
//   {
//       PostNotification(m_factory, &CCorvaneDevice::NotifyObservers, param);
//   }
//   void CCorvaneDevice::NotifyObservers(const Param& param)
//   {
//       m_observers.Notify(&nolvek::IAbstractCorvaneDeviceObserver::UpdateCorvaneDeviceState, param);
//   }
//
// The task copies the Param. Entities are counted, so when the task runs it first adds a reference
// of its own (only while the factory is valid and the count is not zero) and calls NotifyObservers
// through it: the entity lives for the length of the notification even if its last other holder
// lets go meanwhile, and is then deleted on the user-interface thread (CEntity). Answers whether
// the task was queued; a failed post (the loop has stopped at exit) is only reported, the task is
// deleted unrun.
//
// Thread rules: from any thread.

#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRunnableMethodFactory.h>
#include <Base/Singleton.h>

namespace CorvaneDevicePlugin
{

template <class T, class TParam>
bool PostNotification(Base::CScopedRunnableMethodFactory<T>& factory,
                      void (T::*pNotifyObservers)(const TParam&), const TParam& param)
{
    return Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostTask(
        factory.NewRunnableMethod(pNotifyObservers, param));
}

} // namespace CorvaneDevicePlugin

#pragma once
// CDeleteOnUiThread is the destruction policy (RefCountedThreadSafe.h) of counted objects that
// must die on the user-interface thread, the thread of the QCoreApplication object: panels and
// elements, which own Qt objects (a cloud client, timers) that Qt lets only their own thread
// destroy. The last release on the user-interface thread deletes the object at once; the last
// release on any other thread (a notification task, a host thread, a destroy task on the
// notification loop) hands the object to the user-interface thread, which deletes it the next time
// it handles events.
//
//   class CEntity : public Base::CRefCountedThreadSafe<CEntity, Base::CDeleteOnUiThread> { ... };
//   ...
//   srPanel.reset(); // on the notification loop: the panel is deleted on the user-interface thread
//
// Without an application object:
// - before the first one is made (start-up, programs without one), objects are deleted at once
//   where the last reference goes: there is no user-interface thread yet;
// - when the application object is destroyed, the deletions still handed over are done first, on
//   the user-interface thread, at the start of its destructor, while Qt is still whole (normally
//   none is left: the host drains the notification loop before, CMessageLoopForNotify);
// - after that, a release on the thread that ran the application deletes at once; a release on
//   any other thread leaves the object undeleted (and says so in the log under "base"): deleting
//   its Qt objects off their thread could crash a process that is ending anyway.
// A later application object takes over as the user-interface thread.
//
// Thread rules: Destruct, DestructLater, OnDestructionThread, OnUiThread and PendingDeletions from any
// thread. RunPendingDeletions on the user-interface thread only (elsewhere it does nothing).

#include <Base/BaseExport.h>

namespace Base
{

class BASE_EXPORT CDeleteOnUiThread
{
public:
    template <class T> static void Destruct(const T* p)
    {
        Delete(
            p, [](const void* pObject) { delete static_cast<const T*>(pObject); }, false);
    }
    // As Destruct, but on the user-interface thread too the object is deleted only the next time
    // that thread handles its events, never now: for a last release made while the object's own
    // code may still be on the stack (a reference it held on itself across a call into the host,
    // or across the signal of a Qt child that is still emitting).
    template <class T> static void DestructLater(const T* p)
    {
        Delete(
            p, [](const void* pObject) { delete static_cast<const T*>(pObject); }, true);
    }
    // True where a deletion may run now: on the user-interface thread, or while none exists.
    static bool OnDestructionThread();

    // True on the thread of the application object (false while none exists).
    static bool OnUiThread();
    // Objects handed to the user-interface thread and not yet deleted there.
    static int PendingDeletions();
    // Deletes, now, the objects handed over so far (the user-interface thread does this by itself
    // when it handles its events; a host that drains its loops at exit calls it). Answers how many.
    static int RunPendingDeletions();

private:
    using Deleter = void (*)(const void*);
    static void Delete(const void* pObject, Deleter pDeleter, bool bLater);
};

} // namespace Base

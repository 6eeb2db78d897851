#pragma once
// CMessageLoopWorkThread is a loop with a thread of its own that runs only between Start() and
// Stop(): work that must not run on the user-interface thread is posted here.
//
//   Base::CMessageLoopWorkThread worker;
//   worker.Start();
//   worker.PostTask(new CGuardTask(...));
//   worker.Stop(); // after this returns, none of its tasks runs any more
//
// PostTask answers false (and deletes the task) while it is not running. Stop() lets the task in
// progress finish, deletes the queued tasks unrun and joins the thread. It can be started again.
// The destructor stops it.
//
// Thread rules: PostTask from any thread. Start and Stop from any thread, also at once: they take
// effect one after the other, and several threads stopping together each return once the thread
// has ended (it is joined once). The destructor not while another thread still uses the object.
// Stop from inside one of its own tasks stops it without waiting for itself (the calling task is
// the last to run).

#include <Base/BaseExport.h>
#include <Base/MessageLoopBase.h>

namespace Base
{

class BASE_EXPORT CMessageLoopWorkThread : public CMessageLoopBase
{
public:
    CMessageLoopWorkThread();
    ~CMessageLoopWorkThread() override;

    // False when it is already running or the thread could not be made.
    bool Start();
    void Stop();
    bool IsRunning() const;
};

} // namespace Base

#pragma once
// CMessageLoopForNotify is the process's notification loop: observer notifications and delayed
// destructions are posted here so that they never run on the thread that made the change, and run
// in the order the changes happened.
//
//   Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostTask(pTask);
//   ...
//   // host exit, after the plug-ins' Uninit and before the application object goes:
//   Base::CMessageLoopForNotify::DrainAndShutdown();
//
// There is one per process, shared by the host executable and every plug-in module (Instance() is
// defined inside libBase.so). Its thread starts with the first Instance() call.
//
// DrainAndShutdown() is the host's orderly end: it runs what the loop still holds until nothing
// is left (delay tasks that wait, such as the destruction of a deleted panel "once only I hold
// it", are run again at once instead of after their pause), and when called on the user-interface
// thread it handles that thread's events meanwhile, so that objects whose destruction was handed
// to that thread (CDeleteOnUiThread) are deleted and tasks that wait for that thread are served.
// Then it stops the loop. Shutdown() stops it at once: queued tasks are dropped unrun, as happens
// by itself at exit, before process-wide objects are destroyed, when the host stopped nothing.
// A stop waits for the task in progress; on the user-interface thread both keep handling that
// thread's events while they wait, since that task may be waiting for the thread (a call that a
// plug-in carries there). Such a task is looked at at least every 10 ms: the loop sees the
// thread's events, not what a plug-in may queue for it.
// After a stop every post answers false (and deletes the task); the object itself stays valid
// until the process ends.
//
// Thread rules: those of CMessageLoopBase. Shutdown and DrainAndShutdown may be called from any
// thread, also from several at once (each returns once the thread has ended), except the loop's
// own (from there Shutdown stops the loop without waiting for itself, and DrainAndShutdown does the
// same without draining).

#include <Base/BaseExport.h>
#include <Base/MessageLoopBase.h>
#include <Base/Singleton.h>

namespace Base
{

class BASE_EXPORT CMessageLoopForNotify : public CMessageLoopBase
{
public:
    ~CMessageLoopForNotify() override;

    // Stops the loop if it was ever started; does not create it.
    static void Shutdown();
    // Drains, then stops (see above). False when something was still left after the timeout: it
    // is dropped unrun, as by Shutdown. Does not create the loop.
    static bool DrainAndShutdown(int iTimeoutMs = 10000);

private:
    friend class CSingleton<CMessageLoopForNotify>;
    CMessageLoopForNotify();
};

template <> BASE_EXPORT CMessageLoopForNotify* CSingleton<CMessageLoopForNotify>::Instance();

} // namespace Base

#pragma once
// CWorkerThread gives the plug-in's one worker loop: work that must not block the user-interface
// thread (opening alarm channels) is posted there, and its results come back through the network
// data hub's queued signal.
//
//   // false while the worker is stopped:
//   CWorkerThread::Instance()->PostTask(new details::CDeviceGuardTask(...));
//
// The loop is made, not started, by the first Instance() call. The root object starts it in Init
// and stops it in Uninit; nothing else does. It is destroyed at process exit.
//
// Thread rules: Instance() and PostTask from any thread; Start and Stop only by Init and Uninit
// on the user-interface thread. Uninit stops it through CCarriedCalls::WaitServing (the stop
// itself runs on a helper thread), because a task may be carrying a call to the user-interface
// thread when the stop waits for it.

namespace Base
{
class CMessageLoopWorkThread;
}

namespace CorvaneDevicePlugin
{

class CWorkerThread
{
public:
    CWorkerThread() = delete;

    static Base::CMessageLoopWorkThread* Instance();
};

} // namespace CorvaneDevicePlugin

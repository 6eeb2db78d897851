#pragma once
// CMessageLoopForNotify is the process's notification loop: observer notifications and delayed
// destructions are posted here so that they never run on the thread that made the change, and run
// in the order the changes happened.
//
//   Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostTask(pTask);
//
// There is one per process, shared by the host executable and every plug-in module (Instance() is
// defined inside libBase.so). Its thread starts with the first Instance() call. Shutdown() stops
// and joins it; the host calls it before main returns, and it also happens by itself at exit before
// process-wide objects are destroyed. After Shutdown every post answers false (and deletes the
// task); the object itself stays valid until the process ends.
//
// Thread rules: those of CMessageLoopBase. Shutdown may be called from any thread except the loop's
// own (from there it stops the loop without waiting for itself).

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

private:
    friend class CSingleton<CMessageLoopForNotify>;
    CMessageLoopForNotify();
};

template <> BASE_EXPORT CMessageLoopForNotify* CSingleton<CMessageLoopForNotify>::Instance();

} // namespace Base

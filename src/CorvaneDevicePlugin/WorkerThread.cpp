#include "WorkerThread.h"

#include <Base/MessageLoopWorkThread.h>
#include <Base/Singleton.h>

namespace CorvaneDevicePlugin
{

namespace
{

// A type of the plug-in's own gives the worker a process-wide slot of its own: a slot keyed on
// Base::CMessageLoopWorkThread itself would be shared with any other module that asked
// CSingleton for a work loop.
class CPluginWorkLoop : public Base::CMessageLoopWorkThread
{
};

} // namespace

Base::CMessageLoopWorkThread* CWorkerThread::Instance()
{
    return Base::CSingleton<CPluginWorkLoop>::Instance();
}

} // namespace CorvaneDevicePlugin

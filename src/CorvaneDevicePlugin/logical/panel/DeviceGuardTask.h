#pragma once
// details::CDeviceGuardTask is one attempt to open a panel's alarm channel, run on the worker
// thread (opening may block on the device library). It hands its result to the network data hub,
// whose queued signal carries it to the panel on the user-interface thread.
//
//   CWorkerThread::Instance()->PostTask(new details::CDeviceGuardTask(idPanel, iLoginID));
//
// It holds copies of the panel ID and the login ID as they were when the attempt was asked for,
// never the panel itself: the panel may be deleted while the attempt runs (the hub then drops
// the result).
//
// Thread rules: made on any thread, run (and deleted) on the worker thread.

#include <nolvek/ID.h>

#include <Base/Task.h>

namespace CorvaneDevicePlugin
{
namespace details
{

class CDeviceGuardTask : public Base::CTask
{
public:
    CDeviceGuardTask(nolvek::ID idDevice, int iLoginID);

    void Run() override;

private:
    const nolvek::ID m_idDevice;
    const int m_iLoginID;
};

} // namespace details
} // namespace CorvaneDevicePlugin

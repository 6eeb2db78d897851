#pragma once
// INetworkDataHub is the network data hub as the worker thread's tasks see it: calling one of its
// operations emits the hub's Qt signal, which carries the result to the user-interface thread
// (CNetworkDataHub). Tasks reach it through the plug-in context.
//
//   if (INetworkDataHub* pHub = CPluginContext::Instance()->GetNetworkDataHub())
//       pHub->SignalDeviceGuard(idDevice, result);
//
// Thread rules: its operations from any thread (they only queue a call). The hub exists from Init
// until Uninit, after the worker has stopped, so a worker task always finds it alive.

#include "DeviceGuard.h"

#include <nolvek/ID.h>

namespace CorvaneDevicePlugin
{

class INetworkDataHub
{
public:
    virtual ~INetworkDataHub() = default;

    // The result of an attempt to open the alarm channel of panel idDevice.
    virtual void SignalDeviceGuard(nolvek::ID idDevice,
                                   const CorvaneDevicePlugin::DeviceGuard& struGuard) = 0;
};

} // namespace CorvaneDevicePlugin

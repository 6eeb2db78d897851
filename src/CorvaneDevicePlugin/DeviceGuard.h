#pragma once
// DeviceGuard is the result of one attempt to open a panel's alarm channel, carried from the worker
// thread, where the attempt ran, to the panel on the user-interface thread (through the network
// data hub's queued signal, which copies it whole).
//
//   DeviceGuard result;                       // {-1, 0, 0}: nothing opened, nothing failed yet
//   result.iHandle = VexNet_SetupAlarmChan(iLoginID, setup);
//   if (!IsAlarmChannel(result.iHandle)) { result.iHandle = -1; result.iFailed = 1; ... }
//
// Known to Qt's meta-type system as "CorvaneDevicePlugin::DeviceGuard" (the hub registers it before
// it connects anything), so that a queued call can carry it.
//
// Thread rules: a plain value, copied freely.

#include <QMetaType>

#include <cstdint>

namespace CorvaneDevicePlugin
{

struct DeviceGuard
{
    // The channel's handle, -1 when none was opened.
    int32_t iHandle = -1;
    // 1 when opening failed.
    int32_t iFailed = 0;
    // The device library's last error after a failure, else 0.
    int32_t iErrorCode = 0;
};

// Whether a handle names an alarm channel. The device library answers -1 for a failed set-up; a
// negative handle is taken as a failure too, and never closed.
inline bool IsAlarmChannel(int32_t iHandle)
{
    return iHandle >= 0;
}

} // namespace CorvaneDevicePlugin

Q_DECLARE_METATYPE(CorvaneDevicePlugin::DeviceGuard)

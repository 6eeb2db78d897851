#pragma once
// The host's alarm callback for alarm panels: the host registers one function and a user pointer,
// and the alarm-panel plug-in reads them whenever it has an alarm to hand over, calling the
// function with the alarm and that user pointer.
//
//   // host, once at start-up (and with nullptrs before pReceiver goes away):
//   dal::SetCorvaneAlarmCallBack(&CAlarmReceiver::OnAlarm, pReceiver);
//   // plug-in, per alarm:
//   dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
//   void* pUser = nullptr;
//   dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
//   if (pfnCallBack && pUser) pfnCallBack(100, record, buffer, uLength, pUser);
//
// The plug-in forwards alarms only while both the function and the user pointer are set, so a
// host registers a non-null user pointer. The callback's result is the host's own; the plug-in
// does not use it.
//
// Calling convention: the host's platform declares the callback with its "standard call"
// convention. On the Linux x86-64 build there is only one calling convention, so the type below
// is a plain function pointer; a port to a platform with several would add the attribute here.
//
// Thread rules: registration and reads from any thread. A read always gets a pair that was
// registered together, never the function of one registration with the user pointer of another.
// Replacing or clearing the registration does not wait for a call already in flight: a host that
// destroys its user object clears the registration first and makes sure no call is still running
// (the reference host registers, clears and receives the calls on its one user-interface thread).

#include <DeviceAccessLayer/DeviceAccessLayerExport.h>

namespace dal
{

// (command, alarmer record, alarm text buffer, text length without a terminating zero, user).
using CorvaneAlarmCallBack = int (*)(long lCommand, void* pAlarmer, char* pBuffer, unsigned long uLength,
                                     void* pUser);

// Registers pfnCallBack with pUser, replacing any earlier registration; nullptrs clear it.
DEVICEACCESSLAYER_EXPORT void SetCorvaneAlarmCallBack(CorvaneAlarmCallBack pfnCallBack, void* pUser);

// The registered pair; both nullptr when nothing is registered.
DEVICEACCESSLAYER_EXPORT void GetCorvaneAlarmCallBack(CorvaneAlarmCallBack& pfnCallBack, void*& pUser);

} // namespace dal

#pragma once
// The host's device network library as the plug-ins use it: alarm channels on a device login. A
// plug-in whose device is logged in through this library opens a channel on that login, through
// which the device's alarms reach the host, and closes it when it no longer wants them.
//
//   uint8_t setup[20] = {};
//   setup[4] = 3;
//   const int32_t hChannel = VexNet_SetupAlarmChan(lLoginID, setup);
//   if (hChannel == -1)
//       iError = VexNet_GetLastError(); // for example VEXNET_ERROR_NOT_LOGGED_IN
//   ...
//   VexNet_CloseAlarmChan(hChannel);
//
// Channels exist only on logins of this library. A device reached some other way (an alarm panel
// on its maker's cloud) has no login here, its login ID is -1, and opening a channel for it fails
// with VEXNET_ERROR_NOT_LOGGED_IN. This build of the library makes no device logins of its own, so
// no login ID names one of its logins and no channel is ever open: every set-up answers "not
// logged in", and every close answers "invalid handle".
//
// Thread rules: every call from any thread, also at once. The last error is the calling thread's:
// a failure on one thread is never read on another. A call that succeeds leaves it alone; it is 0
// (VEXNET_ERROR_NONE) until a call on that thread fails.

#include <VexNetSDK/VexNetSDKExport.h>

#include <cstdint>

// The error codes that VexNet_GetLastError answers.
enum : uint32_t
{
    VEXNET_ERROR_NONE = 0,
    // The login ID names no login of this library (or the login has ended).
    VEXNET_ERROR_NOT_LOGGED_IN = 7,
    // The handle names no open alarm channel (never opened, or closed already).
    VEXNET_ERROR_INVALID_HANDLE = 17,
};

extern "C"
{
    // Opens an alarm channel on the login lLoginID with the set-up record pSetupRecord (20 bytes;
    // the library reads it only). Answers the channel's handle, or -1 with the reason in the last
    // error.
    VEXNETSDK_EXPORT int32_t VexNet_SetupAlarmChan(int32_t lLoginID, void* pSetupRecord);
    // Closes the channel hChannel. False, with the reason in the last error, for a handle that
    // names no open channel.
    VEXNETSDK_EXPORT bool VexNet_CloseAlarmChan(int32_t hChannel);
    // The reason for the calling thread's last failed call.
    VEXNETSDK_EXPORT uint32_t VexNet_GetLastError();
}

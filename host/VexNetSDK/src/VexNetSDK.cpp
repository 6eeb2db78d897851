#include <VexNetSDK/VexNetSDK.h>

namespace
{

// Each thread's own, as a caller reads it right after the call that failed on that thread; no
// other state is shared, so the calls need no lock.
thread_local uint32_t t_uLastError = VEXNET_ERROR_NONE;

int32_t Failed(uint32_t uError)
{
    t_uLastError = uError;
    return -1;
}

} // namespace

extern "C"
{

    int32_t VexNet_SetupAlarmChan(int32_t /*lLoginID*/, void* /*pSetupRecord*/)
    {
        // No login is ever made through this build, so whatever the ID (-1 for a cloud device) it
        // names none; the record is not looked at before the login is.
        return Failed(VEXNET_ERROR_NOT_LOGGED_IN);
    }

    bool VexNet_CloseAlarmChan(int32_t /*hChannel*/)
    {
        // No channel was ever opened, so no handle names one.
        Failed(VEXNET_ERROR_INVALID_HANDLE);
        return false;
    }

    uint32_t VexNet_GetLastError()
    {
        return t_uLastError;
    }
}

#pragma once
// What every write of the plug-in answers when its row could not be stored: false, with last error
// (0, 1), so that the caller never reads an older error (a duplicate panel ID, say) as the reason.
//
//   if (!ZoneSession::Update(strName, iNo, iID))
//       return WriteFailed();
//
// Thread rules: any thread (the last error is the calling thread's).

#include <Base/Error.h>

namespace CorvaneDevicePlugin
{

inline bool WriteFailed()
{
    Base::Error::SetLastError({0, 1});
    return false;
}

} // namespace CorvaneDevicePlugin

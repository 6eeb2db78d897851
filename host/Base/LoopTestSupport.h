#pragma once
// WaitUntilLoopIdle lets a test wait until a loop has run everything posted to it before the call:
// it posts a marker task and waits until the marker ran. Delay tasks that are still delayed stay
// queued and do not count.
//
//   Base::WaitUntilLoopIdle(*Base::CSingleton<Base::CMessageLoopForNotify>::Instance());
//
// Thread rules: call it from any thread except the loop's own (it would wait for itself until the
// timeout).

#include <Base/BaseExport.h>
#include <Base/MessageLoopBase.h>

namespace Base
{

// True when the marker ran; false when the timeout passed first or the loop is not running.
BASE_EXPORT bool WaitUntilLoopIdle(CMessageLoopBase& loop, int iTimeoutMs = 5000);

} // namespace Base

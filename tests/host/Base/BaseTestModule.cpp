// A module built apart from the test executable (with hidden visibility), that reports which
// process-wide objects it reaches and sets the last error from its side.

#include <Base/Error.h>
#include <Base/Log.h>
#include <Base/MessageLoopForNotify.h>

#include <cstdint>

struct CModuleView
{
    void* pNotifyLoop;
    void* pLog;
    int32_t iErrorKind;
    int32_t iErrorCode;
};

extern "C" __attribute__((visibility("default"))) CModuleView BaseTestModuleView(int32_t iKind, int32_t iCode)
{
    CModuleView view{};
    view.pNotifyLoop = Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
    view.pLog = Base::CSingleton<Base::details::CLog>::Instance();
    const Base::Error::ErrorCode seen = Base::Error::GetLastError();
    view.iErrorKind = seen.first;
    view.iErrorCode = seen.second;
    Base::Error::SetLastError({iKind, iCode});
    return view;
}

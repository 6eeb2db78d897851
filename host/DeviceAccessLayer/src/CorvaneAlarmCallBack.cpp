#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <mutex>

namespace dal
{

namespace
{

// One lock for both values: a reader must never pair one registration's function with another's
// user pointer. Reads are one short lock per event message, cheap beside the message's parse.
// Constant-initialised, so a registration or read from another library's static initialiser
// finds them ready.
std::mutex g_mutex;
CorvaneAlarmCallBack g_pfnCallBack = nullptr;
void* g_pUser = nullptr;

} // namespace

void SetCorvaneAlarmCallBack(CorvaneAlarmCallBack pfnCallBack, void* pUser)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pfnCallBack = pfnCallBack;
    g_pUser = pUser;
}

void GetCorvaneAlarmCallBack(CorvaneAlarmCallBack& pfnCallBack, void*& pUser)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    pfnCallBack = g_pfnCallBack;
    pUser = g_pUser;
}

} // namespace dal

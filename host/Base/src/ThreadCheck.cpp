/*
 * Sends reports of broken thread rules to one process-wide handler, which logs a fatal message and
 * aborts unless another has been set.
 */
#include <Base/Log.h>
#include <Base/ThreadCheck.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace Base
{
namespace details
{

namespace
{

void AbortOnViolation(const char* szWhat, const char* szFile, int iLine)
{
    CSingleton<CLog>::Instance()->Fatal(
        "base", std::string("thread rule broken: ") + szWhat,
        log4cxx::spi::LocationInfo(szFile, log4cxx::spi::LocationInfo::calcShortFileName(szFile),
                                   "ReportThreadViolation", iLine));
    std::abort();
}

std::atomic<ThreadViolationHandler> g_pHandler{&AbortOnViolation};

} // namespace

ThreadViolationHandler SetThreadViolationHandler(ThreadViolationHandler pHandler)
{
    // Answers the previous handler so that the caller can put it back; null selects the aborting
    // default, so ReportThreadViolation always has a function to call.
    return g_pHandler.exchange(pHandler ? pHandler : &AbortOnViolation);
}

void ReportThreadViolation(const char* szWhat, const char* szFile, int iLine)
{
    g_pHandler.load()(szWhat, szFile, iLine);
}

} // namespace details
} // namespace Base

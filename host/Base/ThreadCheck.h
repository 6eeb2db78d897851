#pragma once
// Checks of the thread rules that Base's classes state (CNonThreadSafe, weak references to
// uncounted objects, counted objects with a destruction thread), made only in builds with thread
// checks: a release build compiles every check to nothing and pays nothing for it.
//
//   BASE_CHECK_THREAD(CalledOnValidThread(), "CLinkage used off its thread");
//
// BASE_THREAD_CHECKS comes from the build: the Base target sets it for everything that links it
// (1 in Debug builds or with CORVANE_THREAD_CHECKS=ON, else 0); code built without it follows
// NDEBUG. A failed check calls the violation handler, which by default writes a Fatal entry under
// the tag "base" and aborts, as a failed assertion does; SetThreadViolationHandler puts another one
// in place (the tests of the checks record violations instead).
//
// Thread rules: checks run on any thread and may report from any thread at once. Set the handler
// before the threads whose violations it should see start.

#include <Base/BaseExport.h>

#ifndef BASE_THREAD_CHECKS
#ifdef NDEBUG
#define BASE_THREAD_CHECKS 0
#else
#define BASE_THREAD_CHECKS 1
#endif
#endif

namespace Base
{
namespace details
{

using ThreadViolationHandler = void (*)(const char* szWhat, const char* szFile, int iLine);

// Answers the handler it replaces; null restores the default.
BASE_EXPORT ThreadViolationHandler SetThreadViolationHandler(ThreadViolationHandler pHandler);
BASE_EXPORT void ReportThreadViolation(const char* szWhat, const char* szFile, int iLine);

} // namespace details
} // namespace Base

#if BASE_THREAD_CHECKS
#define BASE_CHECK_THREAD(condition, what)                                                                   \
    ((condition) ? static_cast<void>(0) : ::Base::details::ReportThreadViolation(what, __FILE__, __LINE__))
#else
#define BASE_CHECK_THREAD(condition, what) static_cast<void>(0)
#endif

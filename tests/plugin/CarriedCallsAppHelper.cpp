// A small program for tst_carriedcalls, which runs it as a child process: calls carried to the
// user-interface thread before an application object exists, while one lives and goes with a call
// still queued, and after it is gone. Prints one line for each, then "end".

#include "CarriedCalls.h"

#include <Base/Error.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using CorvaneDevicePlugin::CCarriedCalls;

namespace
{

void Report(const std::string& strLine)
{
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}

std::string ErrorText(Base::Error::ErrorCode code)
{
    return "(" + std::to_string(code.first) + ", " + std::to_string(code.second) + ")";
}

// What a call carried from another thread did, seen from that thread.
struct COutcome
{
    bool bRan = false;
    std::thread::id ranOn;
    bool bApplicationAlive = false;
    int iAnswer = -1;
    Base::Error::ErrorCode lastError{-1, -1};
};

COutcome CarryFromAnotherThread(const std::function<void()>& fnWhileItWaits = nullptr)
{
    COutcome outcome;
    std::thread caller(
        [&outcome]
        {
            outcome.iAnswer = CCarriedCalls::Carry(
                [&outcome]
                {
                    outcome.bRan = true;
                    outcome.ranOn = std::this_thread::get_id();
                    outcome.bApplicationAlive = QCoreApplication::instance() != nullptr;
                    Base::Error::SetLastError({18, 1007});
                    return 7;
                });
            outcome.lastError = Base::Error::GetLastError();
        });
    if (fnWhileItWaits)
        fnWhileItWaits();
    caller.join();
    return outcome;
}

// Yields until the call is queued (the queue signals nothing); false after ten seconds.
bool SpinUntilQueued()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CCarriedCalls::QueuedCalls() == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::thread::id mainThread = std::this_thread::get_id();

    const COutcome before = CarryFromAnotherThread();
    if (before.bRan && before.ranOn != mainThread && before.iAnswer == 7)
        Report("before: ran on the calling thread");

    bool bQueued = false;
    auto pApp = std::make_unique<QCoreApplication>(argc, argv);
    const COutcome during = CarryFromAnotherThread(
        [&]
        {
            // The main thread never handles its events: the call is still queued when the
            // application object goes.
            bQueued = SpinUntilQueued();
            pApp.reset();
        });
    if (bQueued && during.bRan && during.ranOn == mainThread && during.bApplicationAlive)
        Report("during: ran on the main thread as the application went, answered " +
               std::to_string(during.iAnswer) + ", last error " + ErrorText(during.lastError));

    const COutcome after = CarryFromAnotherThread();
    Report(std::string("after, from another thread: ") + (after.bRan ? "ran" : "not run") + ", answered " +
           std::to_string(after.iAnswer) + ", last error " + ErrorText(after.lastError));

    bool bRanHere = false;
    const int iAnswer = CCarriedCalls::Carry(
        [&]
        {
            bRanHere = std::this_thread::get_id() == mainThread;
            return 7;
        });
    if (bRanHere)
        Report("after, on the main thread: ran, answered " + std::to_string(iAnswer));
    Report("end");
    return 0;
}

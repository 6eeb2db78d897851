// A small program for tst_exit, which runs it as a child process:
//   exit-order   makes process-wide objects and busy loops, then returns from main without
//                stopping anything; the objects' destructors report what they find.
//   encode TEXT  prints TEXT encoded under the data folder's key (several run at once).
//   ui-deletion  objects of the user-interface thread's destruction policy released before, during
//                and after the life of the application object; prints what happened to each.
//   shutdown-race  two threads shut the notification loop down at the same time while one of its
//                tasks runs; prints "shut down" once both calls have returned.

#include <Base/DeleteOnUiThread.h>
#include <Base/Encrypt.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/Singleton.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

class CNoopTask : public Base::CTask
{
public:
    void Run() override {}
};

// Keeps the loop it runs on busy until the end.
class CForeverTask : public Base::CDelayTask
{
public:
    void Run() override {}
};

void Report(const char* szLine)
{
    std::printf("%s\n", szLine);
    std::fflush(stdout);
}

class CFirstUsed
{
public:
    ~CFirstUsed() { Report("destroyed: first used"); }
};

class CLastUsed
{
public:
    ~CLastUsed()
    {
        Report("destroyed: last used");
        const bool bNotifyRefuses =
            !Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostTask(new CNoopTask);
        const bool bWorkerStopped = !Base::CSingleton<Base::CMessageLoopWorkThread>::Instance()->IsRunning();
        Report(bNotifyRefuses ? "notify loop: stopped" : "notify loop: RUNNING");
        Report(bWorkerStopped ? "worker: stopped" : "worker: RUNNING");
    }
};

int ExitOrder()
{
    Base::CSingleton<CFirstUsed>::Instance();
    Base::CMessageLoopWorkThread* pWorker = Base::CSingleton<Base::CMessageLoopWorkThread>::Instance();
    pWorker->Start();
    pWorker->PostDelayTask(new CForeverTask);
    Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostDelayTask(new CForeverTask);
    Base::CSingleton<CLastUsed>::Instance();
    Report("main returns");
    return 0;
}

class CUiObject : public Base::CRefCountedThreadSafe<CUiObject, Base::CDeleteOnUiThread>
{
public:
    explicit CUiObject(const char* szName) : m_szName(szName) {}
    ~CUiObject() override
    {
        const char* szWhere = std::this_thread::get_id() == s_mainThread ? "main thread" : "other thread";
        const char* szApp = QCoreApplication::instance() ? "application alive" : "no application";
        std::printf("%s: deleted on the %s, %s\n", m_szName, szWhere, szApp);
        std::fflush(stdout);
    }
    static std::thread::id s_mainThread;

private:
    const char* m_szName;
};
std::thread::id CUiObject::s_mainThread;

void ReleaseOnOtherThread(Base::CScopedRefptr<CUiObject>& srObject)
{
    std::thread([&] { srObject.reset(); }).join();
}

int UiDeletion()
{
    CUiObject::s_mainThread = std::this_thread::get_id();
    Base::CScopedRefptr<CUiObject> srBefore(new CUiObject("before"));
    ReleaseOnOtherThread(srBefore);

    int iArgc = 1;
    char szName[] = "base_exit_helper";
    char* argv[] = {szName, nullptr};
    auto pApp = std::make_unique<QCoreApplication>(iArgc, argv);
    Base::CScopedRefptr<CUiObject> srDuring(new CUiObject("during"));
    ReleaseOnOtherThread(srDuring);
    std::printf("during: %d handed over\n", Base::CDeleteOnUiThread::PendingDeletions());
    Report("application goes");
    pApp.reset();

    Base::CScopedRefptr<CUiObject> srAfterHere(new CUiObject("after, released here"));
    srAfterHere.reset();
    Base::CScopedRefptr<CUiObject> srAfterElsewhere(new CUiObject("after, released elsewhere"));
    ReleaseOnOtherThread(srAfterElsewhere);
    Report("end");
    return 0;
}

int ShutdownRace()
{
    std::atomic<int> iShuttingDown{0};
    std::atomic<bool> bTaskRuns{false};
    class CHoldTask : public Base::CTask
    {
    public:
        CHoldTask(std::atomic<int>* pShuttingDown, std::atomic<bool>* pRuns)
            : m_pShuttingDown(pShuttingDown), m_pRuns(pRuns)
        {
        }
        // Holds the loop's thread until both callers are on their way in, and a little longer, so
        // that both wait for the thread together.
        void Run() override
        {
            *m_pRuns = true;
            while (*m_pShuttingDown < 2)
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i)
                std::this_thread::yield();
        }

    private:
        std::atomic<int>* m_pShuttingDown;
        std::atomic<bool>* m_pRuns;
    };
    Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostTask(
        new CHoldTask(&iShuttingDown, &bTaskRuns));
    while (!bTaskRuns)
        std::this_thread::yield();
    auto shutdown = [&]
    {
        ++iShuttingDown;
        Base::CMessageLoopForNotify::Shutdown();
    };
    std::thread first(shutdown);
    std::thread second(shutdown);
    first.join();
    second.join();
    Report("shut down");
    return 0;
}

int Encode(const char* szText)
{
    std::string strEncoded;
    if (!Base::Encrypt::Base64AndAESEncode(strEncoded, szText))
        return 1;
    Report(strEncoded.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "exit-order") == 0)
        return ExitOrder();
    if (argc == 3 && std::strcmp(argv[1], "encode") == 0)
        return Encode(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "shutdown-race") == 0)
        return ShutdownRace();
    if (argc == 2 && std::strcmp(argv[1], "ui-deletion") == 0)
        return UiDeletion();
    std::fprintf(stderr, "usage: %s exit-order | encode TEXT | shutdown-race | ui-deletion\n", argv[0]);
    return 2;
}

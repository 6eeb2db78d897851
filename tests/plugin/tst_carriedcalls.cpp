// Calls carried to the user-interface thread: from every kind of thread that calls the plug-in
// (the result and the last error arrive on the caller's thread), nested calls and calls that wait,
// the waits of the observer list that an observer's call would otherwise deadlock, and the host's
// exit drain. What happens before, while and after the application object goes runs in a child
// process (CarriedCallsAppHelper.cpp), since it needs an application object that ends.

#include <DeadlockWatch.h>
#include <TestGate.h>

#include "CarriedCalls.h"
#include "WorkerThread.h"
#include "logical/ObserverList.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/Error.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/Singleton.h>
#include <Base/Task.h>
#include <nolvek/IAbstractCorvaneElementObserver.h>

#include <QProcess>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using CorvaneDevicePlugin::CCarriedCalls;
using CorvaneDevicePlugin::CObserverList;
using CorvaneDevicePlugin::CWorkerThread;
using ErrorCode = Base::Error::ErrorCode;
using IObserver = nolvek::IAbstractCorvaneElementObserver;

namespace
{

class CFunctionTask : public Base::CTask
{
public:
    explicit CFunctionTask(std::function<void()> fn) : m_fn(std::move(fn)) {}
    void Run() override { m_fn(); }

private:
    std::function<void()> m_fn;
};

Base::CMessageLoopForNotify* NotifyLoop()
{
    return Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

// For states that signal nothing (a thread inside a wait, a call in the queue): looked at without
// handling events, since handling them would serve the very call the test wants served elsewhere.
// Yields, never sleeps; false after ten seconds.
bool SpinUntil(const std::function<bool()>& fnReady)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fnReady())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Set once by one thread, read by the test thread under the same lock.
class CDoneFlag
{
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDone = true;
    }
    bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bDone;
    }

private:
    mutable std::mutex m_mutex;
    bool m_bDone = false;
};

class CObserver : public IObserver
{
public:
    void UpdateCorvaneElementState(const Param&) override
    {
        if (m_fnOnCall)
            std::exchange(m_fnOnCall, nullptr)(); // once
    }

    std::function<void()> m_fnOnCall;
};

enum class ECaller
{
    kUiThread,
    kHostThread,
    kNotifyLoop,
    kWorker,
};

enum class EWait
{
    kRemoveObserverAndWait,
    kNotifyTurn,
};

} // namespace

Q_DECLARE_METATYPE(ECaller)
Q_DECLARE_METATYPE(EWait)

class tst_CarriedCalls : public QObject
{
    Q_OBJECT

private slots:
    void resultAndLastErrorReachTheCaller_data();
    void resultAndLastErrorReachTheCaller();
    void exceptionReachesTheCaller();
    void nestedCallsAndCallsThatWait();
    void manyCallersWhileWaitsComeAndGo();
    void observerListWaitsServeCalls_data();
    void observerListWaitsServeCalls();
    void applicationLife();
    // Last: it stops the notification loop for good.
    void exitDrainServesCalls();
};

void tst_CarriedCalls::resultAndLastErrorReachTheCaller_data()
{
    QTest::addColumn<ECaller>("caller");

    QTest::newRow("user-interface thread: direct") << ECaller::kUiThread;
    QTest::newRow("host thread") << ECaller::kHostThread;
    QTest::newRow("notification loop") << ECaller::kNotifyLoop;
    QTest::newRow("plug-in worker") << ECaller::kWorker;
}

void tst_CarriedCalls::resultAndLastErrorReachTheCaller()
{
    QFETCH(ECaller, caller);

    // Written by the call (on the user-interface thread) and by its caller, read after CDoneFlag.
    bool bRanOnUiThread = false;
    ErrorCode startedWith{-1, -1};
    std::string strResult;
    ErrorCode callerGot{-1, -1};
    CDoneFlag done;
    auto fnCaller = [&]
    {
        Base::Error::SetLastError({5, 5});
        strResult = CCarriedCalls::Carry(
            [&]
            {
                bRanOnUiThread = Base::CDeleteOnUiThread::OnUiThread();
                startedWith = Base::Error::GetLastError();
                Base::Error::SetLastError({18, 1042});
                return std::string("armed");
            });
        callerGot = Base::Error::GetLastError();
        done.Set();
    };

    // The user-interface thread's own last error, which a call carried there must not change.
    Base::Error::SetLastError({1, 1});
    std::thread hostThread;
    Base::CMessageLoopWorkThread* pWorker = CWorkerThread::Instance();
    switch (caller)
    {
    case ECaller::kUiThread:
        fnCaller();
        break;
    case ECaller::kHostThread:
        hostThread = std::thread(fnCaller);
        break;
    case ECaller::kNotifyLoop:
        QVERIFY(NotifyLoop()->PostTask(new CFunctionTask(fnCaller)));
        break;
    case ECaller::kWorker:
        QVERIFY(pWorker->Start());
        QVERIFY(pWorker->PostTask(new CFunctionTask(fnCaller)));
        break;
    }
    // Handling events serves the call.
    QTRY_VERIFY(done.IsSet());
    if (hostThread.joinable())
        hostThread.join();
    pWorker->Stop();

    QVERIFY(bRanOnUiThread);
    QCOMPARE(startedWith, ErrorCode(5, 5));
    QCOMPARE(strResult, std::string("armed"));
    QCOMPARE(callerGot, ErrorCode(18, 1042));
    QCOMPARE(Base::Error::GetLastError(),
             caller == ECaller::kUiThread ? ErrorCode(18, 1042) : ErrorCode(1, 1));
    QCOMPARE(CCarriedCalls::QueuedCalls(), size_t(0));
}

void tst_CarriedCalls::exceptionReachesTheCaller()
{
    std::string strCaught;
    CDoneFlag done;
    std::thread hostThread(
        [&]
        {
            try
            {
                CCarriedCalls::Carry([]() -> bool { throw std::runtime_error("refused"); });
            }
            catch (const std::runtime_error& e)
            {
                strCaught = e.what();
            }
            done.Set();
        });
    QTRY_VERIFY(done.IsSet());
    hostThread.join();
    QCOMPARE(strCaught, std::string("refused"));
}

// A carried call carries another (it runs at once, nested) and then waits for a third one that a
// second host thread carries meanwhile: the wait inside the first call serves it.
void tst_CarriedCalls::nestedCallsAndCallsThatWait()
{
    std::mutex mutex;
    std::condition_variable cv;
    bool bThirdRan = false;
    bool bThirdOnUiThread = false;
    bool bNestedDirect = false;
    bool bFirstResult = false;
    CDoneFlag done;
    std::thread secondHost;

    std::thread firstHost(
        [&]
        {
            bFirstResult = CCarriedCalls::Carry(
                [&]
                {
                    bNestedDirect =
                        CCarriedCalls::Carry([] { return Base::CDeleteOnUiThread::OnUiThread(); });
                    secondHost = std::thread(
                        [&]
                        {
                            CCarriedCalls::Carry(
                                [&]
                                {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    bThirdOnUiThread = Base::CDeleteOnUiThread::OnUiThread();
                                    bThirdRan = true;
                                    cv.notify_all();
                                });
                        });
                    std::unique_lock<std::mutex> lock(mutex);
                    CCarriedCalls::WaitOnUiThread(lock, cv, [&] { return bThirdRan; });
                    return true;
                });
            done.Set();
        });
    {
        CDeadlockWatch watch("a carried call that waits for another carried call");
        QTRY_VERIFY(done.IsSet());
    }
    firstHost.join();
    secondHost.join();
    QVERIFY(bFirstResult);
    QVERIFY(bNestedDirect);
    QVERIFY(bThirdOnUiThread);
}

// Host threads carry calls all at once while this thread makes one short wait after another
// (each ended by a ticker thread), so calls are queued with a wait registered, between two waits,
// and while a wait is leaving. Every call runs, and on this thread only: the counter it bumps
// has no lock (the thread sanitizer would see a second thread).
void tst_CarriedCalls::manyCallersWhileWaitsComeAndGo()
{
    const int iThreads = 8;
    const int iCallsEach = 100;
    int iRun = 0;
    std::atomic<int> iCallersLeft{iThreads};
    std::atomic<bool> bAllOnUiThread{true};
    std::vector<std::thread> vecCallers;
    for (int t = 0; t < iThreads; ++t)
        vecCallers.emplace_back(
            [&]
            {
                for (int i = 0; i < iCallsEach; ++i)
                {
                    const int iAnswer = CCarriedCalls::Carry(
                        [&]
                        {
                            if (!Base::CDeleteOnUiThread::OnUiThread())
                                bAllOnUiThread = false;
                            return ++iRun;
                        });
                    if (iAnswer <= 0)
                        bAllOnUiThread = false;
                }
                --iCallersLeft;
            });

    std::mutex mutex;
    std::condition_variable cv;
    bool bTick = false;
    std::thread ticker(
        [&]
        {
            while (iCallersLeft > 0)
            {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    bTick = true;
                }
                cv.notify_all();
                std::this_thread::yield();
            }
            std::lock_guard<std::mutex> lock(mutex);
            cv.notify_all();
        });
    {
        CDeadlockWatch watch("carried calls while waits come and go");
        std::unique_lock<std::mutex> lock(mutex);
        while (iCallersLeft > 0)
        {
            CCarriedCalls::WaitOnUiThread(lock, cv, [&] { return bTick || iCallersLeft == 0; });
            bTick = false;
        }
    }
    ticker.join();
    for (std::thread& caller : vecCallers)
        caller.join();
    QCOMPARE(iRun, iThreads * iCallsEach);
    QVERIFY(bAllOnUiThread);
}

void tst_CarriedCalls::observerListWaitsServeCalls_data()
{
    QTest::addColumn<EWait>("wait");
    QTest::addColumn<bool>("queuedFirst");

    QTest::newRow("RemoveObserverAndWait, call queued while it waits")
        << EWait::kRemoveObserverAndWait << false;
    QTest::newRow("RemoveObserverAndWait, call queued before it waits")
        << EWait::kRemoveObserverAndWait << true;
    QTest::newRow("Notify waiting for its turn, call queued before") << EWait::kNotifyTurn << true;
}

// A host observer on the notification loop commands a panel (carries a call) while the
// user-interface thread waits for that observer's notification: the wait runs the call, the
// observer ends, and so does the wait. Nothing handles events on this thread meanwhile, so the
// call can only have run inside the wait.
void tst_CarriedCalls::observerListWaitsServeCalls()
{
    QFETCH(EWait, wait);
    QFETCH(bool, queuedFirst);

    using CList = CObserverList<IObserver>;
    CList list;
    CObserver observer;
    CTestGate arrival;
    arrival.Open(); // only to see that the observer is inside
    std::atomic<bool> bCallRan{false};
    std::atomic<bool> bObserverEnded{false};
    std::atomic<int> iWaitingSeenByCall{-1};
    observer.m_fnOnCall = [&]
    {
        arrival.Pass();
        if (!queuedFirst)
            SpinUntil([&] { return list.WaitingRemovals() == 1; });
        CCarriedCalls::Carry(
            [&]
            {
                iWaitingSeenByCall = list.WaitingRemovals();
                bCallRan = true;
            });
        bObserverEnded = true;
    };
    QVERIFY(list.AddObserver(&observer));
    QVERIFY(NotifyLoop()->PostTask(
        new CFunctionTask([&] { list.Notify(&IObserver::UpdateCorvaneElementState, IObserver::Param()); })));
    QVERIFY(arrival.WaitForArrival());
    if (queuedFirst)
        QVERIFY(SpinUntil([] { return CCarriedCalls::QueuedCalls() == 1; }));

    {
        CDeadlockWatch watch(QTest::currentDataTag());
        if (wait == EWait::kRemoveObserverAndWait)
            QVERIFY(list.RemoveObserverAndWait(&observer));
        else
            list.Notify(&IObserver::UpdateCorvaneElementState, IObserver::Param());
    }
    QVERIFY(bCallRan);
    QVERIFY(bObserverEnded);
    if (wait == EWait::kRemoveObserverAndWait)
        QCOMPARE(iWaitingSeenByCall.load(), 1);
    // The loop's notification has ended too, so the list may go.
    QVERIFY(Base::WaitUntilLoopIdle(*NotifyLoop()));
}

void tst_CarriedCalls::applicationLife()
{
    QProcess helper;
    helper.start(QStringLiteral(CARRIED_CALLS_APP_HELPER), QStringList());
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Before any application object: at once, on the calling thread. Queued while it lives and
    // not served before it goes: run as it goes, on its thread, Qt still whole, and the caller
    // gets the result and the last error. After: refused from other threads, run at once on the
    // thread that ran it.
    QCOMPARE(lines, (QStringList{"before: ran on the calling thread",
                                 "during: ran on the main thread as the application went, answered 7, "
                                 "last error (18, 1007)",
                                 "after, from another thread: not run, answered 0, last error (0, 2)",
                                 "after, on the main thread: ran, answered 7", "end"}));
}

// A notification task carries two calls while the host drains the loop at exit, with no time
// given, so the drain makes one pass over this thread's events and then stops the loop while the
// task still runs. The first call is served by that pass; the second, made once the loop refuses
// posts (its stop has begun), by the stop while it waits for the task. Nothing else handles
// events here meanwhile.
void tst_CarriedCalls::exitDrainServesCalls()
{
    std::atomic<bool> bFirstOnUiThread{false};
    std::atomic<bool> bSecondOnUiThread{false};
    std::atomic<bool> bTaskEnded{false};
    Base::CMessageLoopForNotify* pLoop = NotifyLoop();
    QVERIFY(pLoop->PostTask(new CFunctionTask(
        [&]
        {
            bFirstOnUiThread = CCarriedCalls::Carry([] { return Base::CDeleteOnUiThread::OnUiThread(); });
            SpinUntil([pLoop] { return !pLoop->PostTask(new CFunctionTask([] {})); });
            bSecondOnUiThread = CCarriedCalls::Carry([] { return Base::CDeleteOnUiThread::OnUiThread(); });
            bTaskEnded = true;
        })));
    QVERIFY(SpinUntil([] { return CCarriedCalls::QueuedCalls() == 1; }));

    bool bDrained = true;
    {
        CDeadlockWatch watch("the exit drain while a notification task carries calls");
        bDrained = Base::CMessageLoopForNotify::DrainAndShutdown(0);
    }
    QVERIFY(bFirstOnUiThread);
    QVERIFY(bSecondOnUiThread);
    QVERIFY(bTaskEnded);
    // The task was still running when the time was up.
    QVERIFY(!bDrained);
}

QTEST_GUILESS_MAIN(tst_CarriedCalls)
#include "tst_carriedcalls.moc"

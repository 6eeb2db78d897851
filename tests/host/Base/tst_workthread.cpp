// The work thread runs tasks only between Start() and Stop(): before, and once Stop() has returned,
// nothing of it runs, posts are refused and the tasks deleted; it can be started again.

#include "TaskProbes.h"

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopWorkThread.h>

#include <QtTest>

#include <atomic>
#include <memory>

class tst_WorkThread : public QObject
{
    Q_OBJECT

private slots:
    void refusesAndDeletesTasksBeforeStart()
    {
        Base::CMessageLoopWorkThread worker;
        QVERIFY(!worker.IsRunning());
        auto pLog = std::make_shared<CTaskLog>();
        QVERIFY(!worker.PostTask(new CLoggedTask(pLog, 1)));
        QVERIFY(!worker.PostDelayTask(nullptr));
        QCOMPARE(pLog->DeletedIds(), std::vector<int>{1});
        QCOMPARE(pLog->RunCount(), 0);
        QVERIFY(!Base::WaitUntilLoopIdle(worker, 100));
    }

    void stopLetsRunningTaskFinishAndDropsTheRest()
    {
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        auto pLog = std::make_shared<CTaskLog>();
        auto pGate = std::make_shared<CGate>();
        std::atomic<bool> bStopReturned{false};
        std::atomic<bool> bStopReturnedBeforeTaskEnded{false};

        QVERIFY(worker.PostTask(new CGateTask(pGate, pLog, 0)));
        QVERIFY(
            worker.PostTask(NewFunctionTask([&] { bStopReturnedBeforeTaskEnded = bStopReturned.load(); })));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(worker.PostTask(new CLoggedTask(pLog, i)));
        class CStillDelayed : public Base::CDelayTask
        {
        public:
            explicit CStillDelayed(std::shared_ptr<CTaskLog> pLog) : m_pLog(std::move(pLog)) {}
            ~CStillDelayed() override { m_pLog->Deleted(99); }
            void Run() override {}

        private:
            std::shared_ptr<CTaskLog> m_pLog;
        };
        QVERIFY(worker.PostDelayTask(new CStillDelayed(pLog)));
        QVERIFY(pGate->WaitForArrival());

        std::thread stopper(
            [&]
            {
                worker.Stop();
                bStopReturned = true;
            });
        // Stop refuses new work at once, and cannot return while task 0 is still inside Run.
        QTRY_VERIFY(!worker.IsRunning());
        QVERIFY(!bStopReturned);
        pGate->Open();
        stopper.join();

        QCOMPARE(pLog->RanIds(), std::vector<int>{0});
        QVERIFY(!bStopReturnedBeforeTaskEnded);
        auto vecDeleted = pLog->DeletedIds();
        std::sort(vecDeleted.begin(), vecDeleted.end());
        QCOMPARE(vecDeleted, (std::vector<int>{0, 1, 2, 3, 4, 5, 99}));
        QVERIFY(!worker.PostTask(new CLoggedTask(pLog, 6)));
        QCOMPARE(pLog->RunCount(), 1);
    }

    void stopWhileWaitingForADelayTask()
    {
        // The thread sleeps until the delay task is due when the stop takes that task away.
        class CForever : public Base::CDelayTask
        {
        public:
            explicit CForever(std::atomic<int>* pDeleted) : m_pDeleted(pDeleted) {}
            ~CForever() override { ++*m_pDeleted; }
            void Run() override {}

        private:
            std::atomic<int>* m_pDeleted;
        };
        std::atomic<int> iDeleted{0};
        Base::CMessageLoopWorkThread worker;
        for (int iRound = 0; iRound < 200; ++iRound)
        {
            QVERIFY(worker.Start());
            QVERIFY(worker.PostDelayTask(new CForever(&iDeleted)));
            QVERIFY(Base::WaitUntilLoopIdle(worker));
            worker.Stop();
            QCOMPARE(iDeleted.load(), iRound + 1);
        }
    }

    void concurrentStopsJoinTheThreadOnce()
    {
        // Two threads stop the worker while its task holds the thread, so that both are inside Stop
        // together: the thread must be joined once, and both calls return once it has ended.
        Base::CMessageLoopWorkThread worker;
        CDeadlockGuard guard(60000, "two threads stopping the worker at once");
        for (int iRound = 0; iRound < 20; ++iRound)
        {
            QVERIFY(worker.Start());
            auto pLog = std::make_shared<CTaskLog>();
            auto pGate = std::make_shared<CGate>();
            QVERIFY(worker.PostTask(new CGateTask(pGate, pLog, 0)));
            QVERIFY(pGate->WaitForArrival());
            std::atomic<int> iStopping{0};
            std::atomic<int> iStopped{0};
            auto stop = [&]
            {
                ++iStopping;
                worker.Stop();
                ++iStopped;
            };
            std::thread first(stop);
            std::thread second(stop);
            while (iStopping < 2)
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i) // lets both reach the join
                std::this_thread::yield();
            QCOMPARE(iStopped.load(), 0); // the task still holds the thread
            pGate->Open();
            first.join();
            second.join();
            QCOMPARE(iStopped.load(), 2);
            QCOMPARE(pLog->RanIds(), std::vector<int>{0});
            QVERIFY(!worker.IsRunning());
        }
    }

    void restartsAfterStop()
    {
        Base::CMessageLoopWorkThread worker;
        auto pLog = std::make_shared<CTaskLog>();
        for (int iRound = 0; iRound < 3; ++iRound)
        {
            QVERIFY(worker.Start());
            QVERIFY(worker.IsRunning());
            QVERIFY(!worker.Start()); // already running
            QVERIFY(worker.PostTask(new CLoggedTask(pLog, iRound)));
            QVERIFY(Base::WaitUntilLoopIdle(worker));
            worker.Stop();
            QVERIFY(!worker.IsRunning());
            QVERIFY(!worker.PostTask(new CLoggedTask(pLog, 100 + iRound)));
        }
        QCOMPARE(pLog->RanIds(), (std::vector<int>{0, 1, 2}));
        worker.Stop(); // stopping a stopped worker is harmless
    }

    void stopFromInsideOwnTaskEndsAfterThatTask()
    {
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        auto pLog = std::make_shared<CTaskLog>();
        auto pGate = std::make_shared<CGate>();
        // Hold the loop until the rest is queued, so that the stopping task finds tasks behind it.
        QVERIFY(worker.PostTask(new CGateTask(pGate, pLog, 0)));
        QVERIFY(worker.PostTask(NewFunctionTask(
            [&]
            {
                worker.Stop();
                pLog->Ran(1);
            })));
        QVERIFY(worker.PostTask(new CLoggedTask(pLog, 2)));
        pGate->Open();
        QTRY_VERIFY(!worker.IsRunning());
        QTRY_COMPARE(pLog->RunCount(), 2);
        QCOMPARE(pLog->RanIds(), (std::vector<int>{0, 1}));

        // The old thread is joined by the next start.
        QVERIFY(worker.Start());
        QVERIFY(worker.PostTask(new CLoggedTask(pLog, 3)));
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        QCOMPARE(pLog->RanIds(), (std::vector<int>{0, 1, 3}));
    }

    void destroyedFromInsideOwnTask()
    {
        auto pLog = std::make_shared<CTaskLog>();
        auto* pWorker = new Base::CMessageLoopWorkThread;
        QVERIFY(pWorker->Start());
        QVERIFY(pWorker->PostTask(NewFunctionTask(
            [pWorker, pLog]
            {
                delete pWorker;
                pLog->Ran(1);
            })));
        QTRY_COMPARE(pLog->RunCount(), 1);
    }

    void destructorDropsQueuedTasks()
    {
        auto pLog = std::make_shared<CTaskLog>();
        auto pGate = std::make_shared<CGate>();
        std::thread opener;
        {
            Base::CMessageLoopWorkThread worker;
            QVERIFY(worker.Start());
            QVERIFY(worker.PostTask(new CGateTask(pGate, pLog, 0)));
            QVERIFY(worker.PostTask(new CLoggedTask(pLog, 1)));
            QVERIFY(pGate->WaitForArrival());
            // The destructor waits for task 0, so the gate is opened from elsewhere once the
            // destructor has dropped task 1.
            opener = std::thread(
                [&]
                {
                    while (pLog->DeleteCount() == 0)
                        std::this_thread::yield();
                    pGate->Open();
                });
        }
        opener.join();
        QCOMPARE(pLog->RanIds(), std::vector<int>{0});
        QCOMPARE(pLog->DeleteCount(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_WorkThread)
#include "tst_workthread.moc"

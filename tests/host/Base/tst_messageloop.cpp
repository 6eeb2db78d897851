// The loops' contract shared by the notification loop and the work thread: each task runs once, in
// posting order, on the loop's own thread, and is deleted; delay tasks are re-run after a pause
// they choose or a back-off that grows to about a second (sleeping, not spinning) until they clear
// their flag, and a re-run that falls due keeps its place among posted tasks; posting from inside
// tasks and task destructors works.

#include "TaskProbes.h"

#include <Base/LogCapture.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/MessageLoopWorkThread.h>

#include <QtTest>

#include <time.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace
{

enum class ELoop
{
    kNotify,
    kWorker,
};

// The loop under test: the process's notification loop, or a work thread of the test's own.
class CLoopUnderTest
{
public:
    explicit CLoopUnderTest(ELoop eLoop)
    {
        if (eLoop == ELoop::kNotify)
        {
            m_pLoop = Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
        }
        else
        {
            m_pWorker = std::make_unique<Base::CMessageLoopWorkThread>();
            m_pWorker->Start();
            m_pLoop = m_pWorker.get();
        }
    }
    Base::CMessageLoopBase& operator*() const { return *m_pLoop; }
    Base::CMessageLoopBase* operator->() const { return m_pLoop; }

private:
    std::unique_ptr<Base::CMessageLoopWorkThread> m_pWorker;
    Base::CMessageLoopBase* m_pLoop = nullptr;
};

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class CPollTask : public Base::CDelayTask
{
public:
    struct CState
    {
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> vecRuns;
        std::atomic<bool> bDeleted{false};
        int iRunsWanted = 0;
    };

    explicit CPollTask(std::shared_ptr<CState> pState) : m_pState(std::move(pState)) {}
    ~CPollTask() override { m_pState->bDeleted = true; }
    void Run() override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->vecRuns.push_back(std::chrono::steady_clock::now());
        if (static_cast<int>(m_pState->vecRuns.size()) >= m_pState->iRunsWanted)
            SetStillDelay(false);
    }

private:
    std::shared_ptr<CState> m_pState;
};

// A delay task that asks for the pauses of a list (-1: none, the loop's back-off), and after each
// run posts a gate task behind itself, so that the test can read the schedule while the loop is
// held, before the next run can happen.
class CScheduledTask : public Base::CDelayTask
{
public:
    struct CState
    {
        std::vector<int> vecAsked;
        std::vector<std::shared_ptr<CGate>> vecGates; // one per run
        std::shared_ptr<CTaskLog> pLog = std::make_shared<CTaskLog>();
        std::atomic<int> iRuns{0};
        std::atomic<bool> bDeleted{false};
    };

    CScheduledTask(Base::CMessageLoopBase* pLoop, std::shared_ptr<CState> pState)
        : m_pLoop(pLoop), m_pState(std::move(pState))
    {
    }
    ~CScheduledTask() override { m_pState->bDeleted = true; }
    void Run() override
    {
        const int iRun = m_pState->iRuns++;
        if (iRun + 1 == int(m_pState->vecGates.size()))
            SetStillDelay(false);
        else if (m_pState->vecAsked[iRun] >= 0)
            SetNextRunDelay(std::chrono::milliseconds(m_pState->vecAsked[iRun]));
        m_pLoop->PostTask(new CGateTask(m_pState->vecGates[iRun], m_pState->pLog, iRun));
    }

private:
    Base::CMessageLoopBase* m_pLoop;
    std::shared_ptr<CState> m_pState;
};

std::vector<int> PausesInMs(const Base::CLoopSnapshot& snapshot)
{
    std::vector<int> vecPauses;
    for (const auto& pause : snapshot.vecPauses)
        vecPauses.push_back(int(pause.count()));
    return vecPauses;
}

} // namespace

Q_DECLARE_METATYPE(ELoop)
Q_DECLARE_METATYPE(std::vector<int>)

class tst_MessageLoop : public QObject
{
    Q_OBJECT

private:
    static void AddLoopRows()
    {
        QTest::addColumn<ELoop>("eLoop");
        QTest::newRow("notification loop") << ELoop::kNotify;
        QTest::newRow("work thread") << ELoop::kWorker;
    }

private slots:
    void runsEachTaskOnceInPostingOrderOnItsThread_data() { AddLoopRows(); }
    void runsEachTaskOnceInPostingOrderOnItsThread()
    {
        QFETCH(ELoop, eLoop);
        CLoopUnderTest loop(eLoop);
        auto pLog = std::make_shared<CTaskLog>();
        const int kTasks = 500;
        for (int i = 0; i < kTasks; ++i)
            QVERIFY(loop->PostTask(new CLoggedTask(pLog, i)));
        QVERIFY(Base::WaitUntilLoopIdle(*loop));

        std::vector<int> vecExpected(kTasks);
        std::iota(vecExpected.begin(), vecExpected.end(), 0);
        QCOMPARE(pLog->RanIds(), vecExpected);
        QCOMPARE(pLog->DeletedIds(), vecExpected);
        const auto vecThreads = pLog->RanThreads();
        QVERIFY(vecThreads.front() != std::this_thread::get_id());
        QVERIFY(std::all_of(vecThreads.begin(), vecThreads.end(),
                            [&](const std::thread::id& id) { return id == vecThreads.front(); }));
    }

    void keepsEachPostersOrderUnderConcurrentPosting_data() { AddLoopRows(); }
    void keepsEachPostersOrderUnderConcurrentPosting()
    {
        QFETCH(ELoop, eLoop);
        CLoopUnderTest loop(eLoop);
        auto pLog = std::make_shared<CTaskLog>();
        const int kPosters = 6;
        const int kEach = 300;
        std::vector<std::thread> vecPosters;
        for (int p = 0; p < kPosters; ++p)
            vecPosters.emplace_back(
                [&, p]
                {
                    for (int i = 0; i < kEach; ++i)
                        loop->PostTask(new CLoggedTask(pLog, p * kEach + i));
                });
        for (auto& t : vecPosters)
            t.join();
        QVERIFY(Base::WaitUntilLoopIdle(*loop));

        const auto vecRan = pLog->RanIds();
        QCOMPARE(int(vecRan.size()), kPosters * kEach);
        std::vector<int> vecNext(kPosters, 0);
        for (int iId : vecRan)
        {
            const int p = iId / kEach;
            QCOMPARE(iId % kEach, vecNext[p]);
            ++vecNext[p];
        }
    }

    void rerunsDelayTaskWithPauseUntilItClears_data() { AddLoopRows(); }
    void rerunsDelayTaskWithPauseUntilItClears()
    {
        QFETCH(ELoop, eLoop);
        CLoopUnderTest loop(eLoop);
        auto pState = std::make_shared<CPollTask::CState>();
        pState->iRunsWanted = 4;
        const double dCpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        QVERIFY(loop->PostDelayTask(new CPollTask(pState)));
        QTRY_VERIFY_WITH_TIMEOUT(pState->bDeleted, 10000);
        const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double dCpu = ProcessCpuSeconds() - dCpuBefore;

        std::lock_guard<std::mutex> lock(pState->mutex);
        // Deleted right after the run that cleared the flag, not run again.
        QCOMPARE(int(pState->vecRuns.size()), pState->iRunsWanted);
        // The back-off's first pauses: 20, 40, 80 ms.
        for (size_t i = 1; i < pState->vecRuns.size(); ++i)
            QVERIFY(pState->vecRuns[i] - pState->vecRuns[i - 1] >=
                    std::chrono::milliseconds(Base::kDelayTaskFirstPauseMs << (i - 1)));
        // The pauses spent sleeping: a spinning loop would burn about the wall time.
        QVERIFY2(dCpu < dWall / 2, qPrintable(QString("cpu %1 s over %2 s").arg(dCpu).arg(dWall)));
    }

    void delayTaskPauses_data()
    {
        QTest::addColumn<std::vector<int>>("asked"); // per run; -1 asks for nothing
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("back-off doubles up to a second")
            << std::vector<int>(9, -1) << std::vector<int>{20, 40, 80, 160, 320, 640, 1000, 1000};
        QTest::newRow("own pauses") << std::vector<int>{5000, 0, 60000, -1}
                                    << std::vector<int>{5000, 0, 60000};
        QTest::newRow("own pause between back-off steps")
            << std::vector<int>{-1, 3000, -1, -1} << std::vector<int>{20, 3000, 40};
    }
    void delayTaskPauses()
    {
        QFETCH(std::vector<int>, asked);
        QFETCH(std::vector<int>, expected);
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        auto pState = std::make_shared<CScheduledTask::CState>();
        pState->vecAsked = asked;
        for (size_t i = 0; i <= expected.size(); ++i)
            pState->vecGates.push_back(std::make_shared<CGate>());
        // A failed check leaves the test early: the gates open then, so that the worker can stop.
        struct COpenGates
        {
            CScheduledTask::CState& state;
            ~COpenGates()
            {
                for (auto& pGate : state.vecGates)
                    pGate->Open();
            }
        } openGates{*pState};
        QVERIFY(worker.PostDelayTask(new CScheduledTask(&worker, pState)));

        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The run has rescheduled the task and the gate behind it holds the loop: the pause is
            // the one the run left, whatever the clock says.
            QVERIFY(pState->vecGates[i]->WaitForArrival());
            QCOMPARE(PausesInMs(Base::GetLoopSnapshot(worker)), std::vector<int>{expected[i]});
            Base::RunDelayTasksNow(worker);
            pState->vecGates[i]->Open();
        }
        QVERIFY(pState->vecGates.back()->WaitForArrival());
        pState->vecGates.back()->Open();
        QTRY_VERIFY(pState->bDeleted);
        QCOMPARE(pState->iRuns.load(), int(expected.size()) + 1);
    }

    void dueReRunKeepsItsPlaceAmongPostedTasks()
    {
        // D runs first and asks to run again in an hour; G then holds the loop while A is posted,
        // D's re-run falls due, and B is posted. D's re-run must come after A (posted before it
        // fell due) and before B (posted after).
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        auto pLog = std::make_shared<CTaskLog>();
        class CDueTask : public Base::CDelayTask
        {
        public:
            explicit CDueTask(std::shared_ptr<CTaskLog> pLog) : m_pLog(std::move(pLog)) {}
            void Run() override
            {
                m_pLog->Ran(m_iRuns == 0 ? 1 : 4);
                if (m_iRuns++ == 0)
                    SetNextRunDelay(std::chrono::hours(1));
                else
                    SetStillDelay(false);
            }

        private:
            std::shared_ptr<CTaskLog> m_pLog;
            int m_iRuns = 0;
        };
        auto pGate = std::make_shared<CGate>();
        QVERIFY(worker.PostDelayTask(new CDueTask(pLog)));
        QVERIFY(worker.PostTask(new CGateTask(pGate, pLog, 2)));
        QVERIFY(pGate->WaitForArrival());
        QVERIFY(worker.PostTask(new CLoggedTask(pLog, 3)));
        Base::RunDelayTasksNow(worker);
        QVERIFY(worker.PostTask(new CLoggedTask(pLog, 5)));
        pGate->Open();
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        QCOMPARE(pLog->RanIds(), (std::vector<int>{1, 2, 3, 4, 5}));
    }

    void sleepsUntilTheNextRunIsDue()
    {
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        // Nothing waits for a re-run: asleep until a post.
        QTRY_VERIFY(Base::GetLoopSnapshot(worker).bAsleep);
        QVERIFY(Base::GetLoopSnapshot(worker).wakeAt == std::chrono::steady_clock::time_point::max());

        // A task waiting an hour: asleep until then, with no wake-up in between.
        class CHourTask : public Base::CDelayTask
        {
        public:
            void Run() override { SetNextRunDelay(std::chrono::hours(1)); }
        };
        const auto before = std::chrono::steady_clock::now();
        QVERIFY(worker.PostDelayTask(new CHourTask));
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        QTRY_VERIFY(Base::GetLoopSnapshot(worker).bAsleep);
        const Base::CLoopSnapshot snapshot = Base::GetLoopSnapshot(worker);
        QCOMPARE(snapshot.vecDue.size(), size_t(1));
        QVERIFY(snapshot.wakeAt == snapshot.vecDue[0]);
        QVERIFY(snapshot.wakeAt - before >= std::chrono::hours(1));
    }

    void stillDelayedTaskDoesNotHoldUpOtherTasks()
    {
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        auto pState = std::make_shared<CPollTask::CState>();
        pState->iRunsWanted = 1000000; // stays delayed until the worker stops
        QVERIFY(worker.PostDelayTask(new CPollTask(pState)));
        auto pLog = std::make_shared<CTaskLog>();
        for (int i = 0; i < 3; ++i)
        {
            QVERIFY(worker.PostTask(new CLoggedTask(pLog, i)));
            QVERIFY(Base::WaitUntilLoopIdle(worker));
        }
        QCOMPARE(pLog->RanIds(), (std::vector<int>{0, 1, 2}));
        QVERIFY(!pState->bDeleted);
        worker.Stop();
        QVERIFY(pState->bDeleted);
    }

    void postsFromInsideTasksAndTaskDestructors_data() { AddLoopRows(); }
    void postsFromInsideTasksAndTaskDestructors()
    {
        QFETCH(ELoop, eLoop);
        CLoopUnderTest loop(eLoop);
        auto pLog = std::make_shared<CTaskLog>();
        Base::CMessageLoopBase* pLoop = &*loop;

        class CPostingTask : public Base::CTask
        {
        public:
            CPostingTask(Base::CMessageLoopBase* pLoop, std::shared_ptr<CTaskLog> pLog)
                : m_pLoop(pLoop), m_pLog(std::move(pLog))
            {
            }
            ~CPostingTask() override { m_pLoop->PostTask(new CLoggedTask(m_pLog, 2)); }
            void Run() override
            {
                m_pLog->Ran(0);
                m_pLoop->PostTask(new CLoggedTask(m_pLog, 1));
            }

        private:
            Base::CMessageLoopBase* m_pLoop;
            std::shared_ptr<CTaskLog> m_pLog;
        };

        QVERIFY(pLoop->PostTask(new CPostingTask(pLoop, pLog)));
        QTRY_COMPARE(pLog->RunCount(), 3);
        QCOMPARE(pLog->RanIds(), (std::vector<int>{0, 1, 2}));
    }

    void throwingTaskIsLoggedAndLoopGoesOn()
    {
        Base::test::CLogCapture capture("base");
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        auto pLog = std::make_shared<CTaskLog>();
        QVERIFY(worker.PostTask(NewFunctionTask([] { throw std::runtime_error("broken task"); })));
        QVERIFY(worker.PostTask(new CLoggedTask(pLog, 7)));
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        QCOMPARE(pLog->RanIds(), std::vector<int>{7});
        const auto vecEntries = capture.Entries();
        QCOMPARE(int(vecEntries.size()), 1);
        QVERIFY(vecEntries[0].message.find("broken task") != std::string::npos);
    }

    void nullTaskIsRefused()
    {
        auto* pLoop = Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
        QVERIFY(!pLoop->PostTask(nullptr));
        QVERIFY(!pLoop->PostDelayTask(nullptr));
    }
};

QTEST_GUILESS_MAIN(tst_MessageLoop)
#include "tst_messageloop.moc"

// The loops' contract shared by the notification loop and the work thread: each task runs once, in
// posting order, on the loop's own thread, and is deleted; delay tasks are re-run with a pause (not
// a spin) until they clear their flag; posting from inside tasks and task destructors works.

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

} // namespace

Q_DECLARE_METATYPE(ELoop)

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
        pState->iRunsWanted = 8;
        const double dCpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        QVERIFY(loop->PostDelayTask(new CPollTask(pState)));
        QTRY_VERIFY_WITH_TIMEOUT(pState->bDeleted, 10000);
        const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double dCpu = ProcessCpuSeconds() - dCpuBefore;

        std::lock_guard<std::mutex> lock(pState->mutex);
        // Deleted right after the run that cleared the flag, not run again.
        QCOMPARE(int(pState->vecRuns.size()), pState->iRunsWanted);
        for (size_t i = 1; i < pState->vecRuns.size(); ++i)
            QVERIFY(pState->vecRuns[i] - pState->vecRuns[i - 1] >=
                    std::chrono::milliseconds(Base::kDelayTaskIntervalMs));
        // Seven pauses of 20 ms spent sleeping: a spinning loop would burn about the wall time.
        QVERIFY2(dCpu < dWall / 2, qPrintable(QString("cpu %1 s over %2 s").arg(dCpu).arg(dWall)));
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

// The plug-in's root object with its process-wide context and worker in the test's own process,
// where the worker can be watched directly.

#include <DeadlockWatch.h>
#include <TestGate.h>

#include "CarriedCalls.h"
#include "CorvaneDevicePlugin.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "NetworkDataHub.h"
#include "PluginContext.h"
#include "TestHome.h"
#include "WorkerThread.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/Task.h>

#include <QFile>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using CorvaneDevicePlugin::CCorvaneDevicePlugin;
using CorvaneDevicePlugin::CPluginContext;
using CorvaneDevicePlugin::CWorkerThread;

namespace
{

class CFlagTask : public Base::CTask
{
public:
    explicit CFlagTask(std::atomic<bool>& bRan) : m_bRan(bRan) {}
    void Run() override { m_bRan = true; }

private:
    std::atomic<bool>& m_bRan;
};

// Carries a call to the user-interface thread once it is inside (the gate tells the test).
class CCarryingTask : public Base::CTask
{
public:
    CCarryingTask(CTestGate& arrival, std::atomic<bool>& bRanOnUiThread)
        : m_arrival(arrival), m_bRanOnUiThread(bRanOnUiThread)
    {
    }
    void Run() override
    {
        m_arrival.Pass();
        m_bRanOnUiThread =
            CorvaneDevicePlugin::CCarriedCalls::Carry([] { return Base::CDeleteOnUiThread::OnUiThread(); });
    }

private:
    CTestGate& m_arrival;
    std::atomic<bool>& m_bRanOnUiThread;
};

// True when a task posted to the worker now runs there.
bool WorkerRunsTasks()
{
    std::atomic<bool> bRan{false};
    Base::CMessageLoopWorkThread* pWorker = CWorkerThread::Instance();
    return pWorker->PostTask(new CFlagTask(bRan)) && Base::WaitUntilLoopIdle(*pWorker) && bRan;
}

} // namespace

class tst_PluginLifecycle : public QObject
{
    Q_OBJECT

private slots:
    // First: it must see the process-wide objects being made.
    void processWideObjectsAreOnePerProcess_data();
    void processWideObjectsAreOnePerProcess();
    void workerIsMadeStopped();
    void settersReachTheContext();
    void workerRunsOnlyBetweenInitAndUninit();
    void failedInitStartsNoWorker();
    void uninitServesACallOfTheLastWorkerTask();

private:
    void GiveServices(CCorvaneDevicePlugin& plugin)
    {
        plugin.SetGroupImporter(&m_groupImporter);
        plugin.SetGroupManager(&m_groupManager);
    }

    // They outlive every root object of the run, as a host's services do.
    NolvekHost::CHostGroupManager m_groupManager;
    NolvekHost::CHostGroupImporter m_groupImporter{m_groupManager};
};

void tst_PluginLifecycle::processWideObjectsAreOnePerProcess_data()
{
    QTest::addColumn<bool>("context");

    QTest::newRow("plug-in context") << true;
    QTest::newRow("worker thread") << false;
}

void tst_PluginLifecycle::processWideObjectsAreOnePerProcess()
{
    QFETCH(bool, context);
    auto instance = [context]() -> const void*
    {
        if (context)
            return CPluginContext::Instance();
        return CWorkerThread::Instance();
    };

    // All threads are released at once, so that the first calls really meet.
    const int iThreads = 8;
    std::atomic<bool> bGo{false};
    std::vector<const void*> vecSeen(iThreads, nullptr);
    std::vector<std::thread> vecThreads;
    for (int i = 0; i < iThreads; ++i)
    {
        vecThreads.emplace_back(
            [&, i]
            {
                while (!bGo)
                    std::this_thread::yield();
                vecSeen[i] = instance();
            });
    }
    bGo = true;
    for (std::thread& thread : vecThreads)
        thread.join();

    QVERIFY(vecSeen.front());
    for (const void* pSeen : vecSeen)
        QCOMPARE(pSeen, vecSeen.front());
    QCOMPARE(instance(), vecSeen.front());
}

void tst_PluginLifecycle::workerIsMadeStopped()
{
    Base::CMessageLoopWorkThread* pWorker = CWorkerThread::Instance();
    QVERIFY(!pWorker->IsRunning());
    QVERIFY(!WorkerRunsTasks());
}

void tst_PluginLifecycle::settersReachTheContext()
{
    int iA = 0;
    int iB = 0;
    CCorvaneDevicePlugin plugin;
    plugin.SetHostPointerA(&iA);
    plugin.SetHostPointerB(&iB);
    GiveServices(plugin);

    CPluginContext* pContext = CPluginContext::Instance();
    QCOMPARE(pContext->GetHostPointerA(), static_cast<void*>(&iA));
    QCOMPARE(pContext->GetHostPointerB(), static_cast<void*>(&iB));
    QCOMPARE(pContext->GetGroupImporter(), &m_groupImporter);
    QCOMPARE(pContext->GetGroupManager(), &m_groupManager);

    // Nothing in the plug-in uses the two host pointers; they must not outlive this test.
    plugin.SetHostPointerA(nullptr);
    plugin.SetHostPointerB(nullptr);
    QCOMPARE(pContext->GetHostPointerA(), nullptr);
}

void tst_PluginLifecycle::workerRunsOnlyBetweenInitAndUninit()
{
    CTestHome home;
    CCorvaneDevicePlugin plugin;
    GiveServices(plugin);

    QVERIFY(!CPluginContext::Instance()->ArePanelsLoaded());
    QVERIFY(plugin.Init());
    QVERIFY(CWorkerThread::Instance()->IsRunning());
    QVERIFY(WorkerRunsTasks());
    // Panels are loaded from Init's load step to Uninit's unload step: no import meanwhile.
    QVERIFY(CPluginContext::Instance()->ArePanelsLoaded());
    // The worker's tasks reach the hub, a child of the root (so it lives on this thread); the
    // host reaches the event manager.
    auto* pHub =
        dynamic_cast<CorvaneDevicePlugin::CNetworkDataHub*>(CPluginContext::Instance()->GetNetworkDataHub());
    QVERIFY(pHub);
    QCOMPARE(pHub->parent(), &plugin);
    QVERIFY(plugin.GetEventManager());

    plugin.Uninit();
    QVERIFY(!CWorkerThread::Instance()->IsRunning());
    QVERIFY(!WorkerRunsTasks());
    QVERIFY(!CPluginContext::Instance()->ArePanelsLoaded());
    QCOMPARE(CPluginContext::Instance()->GetNetworkDataHub(), nullptr);
    QVERIFY(plugin.children().isEmpty());
    QCOMPARE(plugin.GetEventManager(), nullptr);

    // Set up again, the worker starts again.
    QVERIFY(plugin.Init());
    QVERIFY(WorkerRunsTasks());
    plugin.Uninit();
    QVERIFY(!WorkerRunsTasks());
    QCOMPARE(m_groupManager.GetHeldGroupCount(), 0);
}

void tst_PluginLifecycle::failedInitStartsNoWorker()
{
    CTestHome home;
    QFile file(home.FilePath(QStringLiteral("CorvaneDevice")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("not a database") > 0);
    file.close();

    CCorvaneDevicePlugin plugin;
    GiveServices(plugin);
    QVERIFY(!plugin.Init());
    QVERIFY(!CWorkerThread::Instance()->IsRunning());
    QVERIFY(!CPluginContext::Instance()->ArePanelsLoaded());
    QCOMPARE(plugin.GetDBOperation(), nullptr);
    QCOMPARE(CPluginContext::Instance()->GetNetworkDataHub(), nullptr);
    QCOMPARE(plugin.GetEventManager(), nullptr);
}

// Uninit stops the worker, which waits for the task in progress; that task carries a call to
// this thread: Uninit runs it (nothing else handles events here meanwhile) instead of waiting for
// a task that waits for it.
void tst_PluginLifecycle::uninitServesACallOfTheLastWorkerTask()
{
    CTestHome home;
    CCorvaneDevicePlugin plugin;
    GiveServices(plugin);
    QVERIFY(plugin.Init());

    CTestGate arrival;
    arrival.Open(); // only to see that the task is inside
    std::atomic<bool> bRanOnUiThread{false};
    QVERIFY(CWorkerThread::Instance()->PostTask(new CCarryingTask(arrival, bRanOnUiThread)));
    QVERIFY(arrival.WaitForArrival());
    {
        CDeadlockWatch watch("Uninit while the worker's task carries a call");
        plugin.Uninit();
    }
    QVERIFY(bRanOnUiThread);
    QVERIFY(!CWorkerThread::Instance()->IsRunning());
}

QTEST_GUILESS_MAIN(tst_PluginLifecycle)
#include "tst_pluginlifecycle.moc"

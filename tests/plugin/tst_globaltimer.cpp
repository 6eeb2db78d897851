// The reconnection cycle: its interval and the setting that overrides it, the first cycle at
// once, which panels it restarts and which it switches to their event stream, and no cycle after
// the page is gone. Panels connect to the simulator on loopback; no case waits for the interval:
// the cycle's slot is run by hand.

#include "CorvaneDevicePlugin.h"
#include "DatabaseTestHome.h"
#include "GlobalTimer.h"
#include "PanelTestSuite.h"

#include <QtMessageRecorder.h>

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

Base::CMessageLoopForNotify& NotifyLoop()
{
    return *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

DeviceRef CreatePanel(const char* pPanelId = CloudFixture::kPanel)
{
    DeviceLoginSettings settings;
    settings.LoginAddress = pPanelId;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    DeviceRef srPanel;
    Manager().CreateDevice(srPanel, "Home", settings);
    return srPanel;
}

void RunCycle(CGlobalTimer& timer)
{
    QVERIFY(QMetaObject::invokeMethod(&timer, "OnDeviceCycleTimer"));
}

int Count(const QSignalSpy& spy, HomeControl::Progress value)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.at(0).value<HomeControl::Progress>() == value;
    return n;
}

// As after a complete first pass whose switch is not due yet.
void MarkSynchronisedOnline(CCorvaneDevice& panel)
{
    panel.MarkFirstPassEnded();
    panel.MarkOnline();
    panel.GetFirstPassDelay()->stop();
}

void OpenStreamFlag(CCorvaneDevice& panel, bool bOpen)
{
    QByteArray message = bOpen ? R"({"count":0})" : R"({"count":-1})";
    panel.OnHomeControlEventsData(message);
}

} // namespace

class tst_GlobalTimer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        qunsetenv("CORVANE_CYCLE_INTERVAL_S");
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QVERIFY(Manager().Load());
    }
    void cleanup()
    {
        Manager().Unload();
        QTRY_COMPARE(m_suite.Cloud().OpenConnections(), 0);
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        qunsetenv("CORVANE_CYCLE_INTERVAL_S");
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void interval_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("iMs");
        QTest::newRow("unset") << QByteArray() << 180000;
        QTest::newRow("seconds") << QByteArray("5") << 5000;
        QTest::newRow("zero") << QByteArray("0") << 180000;
        QTest::newRow("negative") << QByteArray("-3") << 180000;
        QTest::newRow("not a number") << QByteArray("2m") << 180000;
        QTest::newRow("beyond a timer") << QByteArray("3000000") << 180000;
    }
    void interval()
    {
        QFETCH(QByteArray, setting);
        QFETCH(int, iMs);
        if (!setting.isNull())
            qputenv("CORVANE_CYCLE_INTERVAL_S", setting);
        CGlobalTimer timer;
        QVERIFY(!timer.GetDeviceCycleTimer()->isActive()); // made idle
        timer.Start();
        QVERIFY(timer.GetDeviceCycleTimer()->isActive());
        QVERIFY(!timer.GetDeviceCycleTimer()->isSingleShot());
        QCOMPARE(timer.GetDeviceCycleTimer()->interval(), iMs);
    }

    // A panel that never completes a pass (the cloud says it is busy) is restarted at once by
    // Start and again at every cycle; with no panel a cycle opens nothing.
    void unsynchronisedPanelRestartsEveryCycle()
    {
        CGlobalTimer idle;
        idle.Start();
        QCOMPARE(m_suite.Cloud().OpenConnections(), 0);

        DeviceRef srPanel = CreatePanel("BUSY0001");
        QSignalSpy spy(srPanel->GetCloudClient(), &HomeControl::cloudProgress);
        CGlobalTimer timer;
        timer.Start();
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::errorPanelBusy));
        RunCycle(timer);
        QTRY_COMPARE(Count(spy, HomeControl::errorPanelBusy), 2);
        QCOMPARE(Count(spy, HomeControl::sentDetails), 2);
        QVERIFY(!srPanel->IsSynchronised());
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive()); // not synchronised: no switch
    }

    void whichPanelsAreTouched_data()
    {
        QTest::addColumn<bool>("bStreamOpen");
        QTest::addColumn<bool>("bCommandTimer");
        QTest::addColumn<bool>("bSwitch");
        QTest::newRow("stream closed") << false << false << true;
        QTest::newRow("stream closed, command timer runs") << false << true << false;
        QTest::newRow("stream open") << true << false << false;
    }
    // A synchronised panel is never restarted; its closed stream is reopened unless a command
    // keeps its panel-data connection open.
    void whichPanelsAreTouched()
    {
        QFETCH(bool, bStreamOpen);
        QFETCH(bool, bCommandTimer);
        QFETCH(bool, bSwitch);
        DeviceRef srPanel = CreatePanel();
        MarkSynchronisedOnline(*srPanel);
        OpenStreamFlag(*srPanel, bStreamOpen);
        if (bCommandTimer)
            srPanel->RestartCommandTimer();
        QSignalSpy spy(srPanel->GetCloudClient(), &HomeControl::cloudProgress);
        CGlobalTimer timer;
        timer.Start();
        QCOMPARE(srPanel->GetEventStreamDelay()->isActive(), bSwitch);
        QCoreApplication::processEvents();
        QCOMPARE(Count(spy, HomeControl::sentDetails), 0);
        QCOMPARE(m_suite.Cloud().OpenConnections(), 0);
    }

    // A cycle hands its panels out one slice at a time, in ID order, each slice on the slice
    // timer; it holds every panel until it has passed it, a deleted one included.
    void cycleIsHandedOutInSlices()
    {
        DeviceRef srFirst = CreatePanel("PANEL-1");
        DeviceRef srSecond = CreatePanel("PANEL-2");
        for (const DeviceRef& sr : {srFirst, srSecond})
            MarkSynchronisedOnline(*sr);
        QCOMPARE(CGlobalTimer::kPanelsPerSlice, size_t(1));
        CGlobalTimer timer;
        timer.Start();
        QVERIFY(srFirst->GetEventStreamDelay()->isActive());
        QVERIFY(!srSecond->GetEventStreamDelay()->isActive());
        QVERIFY(timer.GetSliceTimer()->isActive());
        QCOMPARE(timer.GetSliceTimer()->interval(), CGlobalTimer::kSliceIntervalMs);

        QPointer<HomeControl> pSecondClient = srSecond->GetCloudClient();
        QVERIFY(Manager().DeleteDevice(srSecond->GetID()));
        srSecond = nullptr;
        Base::RunDelayTasksNow(NotifyLoop());
        Base::WaitUntilLoopIdle(NotifyLoop());
        QCoreApplication::processEvents();
        QVERIFY(pSecondClient); // the cycle still holds it

        FireNow(timer.GetSliceTimer());
        QVERIFY(!timer.GetSliceTimer()->isActive()); // the cycle has passed every panel
        QTRY_VERIFY((Base::RunDelayTasksNow(NotifyLoop()), pSecondClient.isNull()));
        srFirst->GetEventStreamDelay()->stop();
    }

    // A cycle still handing out its panels when the next is due goes on where it stands: restarted,
    // a short cycle would visit the first panels for ever and never reach the later ones.
    void cycleStillHandingOutIsNotRestarted()
    {
        std::vector<DeviceRef> vecPanels;
        for (const char* pId : {"PANEL-1", "PANEL-2", "PANEL-3"})
        {
            vecPanels.push_back(CreatePanel(pId));
            MarkSynchronisedOnline(*vecPanels.back());
        }
        CGlobalTimer timer;
        timer.Start(); // the first panel
        QVERIFY(vecPanels[0]->GetEventStreamDelay()->isActive());
        vecPanels[0]->GetEventStreamDelay()->stop();
        RunCycle(timer); // due again while two panels wait
        QVERIFY(!vecPanels[0]->GetEventStreamDelay()->isActive());
        QVERIFY(!vecPanels[1]->GetEventStreamDelay()->isActive());
        FireNow(timer.GetSliceTimer());
        QVERIFY(vecPanels[1]->GetEventStreamDelay()->isActive());
        FireNow(timer.GetSliceTimer());
        QVERIFY(vecPanels[2]->GetEventStreamDelay()->isActive());
        QVERIFY(!timer.GetSliceTimer()->isActive());
        for (const DeviceRef& sr : vecPanels)
            sr->GetEventStreamDelay()->stop();
        RunCycle(timer); // handed out: the next cycle starts from the first panel
        QVERIFY(vecPanels[0]->GetEventStreamDelay()->isActive());
        vecPanels[0]->GetEventStreamDelay()->stop();
    }

    // The cycle leaves a logged-out panel alone, and a panel whose login runs; a synchronised
    // panel that is not online (a refusal on the connection kept for a command) logs in again.
    void whichPanelsLogInAgain_data()
    {
        QTest::addColumn<QString>("strCase");
        QTest::addColumn<bool>("bLogin");
        QTest::newRow("logged out") << QString("logged out") << false;
        QTest::newRow("login runs") << QString("login runs") << false;
        QTest::newRow("synchronised, not online") << QString("not online") << true;
    }
    void whichPanelsLogInAgain()
    {
        QFETCH(QString, strCase);
        QFETCH(bool, bLogin);
        DeviceRef srPanel = CreatePanel();
        if (strCase == "logged out")
        {
            srPanel->Disconnect();
        }
        else if (strCase == "login runs")
        {
            QVERIFY(srPanel->Connect(false));
            QVERIFY(srPanel->IsLoginRunning());
        }
        else
        {
            MarkSynchronisedOnline(*srPanel);
            srPanel->OnHomeControlProgress(HomeControl::errorPanelBusy);
            QCOMPARE(srPanel->GetProgressState(), int(HomeControl::errorPanelBusy));
        }
        // The probe: a full login closes the stream first, which clears the flag at once.
        OpenStreamFlag(*srPanel, true);
        CGlobalTimer timer;
        timer.Start();
        QCOMPARE(srPanel->IsEventStreamOpen(), !bLogin);
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        if (strCase != "logged out")
            QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(srPanel->IsSynchronised() || strCase == "logged out");
    }

    // The cloud drops a live event stream: the client reports its end as count -1, and the next
    // cycle opens it again.
    void droppedStreamReopensAtNextCycle()
    {
        DeviceRef srPanel = CreatePanel();
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData)); // the first pass
        QVERIFY(srPanel->IsSynchronised());
        FireNow(srPanel->GetFirstPassDelay());
        QSignalSpy spyEvents(srPanel->GetCloudClient(), &HomeControl::eventsProgress);
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());

        CGlobalTimer timer;
        timer.Start(); // nothing to do: synchronised, stream open
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());

        QCOMPARE(m_suite.Cloud().ExecuteControlLine(QStringLiteral("drop ") + CloudFixture::kPanel),
                 QString("ok"));
        QTRY_VERIFY(!srPanel->IsEventStreamOpen());
        spyEvents.clear();
        RunCycle(timer);
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
        QVERIFY(spyEvents.contains(QVariantList{QVariant::fromValue(HomeControl::eventsConnected)}));
    }

    // The page's lifetime is the cycle's: stored panels start connecting as soon as the page is
    // made, and after it is gone no cycle runs.
    void cycleLivesWithThePage()
    {
        Manager().Unload();
        CorvaneDeviceInfo info;
        info.ID = 4;
        CopyToField(info.Name, "Stored");
        CopyToField(info.LoginAddress, CloudFixture::kPanel);
        CopyToField(info.UserName, "tester");
        CopyToField(info.UserPwd, CloudFixture::kUserCode);
        CopyToField(info.LoginServerID, CloudFixture::kAppPassword);
        QVERIFY(CorvaneDeviceSession::Insert(info));

        CCorvaneDevicePlugin plugin;
        QVERIFY(plugin.Init());
        DeviceRef srPanel;
        Manager().GetDevice(srPanel, 4);
        QVERIFY(srPanel);
        QCOMPARE(srPanel->GetProgressState(), 0);
        QVERIFY(!plugin.GetGlobalTimer());
        plugin.CreateManagerUI();
        QVERIFY(plugin.GetGlobalTimer());
        QPointer<QTimer> pCycleTimer = plugin.GetGlobalTimer()->GetDeviceCycleTimer();
        QCOMPARE(pCycleTimer->interval(), 180000);
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        plugin.DestroyManagerUI();
        QVERIFY(!plugin.GetGlobalTimer());
        QVERIFY(pCycleTimer.isNull());
        srPanel = nullptr;
        plugin.Uninit();
        QVERIFY(!Manager().IsLoaded());
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_MAIN(tst_GlobalTimer)
#include "tst_globaltimer.moc"

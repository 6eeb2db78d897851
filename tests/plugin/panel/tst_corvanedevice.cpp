// The panel's lifecycle and connection: what progress values do to its state and its observers,
// the switch to the event stream through its timers (never a sleep), the identity text and the
// connection details, Modify against the stored row, a disconnected or deleted panel staying
// silent, and the last release on another thread destroying the panel on the user-interface
// thread. Real connections go to the simulator on loopback, over TLS.

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "PanelTestSuite.h"
#include "PluginContext.h"

#include <QtMessageRecorder.h>

#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/panel/CorvaneDevice.h"
#include "logical/panel/StoredElements.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/Error.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRefptr.h>
#include <Base/Singleton.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using IObserver = nolvek::IAbstractCorvaneDeviceObserver;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;

namespace
{

Base::CMessageLoopForNotify& NotifyLoop()
{
    return *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

// Connected, its first pass taken in, switched to the event stream and the stream open.
void BringOnline(CCorvaneDevice& panel)
{
    QVERIFY(panel.Connect(false));
    QTRY_COMPARE(panel.GetProgressState(), int(HomeControl::panelData));
    FireNow(panel.GetFirstPassDelay());
    FireNow(panel.GetEventStreamDelay());
    QTRY_VERIFY(panel.IsEventStreamOpen());
}

class CRecordingObserver : public IObserver
{
public:
    void UpdateCorvaneDeviceState(const Param& param) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecParams.push_back(param);
    }
    std::vector<Param> Params()
    {
        WaitForLoop();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecParams;
    }
    std::vector<int> Kinds()
    {
        std::vector<int> vecKinds;
        for (const Param& param : Params())
            vecKinds.push_back(param.iKind);
        return vecKinds;
    }

private:
    static void WaitForLoop() { Base::WaitUntilLoopIdle(NotifyLoop()); }
    std::mutex m_mutex;
    std::vector<Param> m_vecParams;
};

DeviceLoginSettings Settings(const char* pPanelId = CloudFixture::kPanel)
{
    DeviceLoginSettings settings;
    settings.LoginMode = 3;
    settings.LoginAddress = pPanelId;
    settings.LoginPort = 4242;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

void CopyText(char* pField, size_t uSize, const std::string& str)
{
    std::strncpy(pField, str.c_str(), uSize - 1);
}

bool InsertRow(int iID, const std::string& strName, const DeviceLoginSettings& s)
{
    CorvaneDeviceInfo info;
    info.ID = iID;
    CopyText(info.Name, sizeof info.Name, strName);
    info.LoginMode = s.LoginMode;
    CopyText(info.LoginAddress, sizeof info.LoginAddress, s.LoginAddress);
    info.LoginPort = static_cast<uint16_t>(s.LoginPort);
    CopyText(info.UserName, sizeof info.UserName, s.UserName);
    CopyText(info.UserPwd, sizeof info.UserPwd, s.UserPwd);
    CopyText(info.LoginServerID, sizeof info.LoginServerID, s.LoginServerID);
    return CorvaneDeviceSession::Insert(info);
}

std::vector<CorvaneDeviceInfo> Rows()
{
    std::vector<CorvaneDeviceInfo> vecRows;
    CorvaneDeviceSession::Query(vecRows);
    return vecRows;
}

using Flags = QNetworkInterface::InterfaceFlags;

} // namespace

Q_DECLARE_METATYPE(QVector<CCorvaneDevice::NetworkInterface>)

class tst_CorvaneDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    }
    void cleanup()
    {
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // A new panel is idle, unconnected, with its guard row written (guard off), and its command
    // timer not running.
    void newPanelStartsIdle()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QCOMPARE(srPanel->GetProgressState(), 0);
        QCOMPARE(srPanel->GetLoginID(), -1);
        QVERIFY(srPanel->GetSN().empty());
        QVERIFY(!srPanel->IsSynchronised());
        QVERIFY(!srPanel->IsEventStreamOpen());
        std::vector<CCorvaneDevice::AreaRef> vecAreas{nullptr};
        QVERIFY(srPanel->CopyAreas(vecAreas));
        QVERIFY(vecAreas.empty());
        QVERIFY(!srPanel->FindZone(1));
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        bool bAutoGuard = true;
        QCOMPARE(DeviceGuardSession::Query(3, bAutoGuard), EQueryResult::kFound);
        QVERIFY(!bAutoGuard);
        QCOMPARE(srPanel->GetCloudClient()->parent(), srPanel.get());
    }

    void progressValues_data()
    {
        QTest::addColumn<int>("iBefore");
        QTest::addColumn<int>("iValue");
        QTest::addColumn<int>("iState");
        QTest::addColumn<QList<int>>("codes"); // error codes of the kind-1 notifications
        QTest::newRow("7 is not taken from the client") << 3 << 7 << 3 << QList<int>{};
        QTest::newRow("14 stored, not told") << 3 << 14 << 14 << QList<int>{};
        QTest::newRow("0 stored and told") << 6 << 0 << 0 << QList<int>{0};
        QTest::newRow("8 told") << 3 << 8 << 8 << QList<int>{8};
        QTest::newRow("13 told") << 3 << 13 << 13 << QList<int>{13};
        QTest::newRow("connecting, silent") << 14 << 2 << 2 << QList<int>{};
    }
    void progressValues()
    {
        QFETCH(int, iBefore);
        QFETCH(int, iValue);
        QFETCH(int, iState);
        QFETCH(QList<int>, codes);
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        srPanel->OnHomeControlProgress(static_cast<HomeControl::Progress>(iBefore));
        CRecordingObserver observer;
        srPanel->AddObserver(&observer);
        srPanel->OnHomeControlProgress(static_cast<HomeControl::Progress>(iValue));
        QCOMPARE(srPanel->GetProgressState(), iState);
        QList<int> told;
        for (const IObserver::Param& param : observer.Params())
        {
            QCOMPARE(param.iKind, int(IObserver::kConnectionError));
            QCOMPARE(param.idDevice, nolvek::ID(3));
            QCOMPARE(param.iErrorKind, 18);
            told << param.iErrorCode;
        }
        QCOMPARE(told, codes);
        srPanel->RemoveObserverAndWait(&observer);
    }

    void deviceId_data()
    {
        QTest::addColumn<QVector<CCorvaneDevice::NetworkInterface>>("interfaces");
        QTest::addColumn<QString>("id");
        const Flags upRunning = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
        QTest::newRow("no interface") << QVector<CCorvaneDevice::NetworkInterface>{} << "AB12CD34";
        QTest::newRow("none up") << QVector<CCorvaneDevice::NetworkInterface>{{Flags(), "00:11:22:33:44:55"},
                                                                              {QNetworkInterface::IsUp,
                                                                               "66:77:88:99:AA:BB"}}
                                 << "AB12CD34";
        QTest::newRow("loopback skipped, first up one")
            << QVector<CCorvaneDevice::NetworkInterface>{{upRunning | QNetworkInterface::IsLoopBack, ""},
                                                         {upRunning, "00:11:22:33:44:55"},
                                                         {upRunning, "66:77:88:99:AA:BB"}}
            << "00:11:22:33:44:5500:11:22:33:44:55AB12CD34";
    }
    void deviceId()
    {
        QFETCH(QVector<CCorvaneDevice::NetworkInterface>, interfaces);
        QFETCH(QString, id);
        QCOMPARE(CCorvaneDevice::MakeDeviceId(interfaces, "AB12CD34"), id);
    }

    // Every key and value; QJsonObject keeps keys sorted, so the insertion order cannot be seen
    // by the client and is not compared.
    void connectionDetails()
    {
        const QString strId = CCorvaneDevice::MakeDeviceId({}, "AB12CD34");
        const QJsonObject details = CCorvaneDevice::MakeConnectionDetails(Settings(), strId);
        const QJsonObject expected{{"AppUser", "tester"},
                                   {"PushId", "43DC21BA"},
                                   {"DeviceId", "AB12CD34"},
                                   {"AppVersion", "2.02.057"},
                                   {"AppType", 6},
                                   {"OSVersion", "9.2"},
                                   {"OSName", "windows"},
                                   {"NetworkType", "ethernet"},
                                   {"AppLang", "uk"},
                                   {"PanelId", "AB12CD34"},
                                   {"PanelPwd", "app-secret"},
                                   {"UserCode", "123456"},
                                   {"SaveAppPwd", 0}};
        QCOMPARE(details, expected);
        QVERIFY(details.value("AppType").isDouble());
        QVERIFY(details.value("SaveAppPwd").isDouble());
        QCOMPARE(CCorvaneDevice::MakeEventConnectionDetails(Settings(), strId),
                 (QJsonObject{{"apns", "43DC21BA"}, {"panelid", "AB12CD34"}, {"events", "live"}}));
    }

    // Connect logs in at the simulator and keeps the import flag until the panel's data has
    // arrived; an invalidated panel refuses with (0, 2); a refused connect keeps the flag's old
    // value (and leaves the connection under way alone).
    void connectToTheCloud()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(srPanel->Connect(true));
        QVERIFY(srPanel->IsImportToGroup());

        qunsetenv("CORVANE_CLOUD_URL");
        QVERIFY(!srPanel->Connect(false));
        QVERIFY(srPanel->IsImportToGroup());
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(!srPanel->IsImportToGroup()); // used by the pass's full output list

        srPanel->Invalidate();
        Base::Error::SetLastError({0, 0});
        QVERIFY(!srPanel->Connect(false));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
    }

    // The switch to the event stream: not before the first pass ends, not while the command timer
    // runs (also when it was restarted during the pause), else after the pauses, each a timer.
    void switchToEventStream()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(srPanel->Connect(false));
        QSignalSpy spyEvents(srPanel->GetCloudClient(), &HomeControl::eventsProgress);

        srPanel->OnTimeOut(); // before the first pass
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());

        // The end of the first pass (its "user" message).
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(srPanel->IsSynchronised());
        // The pause runs (or, on a slow machine, ended already while the test waited).
        QVERIFY(srPanel->GetFirstPassDelay()->isActive() || srPanel->GetEventStreamDelay()->isActive());
        QCOMPARE(srPanel->GetFirstPassDelay()->interval(), 200);
        QVERIFY(srPanel->GetFirstPassDelay()->isSingleShot());
        FireNow(srPanel->GetFirstPassDelay());
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        QCOMPARE(srPanel->GetEventStreamDelay()->interval(), 500);

        // A command restarts the timer during the pause: the pause's end opens nothing.
        srPanel->RestartCommandTimer();
        QTimer* pTimer = srPanel->GetCommandTimer();
        QVERIFY(pTimer->isActive());
        QVERIFY(pTimer->isSingleShot());
        QCOMPARE(pTimer->interval(), 60000);
        FireNow(srPanel->GetEventStreamDelay());
        QVERIFY(!srPanel->GetCloudClient()->closeEvents());

        srPanel->RestartCommandTimer();
        srPanel->OnTimeOut(); // the timer runs again
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());

        pTimer->stop();
        srPanel->OnTimeOut();
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(spyEvents.contains(QVariantList{QVariant::fromValue(HomeControl::eventsConnected)}));
    }

    // Disconnect closes both connections, stops the command timer and tells kind 2, also when
    // already disconnected; the panel stays logged out: the timer's end, both kinds of Reconnect
    // and the pauses open nothing, commands are refused, until Login (or Connect) ends it.
    void disconnectClosesBothConnections()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        srPanel->MarkFirstPassEnded();
        srPanel->GetFirstPassDelay()->stop();
        srPanel->OnTimeOut();
        QSignalSpy spyEvents(srPanel->GetCloudClient(), &HomeControl::eventsProgress);
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(spyEvents.contains(QVariantList{QVariant::fromValue(HomeControl::eventsConnected)}));
        srPanel->RestartCommandTimer();
        srPanel->OnTimeOut(); // a pending switch, dropped by Disconnect
        CRecordingObserver observer;
        srPanel->AddObserver(&observer);

        srPanel->Disconnect();
        srPanel->Disconnect();
        QCOMPARE(srPanel->GetProgressState(), 0);
        QCOMPARE(srPanel->GetLoginID(), -1);
        QVERIFY(!srPanel->IsEventStreamOpen());
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        QVERIFY(!srPanel->GetCloudClient()->closeEvents());
        QVERIFY(!srPanel->GetCloudClient()->closeCloud());
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        QVERIFY(srPanel->IsLoggedOut());
        QCOMPARE(observer.Kinds(), (std::vector<int>{IObserver::kDisconnected, IObserver::kDisconnected}));
        srPanel->RemoveObserverAndWait(&observer);

        QSignalSpy spyProgress(srPanel->GetCloudClient(), &HomeControl::cloudProgress);
        srPanel->OnTimeOut();
        srPanel->Reconnect(false);
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        srPanel->Reconnect(true);
        FireNow(srPanel->GetFirstPassDelay());
        FireNow(srPanel->GetEventStreamDelay());
        srPanel->RestartCommandTimer();
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        QVERIFY(!srPanel->SendOmitInput(1, 1));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{18, 1000 + HomeControl::NotConnected}));
        QVERIFY(!srPanel->GetCloudClient()->closeEvents());
        QVERIFY(!srPanel->GetCloudClient()->closeCloud());
        QCOMPARE(spyProgress.count(), 0);

        QVERIFY(srPanel->Login());
        QVERIFY(!srPanel->IsLoggedOut());
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
    }

    // A stored panel loads its areas, zones (with their linkage) and outputs ordered by ID, the
    // area's visible flag from its row; by number the first in that order is found. The bulk rows
    // give the same panel; a new panel loads nothing.
    void storedPanelLoadsItsElements()
    {
        using namespace ElementTest;
        QVERIFY(InsertArea(3, 3, "Garage", 2, false) && InsertArea(1, 3, "House", 1));
        QVERIFY(InsertZone(7, 3, "Hall", 5) && InsertZone(2, 3, "Door", 5) && InsertZone(4, 9, "Other", 1));
        QVERIFY(InsertOutput(1, 3, "Siren", 1));
        CZoneEvent::SettingMap mapUnused;
        QVERIFY(CZoneEvent::CreateDefault(7, 1, mapUnused));
        QVERIFY(ZoneEventTriggerCameraSession::Insert({1, {4, 2}}));

        std::map<int, StoredElements> mapAll;
        QVERIFY(StoredElements::QueryAll(mapAll));
        for (const PanelRef& srPanel :
             {PanelRef(new CCorvaneDevice(3, "Home", Settings(), {}, "SN")),
              PanelRef(new CCorvaneDevice(3, "Home", Settings(), {}, "SN", std::move(mapAll[3])))})
        {
            std::vector<CCorvaneDevice::AreaRef> vecAreas;
            QVERIFY(srPanel->CopyAreas(vecAreas));
            QCOMPARE(vecAreas.size(), size_t(2));
            QCOMPARE(vecAreas[0]->GetID(), nolvek::ID(1));
            QCOMPARE(vecAreas[1]->GetName(), std::string("Garage"));
            QVERIFY(vecAreas[0]->IsVisible());
            QVERIFY(!vecAreas[1]->IsVisible());
            QCOMPARE(vecAreas[1]->GetStatusBits(), (std::vector<bool>{true, true}));
            std::vector<CCorvaneDevice::ZoneRef> vecZones;
            QVERIFY(srPanel->CopyZones(vecZones));
            QCOMPARE(vecZones.size(), size_t(2));
            QCOMPARE(srPanel->FindZoneByNo(5)->GetID(), nolvek::ID(2));
            QCOMPARE(srPanel->FindZone(7)->GetName(), std::string("Hall"));
            QVERIFY(!srPanel->FindZone(4));
            nolvek::ZoneEventConfig config;
            QVERIFY(srPanel->FindZone(7)->GetEventConfig(config, 6500));
            QCOMPARE(config.CameraIDs, (std::vector<int>{4, 2}));
            QVERIFY(srPanel->FindZone(2)->GetLinkage().GetSettings().empty());
            QCOMPARE(srPanel->FindOutputByNo(1)->GetName(), std::string("Siren"));
            QVERIFY(!srPanel->FindOutputByNo(2));
            QVERIFY(srPanel->FindAreaByNo(2)->HasDevice());
        }
        PanelRef srNew(new CCorvaneDevice(3, "Home", Settings(), {}));
        std::vector<CCorvaneDevice::ZoneRef> vecZones{nullptr};
        QVERIFY(srNew->CopyZones(vecZones));
        QVERIFY(vecZones.empty());
    }

    // The link's end (progress 0) clears the areas' and zones' flags, each telling its observers
    // once; an output's state is the panel's and stays. Disconnect clears the outputs too.
    void lostLinkClearsElementFlags()
    {
        using namespace ElementTest;
        QVERIFY(InsertArea(1, 3, "House", 1) && InsertZone(1, 3, "Hall", 1) &&
                InsertOutput(1, 3, "Siren", 1));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}, ""));
        CCorvaneDevice::AreaRef srArea = srPanel->FindArea(1);
        CCorvaneDevice::ZoneRef srZone = srPanel->FindZone(1);
        CCorvaneDevice::OutputRef srOutput = srPanel->FindOutput(1);
        srArea->SetState(true);
        srZone->SetState(true);
        srOutput->SetState(true);
        QVERIFY(Base::WaitUntilLoopIdle(ElementTest::NotifyLoop())); // those told before observing
        CElementRecorder areaRecorder, outputRecorder;
        CRegionRecorder zoneRecorder;
        srArea->AddObserver(&areaRecorder);
        srZone->AddObserver(&zoneRecorder);
        srOutput->AddObserver(&outputRecorder);

        srPanel->OnHomeControlProgress(HomeControl::disconnected);
        srPanel->OnHomeControlProgress(HomeControl::disconnected);
        QVERIFY(!srArea->GetState());
        QVERIFY(!srZone->GetState());
        QVERIFY(srOutput->GetState());
        QCOMPARE(areaRecorder.Kinds(), (std::vector<int>{1}));
        QCOMPARE(zoneRecorder.Kinds(), (std::vector<int>{1}));
        QVERIFY(outputRecorder.Kinds().empty());

        srPanel->Disconnect();
        QVERIFY(!srOutput->GetState());
        QCOMPARE(outputRecorder.Kinds(), (std::vector<int>{1}));
        QCOMPARE(areaRecorder.Kinds(), (std::vector<int>{1}));
        srArea->RemoveObserverAndWait(&areaRecorder);
        srZone->RemoveObserverAndWait(&zoneRecorder);
        srOutput->RemoveObserverAndWait(&outputRecorder);
    }

    // Every element goes with its rows (a zone's linkage too), in list order, told as kinds 9, 11
    // and 13; each is detached and told removed (1000); one that a delegate still holds stays
    // readable and is destroyed only once it is let go. Another panel's rows stay.
    void removeAllElements()
    {
        using namespace ElementTest;
        QVERIFY(InsertArea(1, 3, "House", 1) && InsertArea(2, 3, "Garage", 2));
        QVERIFY(InsertZone(1, 3, "Hall", 1) && InsertZone(2, 3, "Door", 2) && InsertZone(3, 9, "Other", 1));
        QVERIFY(InsertOutput(1, 3, "Siren", 1));
        CZoneEvent::SettingMap mapUnused;
        QVERIFY(CZoneEvent::CreateDefault(1, 1, mapUnused) && CZoneEvent::CreateDefault(3, 2, mapUnused));
        QVERIFY(ZoneEventTriggerCameraSession::Insert({1, {4}}) &&
                ZoneEventTriggerCameraSession::Insert({2, {5}}));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}, ""));
        CCorvaneDevice::ZoneRef srHeld = srPanel->FindZone(2);
        CRegionRecorder zoneRecorder;
        srHeld->AddObserver(&zoneRecorder);
        CRecordingObserver panelRecorder;
        srPanel->AddObserver(&panelRecorder);

        srPanel->RemoveAllElements();
        std::vector<CCorvaneDevice::AreaRef> vecAreas{nullptr};
        QVERIFY(srPanel->CopyAreas(vecAreas));
        QVERIFY(vecAreas.empty());
        QVERIFY(!srPanel->FindZone(1));
        QVERIFY(!srPanel->FindOutputByNo(1));
        std::vector<std::pair<int, int>> vecTold;
        for (const IObserver::Param& param : panelRecorder.Params())
            vecTold.emplace_back(param.iKind, param.iElementID);
        QCOMPARE(vecTold, (std::vector<std::pair<int, int>>{{IObserver::kAreaRemoved, 1},
                                                            {IObserver::kAreaRemoved, 2},
                                                            {IObserver::kZoneRemoved, 1},
                                                            {IObserver::kZoneRemoved, 2},
                                                            {IObserver::kOutputRemoved, 1}}));
        QCOMPARE(zoneRecorder.Kinds(), (std::vector<int>{1000}));
        QVERIFY(!srHeld->IsValid());
        QVERIFY(!srHeld->HasDevice());
        QCOMPARE(srHeld->GetName(), std::string("Door"));

        QVERIFY(ElementTest::AreaRows(3).empty());
        QVERIFY(ElementTest::ZoneRows(3).empty());
        QVERIFY(ElementTest::OutputRows(3).empty());
        QCOMPARE(ElementTest::ZoneRows(9).size(), size_t(1));
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent WHERE ZoneID = 1"), 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEventTriggerCamera WHERE ZoneEventID = 1"), 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent WHERE ZoneID = 3"), 1);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEventTriggerCamera"), 1);

        // The destroy task of the held zone waits for it; the others are done.
        Base::RunDelayTasksNow(ElementTest::NotifyLoop());
        QVERIFY(Base::WaitUntilLoopIdle(ElementTest::NotifyLoop()));
        QCOMPARE(Base::GetLoopSnapshot(ElementTest::NotifyLoop()).vecPauses.size(), size_t(1));
        srHeld->RemoveObserverAndWait(&zoneRecorder);
        srHeld.reset();
        Base::RunDelayTasksNow(ElementTest::NotifyLoop());
        QVERIFY(Base::WaitUntilLoopIdle(ElementTest::NotifyLoop()));
        QTRY_VERIFY(Base::GetLoopSnapshot(ElementTest::NotifyLoop()).vecPauses.empty());
        QTRY_COMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 0);
        srPanel->RemoveObserverAndWait(&panelRecorder);
    }

    // A deleted panel is silent: progress, timers, the switch and Disconnect do nothing.
    void invalidatedPanelIsSilent()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        srPanel->OnHomeControlProgress(HomeControl::sentDetails);
        srPanel->MarkFirstPassEnded();
        srPanel->GetFirstPassDelay()->stop();
        CRecordingObserver observer;
        srPanel->AddObserver(&observer);
        srPanel->Invalidate();

        srPanel->OnHomeControlProgress(HomeControl::errorPanelBusy);
        srPanel->OnHomeControlProgress(HomeControl::disconnected);
        srPanel->RestartCommandTimer();
        srPanel->OnTimeOut();
        srPanel->Disconnect();
        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::sentDetails));
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        QVERIFY(observer.Kinds().empty());
        srPanel->RemoveObserverAndWait(&observer);
    }

    // Identical values write nothing (there is no row to write: a write would fail); a change is
    // written and told; a change that cannot be stored fails and changes nothing. (Another
    // panel's ID is the registry's test.)
    void modify()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        CRecordingObserver observer;
        srPanel->AddObserver(&observer);
        QVERIFY(srPanel->Modify("Home", Settings()));
        QVERIFY(srPanel->Modify("Home",
                                []
                                {
                                    DeviceLoginSettings s = Settings();
                                    s.Reserved3 = "not compared";
                                    return s;
                                }()));
        QVERIFY(Rows().empty());
        QVERIFY(observer.Kinds().empty());

        QVERIFY(!srPanel->Modify("Cottage", Settings())); // no row to store it in
        QCOMPARE(srPanel->GetName(), std::string("Home"));
        QVERIFY(observer.Kinds().empty());

        QVERIFY(InsertRow(3, "Home", Settings()));
        QVERIFY(srPanel->Modify("Cottage", Settings("ZZ990011")));
        QCOMPARE(srPanel->GetName(), std::string("Cottage"));
        QCOMPARE(srPanel->GetLoginSettings().LoginAddress, std::string("ZZ990011"));
        const std::vector<CorvaneDeviceInfo> vecRows = Rows();
        QCOMPARE(vecRows.size(), size_t(1));
        QCOMPARE(std::string(vecRows[0].Name), std::string("Cottage"));
        QCOMPARE(std::string(vecRows[0].LoginAddress), std::string("ZZ990011"));
        std::vector<IObserver::Param> vecParams = observer.Params();
        QCOMPARE(vecParams.size(), size_t(1));
        QCOMPARE(vecParams[0].iKind, int(IObserver::kModified));
        QCOMPARE(vecParams[0].strName, std::string("Cottage"));
        QCOMPARE(vecParams[0].settings.LoginAddress, std::string("ZZ990011"));

        srPanel->RemoveObserverAndWait(&observer);
    }

    // The panel observes every host group from its construction to its destruction (a group
    // must not call into a freed panel), handing back each group pointer it borrowed; the import
    // names the plug-in and the device type.
    void hostGroups()
    {
        NolvekHost::CHostGroupManager groups;
        groups.CreateGroup("Upstairs");
        NolvekHost::CHostGroupImporter importer(groups);
        CPluginContext::Instance()->SetGroupManager(&groups);
        CPluginContext::Instance()->SetGroupImporter(&importer);
        {
            PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
            QCOMPARE(groups.GetObserverCount(), 2);
            QCOMPARE(groups.GetHeldGroupCount(), 0);
            QVERIFY(srPanel->ImportToGroups());
            const auto vecImported = importer.GetImportedDevices();
            QCOMPARE(vecImported.size(), size_t(1));
            QCOMPARE(vecImported[0].idDevice, nolvek::ID(3));
            QCOMPARE(vecImported[0].strPluginName, std::string("CorvaneDevicePlugin"));
            QCOMPARE(vecImported[0].iDeviceType, 104);
        }
        QCOMPARE(groups.GetObserverCount(), 0);
        QCOMPARE(groups.GetHeldGroupCount(), 0);
        CPluginContext::Instance()->SetGroupManager(nullptr);
        CPluginContext::Instance()->SetGroupImporter(nullptr);
    }

    // The trace names the panel by its panel ID and the value by its name.
    void traceLines()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.trace.debug=true"));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        srPanel->OnHomeControlProgress(HomeControl::errorPanelBusy);
        srPanel->OnHomeControlEventsProgress(HomeControl::eventsConnected);
        QLoggingCategory::setFilterRules(QString());
        const QStringList lines = QtMessageRecorder::TakeCategoryLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("[kelvo]ID:AB12CD34  OnHomeControlProgress---errorPanelBusy----"));
        QCOMPARE(lines[1], QStringLiteral("[kelvo]ID:AB12CD34  OnHomeControlEventsProgress---%1----")
                               .arg(HomeControl::eventsName(HomeControl::eventsConnected)));
    }

    // A full reconnect logs in again and drops a switch to the event stream still pending, which
    // would otherwise close the new login when its pause ends.
    void fullReconnectLogsInAgain()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        srPanel->MarkFirstPassEnded();
        QVERIFY(srPanel->GetFirstPassDelay()->isActive());
        QList<int> values;
        connect(srPanel->GetCloudClient(), &HomeControl::cloudProgress, this,
                [&](HomeControl::Progress value) { values << int(value); });
        srPanel->Reconnect(true);
        QVERIFY(!srPanel->GetFirstPassDelay()->isActive());
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        QVERIFY(!srPanel->IsEventStreamOpen());
        QTRY_VERIFY(values.contains(HomeControl::panelHandshake));
        QCOMPARE(values.first(), int(HomeControl::sentDetails));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData)); // its pass again
        disconnect(srPanel->GetCloudClient(), nullptr, this, nullptr);
    }

    // A login met by the cycle's switch (Reconnect(false)) or the command timer's end runs to its
    // pass: the page's modify (Disconnect, then Connect) is not closed half-way.
    void loginRunsToItsPass()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        BringOnline(*srPanel);
        srPanel->Disconnect();
        QVERIFY(srPanel->Connect(false));
        QVERIFY(srPanel->IsLoginRunning());
        srPanel->Reconnect(true);
        srPanel->Reconnect(false);
        srPanel->OnTimeOut();
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(!srPanel->IsLoginRunning());
        QVERIFY(srPanel->GetFirstPassDelay()->isActive() || srPanel->GetEventStreamDelay()->isActive());
        srPanel->GetFirstPassDelay()->stop();
        srPanel->GetEventStreamDelay()->stop();
    }

    // A login that ends without its pass (refused) leaves a synchronised panel not synchronised,
    // so the cycle logs it in again rather than switching it to a stream it has no session for.
    void refusedLoginUnsynchronises()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings("BUSY0001"), {}));
        srPanel->MarkFirstPassEnded();
        srPanel->MarkOnline();
        srPanel->GetFirstPassDelay()->stop();
        QVERIFY(srPanel->Login());
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::errorPanelBusy));
        QVERIFY(!srPanel->IsLoginRunning());
        QVERIFY(!srPanel->IsSynchronised());
    }

    // When the cloud forgets the session, the client logs in again by itself to reopen the stream;
    // that pass answers no command, so it switches to the stream at once instead of holding the
    // panel-data connection open for the command timer's minute.
    void clientsOwnLoginSwitchesToTheStream()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        BringOnline(*srPanel);
        QCOMPARE(m_suite.Cloud().ExecuteControlLine(QStringLiteral("restart")), QString("ok"));
        QTRY_VERIFY(!srPanel->IsEventStreamOpen());
        srPanel->Reconnect(false); // the cycle
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->GetFirstPassDelay()->isActive() || srPanel->GetEventStreamDelay()->isActive());
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        FireNow(srPanel->GetFirstPassDelay());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
    }

    // The pass that answers a command keeps the panel-data connection open for the next one (the
    // command timer); the stream is reopened when the timer ends.
    void commandAnswerKeepsTheConnection()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        BringOnline(*srPanel);
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        QSignalSpy spyProgress(srPanel->GetCloudClient(), &HomeControl::cloudProgress);
        srPanel->RestartCommandTimer();
        QVERIFY(srPanel->SendUserOutput(1, 1));
        srPanel->GetCommandTimer()->stop(); // so that only the answer can start it again
        QTRY_VERIFY(srPanel->GetCommandTimer()->isActive());
        QVERIFY(!srPanel->GetFirstPassDelay()->isActive());
        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        FireNow(srPanel->GetCommandTimer());
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        srPanel->GetEventStreamDelay()->stop();
    }

    // A synchronised panel on its open stream stays online when the panel-data connection kept
    // for a command drops or is logged in again by the client; refusals are still told. With the
    // stream closed, the drop shows.
    void panelDataLinkOfAPanelOnItsStream()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        srPanel->MarkFirstPassEnded();
        srPanel->MarkOnline();
        srPanel->GetFirstPassDelay()->stop();
        QByteArray alive = R"({"count":0})";
        srPanel->OnHomeControlEventsData(alive);
        CRecordingObserver observer;
        srPanel->AddObserver(&observer);
        for (HomeControl::Progress value : {HomeControl::disconnected, HomeControl::sentDetails,
                                            HomeControl::panelHandshake, HomeControl::disconnected})
        {
            srPanel->OnHomeControlProgress(value);
            QCOMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        }
        QVERIFY(observer.Kinds().empty());
        srPanel->OnHomeControlProgress(HomeControl::errorAccessDenied);
        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::errorAccessDenied));
        QCOMPARE(observer.Kinds(), (std::vector<int>{IObserver::kConnectionError}));

        srPanel->MarkOnline();
        QByteArray ended = R"({"count":-1})";
        srPanel->OnHomeControlEventsData(ended);
        srPanel->OnHomeControlProgress(HomeControl::disconnected);
        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::disconnected));
        srPanel->RemoveObserverAndWait(&observer);
    }

    // Host threads read names, settings and progress while the user-interface thread changes them
    // (the sanitizer build reports an unguarded field).
    void gettersFromAnotherThread()
    {
        QVERIFY(InsertRow(3, "Home", Settings()));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        std::atomic<bool> bStop{false};
        std::atomic<int> iReads{0};
        std::thread reader(
            [&]
            {
                while (!bStop.load())
                {
                    const std::string strName = srPanel->GetName();
                    const DeviceLoginSettings settings = srPanel->GetLoginSettings();
                    const bool bConsistent = (strName == "Home") == (settings.LoginAddress == "AB12CD34");
                    if (bConsistent && srPanel->GetProgressState() >= 0)
                        ++iReads;
                }
            });
        for (int i = 0; i < 200; ++i)
        {
            QVERIFY(srPanel->Modify(i % 2 ? "Home" : "Cottage", Settings(i % 2 ? "AB12CD34" : "ZZ990011")));
            srPanel->OnHomeControlProgress(i % 2 ? HomeControl::sentDetails : HomeControl::errorPanelBusy);
        }
        QTRY_VERIFY(iReads.load() > 0);
        bStop.store(true);
        reader.join();
    }

    // Released last on another thread while connected: destroyed on the user-interface thread
    // (its client with it), with no Qt warning (cleanup fails on one).
    void releasedLastOnAnotherThread()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        srPanel->RestartCommandTimer();
        QPointer<HomeControl> pClient = srPanel->GetCloudClient();
        std::thread::id destroyedOn;
        connect(pClient.data(), &QObject::destroyed, [&] { destroyedOn = std::this_thread::get_id(); });
        std::thread([srHeld = std::move(srPanel)]() mutable { srHeld.reset(); }).join();
        QTRY_VERIFY(pClient.isNull());
        QCOMPARE(destroyedOn, std::this_thread::get_id());
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_GUILESS_MAIN(tst_CorvaneDevice)
#include "tst_corvanedevice.moc"

// The device registry: loading the stored panels in one read per table, creating a panel only
// when all its rows are stored, deleting one with every row of it, the limit and the duplicate
// check, IDs, the lookups, and what its observers are told. A deleted panel that somebody still
// holds stays readable and is destroyed on the user-interface thread once the last holder lets go.

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "HostGroupManager.h"
#include "PanelTestSuite.h"
#include "PluginContext.h"

#include <QtMessageRecorder.h>

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventNumberSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;
using Param = nolvek::IAbstractCorvaneDeviceManagerObserver::Param;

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

class CRecordingObserver : public nolvek::IAbstractCorvaneDeviceManagerObserver
{
public:
    void UpdateCorvaneDeviceMgrState(const Param& param) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecTold.push_back({param.iKind, param.idDevice});
    }
    // What was told so far, once the notification loop has run everything posted.
    std::vector<std::pair<int, nolvek::ID>> Told()
    {
        Base::WaitUntilLoopIdle(NotifyLoop());
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecTold;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, nolvek::ID>> m_vecTold;
};

DeviceLoginSettings Settings(const std::string& strPanelId)
{
    DeviceLoginSettings settings;
    settings.LoginMode = 2;
    settings.LoginAddress = strPanelId;
    settings.LoginPort = 7700;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

bool InsertPanelRow(int iID, const std::string& strPanelId, const std::string& strSN = {})
{
    CorvaneDeviceInfo info;
    info.ID = iID;
    CopyToField(info.Name, "Stored " + std::to_string(iID));
    info.LoginMode = 1;
    CopyToField(info.LoginAddress, strPanelId);
    info.LoginPort = 8000;
    CopyToField(info.UserName, "user");
    CopyToField(info.UserPwd, "code");
    CopyToField(info.LoginServerID, "password");
    CopyToField(info.SN, strSN);
    return CorvaneDeviceSession::Insert(info);
}

int RowsOf(const char* szTable, const char* szColumn, int iID)
{
    return QueryNumber(std::string("SELECT COUNT(*) FROM ") + szTable + " WHERE " + szColumn + " = ?",
                       {Sqlite3DO::CSQLite3Value(iID)});
}

int PanelRows()
{
    return QueryNumber("SELECT COUNT(*) FROM CorvaneDevice");
}

std::vector<nolvek::ID> RegisteredIDs()
{
    std::vector<DeviceRef> vecDevices;
    Manager().GetDevices(vecDevices);
    std::vector<nolvek::ID> vecIDs;
    for (const DeviceRef& sr : vecDevices)
        vecIDs.push_back(sr->GetID());
    return vecIDs;
}

DeviceRef Create(const std::string& strPanelId, const std::string& strName = "Home")
{
    DeviceRef srPanel;
    Manager().CreateDevice(srPanel, strName, Settings(strPanelId));
    return srPanel;
}

} // namespace

class tst_CorvaneDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        m_pObserver = std::make_unique<CRecordingObserver>();
        Manager().AddObserver(m_pObserver.get());
    }
    void cleanup()
    {
        Manager().Unload();
        // Whatever a case left in the registry without loading goes too.
        std::vector<DeviceRef> vecLeft;
        Manager().GetDevices(vecLeft);
        for (const DeviceRef& sr : vecLeft)
            Manager().DeleteDevice(sr->GetID());
        vecLeft.clear();
        Manager().RemoveObserverAndWait(m_pObserver.get());
        m_pObserver.reset();
        // Every deleted panel is destroyed before the next case.
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Stored panels come back in ID order with their settings, SN and guard switch; nobody is
    // told; a second Load changes nothing; Unload lets them go and tells nobody either.
    void loadAndUnload()
    {
        Manager().Unload(); // before any Load: nothing
        QVERIFY(!Manager().IsLoaded());
        QVERIFY(InsertPanelRow(7, "PANEL-7", "SN-7"));
        QVERIFY(InsertPanelRow(2, "PANEL-2"));
        QVERIFY(DeviceGuardSession::Insert(true, 7));
        QVERIFY(Manager().Load());
        QVERIFY(Manager().IsLoaded());
        QVERIFY(CPluginContext::Instance()->ArePanelsLoaded());
        QCOMPARE(RegisteredIDs(), (std::vector<nolvek::ID>{2, 7}));

        DeviceRef srPanel;
        Manager().GetDevice(srPanel, 7);
        QVERIFY(srPanel);
        QCOMPARE(srPanel->GetName(), std::string("Stored 7"));
        QCOMPARE(srPanel->GetSN(), std::string("SN-7"));
        const DeviceLoginSettings settings = srPanel->GetLoginSettings();
        QCOMPARE(settings.LoginMode, 1);
        QCOMPARE(settings.LoginAddress, std::string("PANEL-7"));
        QCOMPARE(settings.LoginPort, 8000);
        QCOMPARE(settings.UserPwd, std::string("code"));
        QCOMPARE(settings.LoginServerID, std::string("password"));
        // Panel 2 had no guard row: it gets one, off.
        bool bAutoGuard = true;
        QCOMPARE(DeviceGuardSession::Query(2, bAutoGuard), EQueryResult::kFound);
        QVERIFY(!bAutoGuard);

        QVERIFY(InsertPanelRow(9, "PANEL-9"));
        QVERIFY(Manager().Load());
        QCOMPARE(RegisteredIDs(), (std::vector<nolvek::ID>{2, 7}));

        QPointer<HomeControl> pClient = srPanel->GetCloudClient();
        Manager().Unload();
        QVERIFY(!Manager().IsLoaded());
        QVERIFY(!CPluginContext::Instance()->ArePanelsLoaded());
        QVERIFY(RegisteredIDs().empty());
        QVERIFY(pClient); // still held here
        srPanel = nullptr;
        QTRY_VERIFY(pClient.isNull());
        QCOMPARE(PanelRows(), 3); // rows stay
        QVERIFY(m_pObserver->Told().empty());
    }

    // A new panel: ID 1 in an empty table, its row, its one default linkage row and its guard
    // row, registered, not connected, and told as {0, ID}.
    void createStoresAndTells()
    {
        QVERIFY(Manager().Load());
        Base::Error::SetLastError({5, 5});
        DeviceRef srPanel = Create("AB12CD34", "Home");
        QVERIFY(srPanel);
        QCOMPARE(srPanel->GetID(), nolvek::ID(1));
        QCOMPARE(srPanel->GetProgressState(), 0);
        QCOMPARE(RegisteredIDs(), (std::vector<nolvek::ID>{1}));

        std::vector<CorvaneDeviceInfo> vecRows;
        QVERIFY(CorvaneDeviceSession::Query(vecRows));
        QCOMPARE(vecRows.size(), size_t(1));
        QCOMPARE(std::string(vecRows[0].Name), std::string("Home"));
        QCOMPARE(std::string(vecRows[0].LoginAddress), std::string("AB12CD34"));
        QCOMPARE(std::string(vecRows[0].UserPwd), std::string(CloudFixture::kUserCode));
        QCOMPARE(int(vecRows[0].LoginPort), 7700);
        QCOMPARE(std::string(vecRows[0].SN), std::string());
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM DeviceEvent WHERE DeviceID = 1 AND EventType = 2613 AND "
                             "TriggerAlarmSound = 1 AND TriggerSendEmail = 1 AND AlarmSoundID = 6 AND "
                             "TriggerEMap = 0 AND TriggerVideo = 1 AND TriggerTVWall = 0"),
                 1);
        QCOMPARE(RowsOf("DeviceEvent", "DeviceID", 1), 1);
        QCOMPARE(RowsOf("DeviceGuard", "DeviceID", 1), 1);
        QCOMPARE(m_pObserver->Told(), (std::vector<std::pair<int, nolvek::ID>>{{0, 1}}));
        QCOMPARE(m_suite.Cloud().OpenConnections(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("panelId");
        QTest::addColumn<bool>("bCreated");
        QTest::newRow("same panel ID") << "AB12CD34" << false;
        QTest::newRow("letter case differs") << "ab12cd34" << true;
        QTest::newRow("longer") << "AB12CD345" << true;
    }
    // Another panel with that panel ID, byte for byte: (0, 108), nothing written, nobody told.
    void refusals()
    {
        QFETCH(QString, panelId);
        QFETCH(bool, bCreated);
        QVERIFY(Manager().Load());
        QVERIFY(Create("AB12CD34"));
        Base::Error::SetLastError({0, 0});
        DeviceRef srPanel = Create(panelId.toStdString());
        QCOMPARE(bool(srPanel), bCreated);
        QCOMPARE(PanelRows(), bCreated ? 2 : 1);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM DeviceEvent"), bCreated ? 2 : 1);
        QCOMPARE(m_pObserver->Told().size(), size_t(bCreated ? 2 : 1));
        if (!bCreated)
            QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 108}));
    }

    // 256 panels (loaded): a 257th fails with (0, 118), and nothing is written or told.
    void limit()
    {
        {
            CDatabaseTransaction transaction;
            for (int i = 1; i <= 256; ++i)
                QVERIFY(InsertPanelRow(i, "PANEL-" + std::to_string(i)));
            QVERIFY(transaction.Commit());
        }
        QVERIFY(Manager().Load());
        QCOMPARE(Manager().Count(), size_t(256));
        const int iEventRows = QueryNumber("SELECT COUNT(*) FROM DeviceEvent");
        Base::Error::SetLastError({0, 0});
        DeviceRef srPanel{};
        QVERIFY(!Manager().CreateDevice(srPanel, "One more", Settings("NEW00001")));
        QVERIFY(!srPanel);
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 118}));
        QCOMPARE(PanelRows(), 256);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM DeviceEvent"), iEventRows);
        QVERIFY(m_pObserver->Told().empty());
    }

    // The highest ID is given again after its panel is deleted, and the new panel inherits
    // nothing: every row of the old one went with it, and rows an older version left under the
    // ID are cleared before the new panel is stored.
    void reusedIdInheritsNothing()
    {
        QVERIFY(Manager().Load());
        QVERIFY(Create("PANEL-1"));
        DeviceRef srSecond = Create("PANEL-2");
        QCOMPARE(srSecond->GetID(), nolvek::ID(2));
        QVERIFY(DeviceGuardSession::Update(true, 2));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (40, 2, 1, 'Hall')"));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "INSERT INTO ZoneEvent (ID, ZoneID, EventType, TriggerAlarmSound, TriggerSendEmail, TriggerEMap, "
            "TriggerVideo, TriggerTVWall, AlarmSoundID) VALUES (90, 40, 6500, 0, 0, 0, 0, 0, 2)"));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "INSERT INTO DeviceEventTriggerCamera (DeviceEventID, CameraID) SELECT ID, 77 FROM DeviceEvent "
            "WHERE DeviceID = 2"));
        // A delivered event number stored, and a later one still waiting for its delay: neither
        // outlives the delete (the panel is let go after its rows went).
        const QString strPanelId = QStringLiteral("PANEL-2");
        emit srSecond->GetCloudClient()->deliveredEventNumberChanged(strPanelId, 30);
        FireNow(srSecond->GetEventNumberDelay());
        QCOMPARE(RowsOf("DeviceEventNumber", "DeviceID", 2), 1);
        emit srSecond->GetCloudClient()->deliveredEventNumberChanged(strPanelId, 31);
        srSecond = nullptr;
        QVERIFY(Manager().DeleteDevice(2));
        for (const char* szTable :
             {"CorvaneDevice", "DeviceGuard", "DeviceEvent", "Zone", "DeviceEventNumber"})
            QCOMPARE(RowsOf(szTable, szTable == std::string("CorvaneDevice") ? "ID" : "DeviceID", 2), 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent"), 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM DeviceEventTriggerCamera"), 0);

        // Left behind by an older version, which deleted only the panel's row.
        QVERIFY(DeviceGuardSession::Insert(true, 2));
        QVERIFY(DeviceEventNumberSession::Store(2, "PANEL-2B", 77));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "INSERT INTO DeviceEvent (ID, DeviceID, EventType, TriggerAlarmSound, TriggerSendEmail, "
            "AlarmSoundID, "
            "TriggerEMap, TriggerVideo, TriggerTVWall) VALUES (50, 2, 2613, 0, 0, 1, 1, 0, 1)"));

        DeviceRef srAgain = Create("PANEL-2B");
        QVERIFY(srAgain);
        QCOMPARE(srAgain->GetID(), nolvek::ID(2));
        bool bAutoGuard = true;
        QCOMPARE(DeviceGuardSession::Query(2, bAutoGuard), EQueryResult::kFound);
        QVERIFY(!bAutoGuard);
        QCOMPARE(RowsOf("DeviceEvent", "DeviceID", 2), 1);
        QCOMPARE(QueryNumber("SELECT TriggerAlarmSound FROM DeviceEvent WHERE DeviceID = 2"), 1);
        QCOMPARE(RowsOf("DeviceEventNumber", "DeviceID", 2), 0);
        QCOMPARE(m_pObserver->Told(),
                 (std::vector<std::pair<int, nolvek::ID>>{{0, 1}, {0, 2}, {1, 2}, {0, 2}}));
    }

    // A panel whose row is gone still holds its ID in memory: the next panel gets another.
    void idHeldInMemoryIsNotReused()
    {
        QVERIFY(Manager().Load());
        QVERIFY(Create("PANEL-1"));
        QVERIFY(Create("PANEL-2"));
        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM CorvaneDevice WHERE ID = 2"));
        DeviceRef srThird = Create("PANEL-3");
        QVERIFY(srThird);
        QCOMPARE(srThird->GetID(), nolvek::ID(3));
    }

    // A creation whose transaction fails leaves neither a row nor a panel, and tells nobody.
    void failedCreationLeavesNothing()
    {
        QVERIFY(Manager().Load());
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "CREATE TRIGGER refuse BEFORE INSERT ON DeviceEvent BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        Base::Error::SetLastError({0, 0});
        DeviceRef srPanel;
        QVERIFY(!Manager().CreateDevice(srPanel, "Home", Settings("AB12CD34")));
        QVERIFY(!srPanel);
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 1}));
        QCOMPARE(PanelRows(), 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM DeviceGuard"), 0);
        QCOMPARE(Manager().Count(), size_t(0));
        QVERIFY(m_pObserver->Told().empty());
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER refuse"));
        QVERIFY(Create("AB12CD34")); // the table is usable, and ID 1 is still free
        QCOMPARE(RegisteredIDs(), (std::vector<nolvek::ID>{1}));
    }

    // Unknown: false, the last error as it was, nothing told. A delete whose rows cannot be
    // removed keeps the panel (its rows would bring it back at the next start).
    void deleteRefusals()
    {
        QVERIFY(Manager().Load());
        Base::Error::SetLastError({3, 33});
        QVERIFY(!Manager().DeleteDevice(41));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{3, 33}));

        QVERIFY(Create("AB12CD34"));
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER refuse BEFORE DELETE ON CorvaneDevice BEGIN "
                                                "SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(!Manager().DeleteDevice(1));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 1}));
        QCOMPARE(RegisteredIDs(), (std::vector<nolvek::ID>{1}));
        QCOMPARE(RowsOf("DeviceEvent", "DeviceID", 1), 1); // the whole delete was rolled back
        QCOMPARE(m_pObserver->Told(), (std::vector<std::pair<int, nolvek::ID>>{{0, 1}}));
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER refuse"));
    }

    // A deleted panel that a delegate still holds stays readable, invalidated and silent (its
    // connections closed); it is destroyed on the user-interface thread only after the holder,
    // here another thread, lets go.
    void heldPanelOutlivesDelete()
    {
        QVERIFY(Manager().Load());
        DeviceRef srPanel = Create(CloudFixture::kPanel, "Home");
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(m_suite.Cloud().OpenConnections() > 0);

        std::atomic<QThread*> pDestroyedOn{nullptr};
        QPointer<HomeControl> pClient = srPanel->GetCloudClient();
        connect(pClient, &QObject::destroyed, [&pDestroyedOn] { pDestroyedOn = QThread::currentThread(); });

        QVERIFY(Manager().DeleteDevice(srPanel->GetID()));
        QVERIFY(RegisteredIDs().empty());
        DeviceRef srLookedUp;
        Manager().GetDevice(srLookedUp, srPanel->GetID());
        QVERIFY(!srLookedUp);
        QVERIFY(!srPanel->IsValid());
        QCOMPARE(srPanel->GetName(), std::string("Home"));
        QTRY_COMPARE(m_suite.Cloud().OpenConnections(), 0);
        QVERIFY(!srPanel->Connect(false));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
        QCOMPARE(m_pObserver->Told(), (std::vector<std::pair<int, nolvek::ID>>{{0, 1}, {1, 1}}));

        // The destroy task keeps waiting while the panel is held.
        Base::RunDelayTasksNow(NotifyLoop());
        Base::WaitUntilLoopIdle(NotifyLoop());
        QCoreApplication::processEvents();
        QVERIFY(pClient);

        std::thread holder([srHeld = std::move(srPanel)]() mutable { srHeld = nullptr; });
        holder.join();
        Base::RunDelayTasksNow(NotifyLoop());
        QTRY_VERIFY(pClient.isNull());
        QCOMPARE(pDestroyedOn.load(), QThread::currentThread());
    }

    // A deleted panel whose ID a new panel got again writes nothing: its Modify and its linkage
    // write answer (0, 2), and the new panel's row and linkage row stay as they are.
    void deletedPanelWritesNothing()
    {
        QVERIFY(Manager().Load());
        DeviceRef srOld = Create("PANEL-OLD", "Old");
        const nolvek::ID id = srOld->GetID();
        QVERIFY(Manager().DeleteDevice(id));
        DeviceRef srNew = Create("PANEL-NEW", "New");
        QCOMPARE(srNew->GetID(), id); // the highest ID is given out again

        QVERIFY(!srOld->Modify("Old renamed", Settings("PANEL-OLD")));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
        nolvek::DeviceEventConfig config;
        QVERIFY(srOld->GetLinkage().GetEventConfig(config, CDeviceEvent::kPanelEventType));
        config.TriggerVideo = !config.TriggerVideo;
        config.TriggerCameraID = 42;
        Base::Error::SetLastError({0, 0});
        QVERIFY(!srOld->SetEventConfig(CDeviceEvent::kPanelEventType, config));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));

        QCOMPARE(QueryText("SELECT Name FROM CorvaneDevice WHERE ID = ?", {int(id)}), std::string("New"));
        QCOMPARE(QueryText("SELECT LoginAddress FROM CorvaneDevice WHERE ID = ?", {int(id)}),
                 std::string("PANEL-NEW"));
        CDeviceEvent::SettingMap mapStored;
        QVERIFY(CDeviceEvent::Load(int(id), mapStored));
        QCOMPARE(mapStored.size(), size_t(1));
        QCOMPARE(mapStored.begin()->second.Config.TriggerVideo, !config.TriggerVideo);
        QCOMPARE(mapStored.begin()->second.Config.TriggerCameraID, -1);
        QVERIFY(srNew->SetEventConfig(CDeviceEvent::kPanelEventType, config)); // the new one writes
    }

    // A panel held past Unload (a delegate, a task) is invalidated: after a new Load it cannot
    // connect or write beside the object that now stands for its row.
    void panelHeldPastUnloadIsSilent()
    {
        QVERIFY(InsertPanelRow(3, CloudFixture::kPanel));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (10, 3, 1, 'Door')"));
        QVERIFY(Manager().Load());
        DeviceRef srHeld;
        Manager().GetDevice(srHeld, 3);
        const CCorvaneDevice::ZoneRef srHeldZone = srHeld->FindZone(10);
        Manager().Unload();
        QVERIFY(Manager().Load());
        QVERIFY(!srHeld->IsValid());
        QVERIFY(!srHeld->Connect(false));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
        QVERIFY(!srHeld->Modify("Renamed", srHeld->GetLoginSettings()));
        QVERIFY(!srHeldZone->Modify("Back door", 1));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
        QByteArray pass = R"({"type":"input","isnew":1,"Detail":[{"N":"Door","R":1},{"N":"Hall","R":2}]})";
        srHeld->OnHomeControlData(pass);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM Zone"), 1);
        QCOMPARE(QueryText("SELECT Name FROM Zone WHERE ID = 10"), std::string("Door"));
        QCOMPARE(QueryText("SELECT Name FROM CorvaneDevice WHERE ID = 3"), std::string("Stored 3"));
        DeviceRef srLoaded;
        Manager().GetDevice(srLoaded, 3);
        QVERIFY(srLoaded && srLoaded != srHeld && srLoaded->IsValid());
    }

    // A deleted panel's elements go with it: invalidated (a delegate's reference stays readable),
    // told to the panel's observers, their rows gone with the panel's.
    void deleteDropsElements()
    {
        QVERIFY(InsertPanelRow(3, "PANEL-3"));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (10, 3, 1, 'Door')"));
        QVERIFY(Manager().Load());
        DeviceRef srPanel;
        Manager().GetDevice(srPanel, 3);
        CCorvaneDevice::ZoneRef srZone = srPanel->FindZone(10);
        QVERIFY(srZone);
        ElementTest::CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        QVERIFY(Manager().DeleteDevice(3));
        QVERIFY(!srZone->IsValid());
        QCOMPARE(srZone->GetName(), std::string("Door"));
        QVERIFY(!srPanel->FindZone(10));
        QCOMPARE(RowsOf("Zone", "DeviceID", 3), 0);
        QCOMPARE(recorder.Kinds(), (std::vector<int>{nolvek::IAbstractCorvaneDeviceObserver::kZoneRemoved}));
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // Lookups by SN and by login ID: the first panel in ID order; login ID -1 matches none.
    void lookups()
    {
        QVERIFY(InsertPanelRow(4, "PANEL-4", "SN-X"));
        QVERIFY(InsertPanelRow(3, "PANEL-3", "SN-X"));
        QVERIFY(InsertPanelRow(5, "PANEL-5", "sn-x"));
        QVERIFY(Manager().Load());
        DeviceRef srFound;
        Manager().FindDeviceBySN(srFound, "SN-X");
        QVERIFY(srFound);
        QCOMPARE(srFound->GetID(), nolvek::ID(3));
        Manager().FindDeviceBySN(srFound, "SN");
        QVERIFY(!srFound);
        Manager().FindDeviceByLoginID(srFound, -1);
        QVERIFY(!srFound);
        QVERIFY(Manager().IsDuplicate(Settings("PANEL-4"), CCorvaneDeviceManager::kSkipNone));
        QVERIFY(!Manager().IsDuplicate(Settings("PANEL-4"), 4));
        QVERIFY(!Manager().IsDuplicate(Settings("panel-4"), CCorvaneDeviceManager::kSkipNone));
    }

    // Every write that fails answers false with last error (0, 1), never with an older error (here
    // a duplicate panel ID from before), and changes nothing.
    void failedWritesSetTheirLastError_data()
    {
        QTest::addColumn<QString>("strWrite");
        QTest::addColumn<QString>("strTable");
        QTest::newRow("panel Modify") << "panel Modify"
                                      << "CorvaneDevice";
        QTest::newRow("panel SetEventConfig") << "panel SetEventConfig"
                                              << "DeviceEvent";
        QTest::newRow("zone Modify") << "zone Modify"
                                     << "Zone";
        QTest::newRow("zone SetEventConfig") << "zone SetEventConfig"
                                             << "ZoneEvent";
        QTest::newRow("area Modify") << "area Modify"
                                     << "SubSystem";
        QTest::newRow("area SetVisible") << "area SetVisible"
                                         << "SubSystem";
        QTest::newRow("output Modify") << "output Modify"
                                       << "AlarmOutput";
    }
    void failedWritesSetTheirLastError()
    {
        QFETCH(QString, strWrite);
        QFETCH(QString, strTable);
        QVERIFY(InsertPanelRow(3, "PANEL-3"));
        CDeviceEvent::SettingMap mapDefault;
        QVERIFY(CDeviceEvent::CreateDefault(3, mapDefault));
        for (const char* szSql :
             {"INSERT INTO SubSystem (ID, DeviceID, No, Visible, Name) VALUES (20, 3, 1, 1, 'House')",
              "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (10, 3, 1, 'Door')",
              "INSERT INTO ZoneEvent (ID, ZoneID, EventType, TriggerAlarmSound, TriggerSendEmail, "
              "TriggerEMap, "
              "TriggerVideo, TriggerTVWall, AlarmSoundID) VALUES (1, 10, 6500, 0, 0, 0, 0, 0, 0)",
              "INSERT INTO AlarmOutput (ID, DeviceID, No, Name) VALUES (30, 3, 4, 'Siren')"})
            QVERIFY2(CDatabaseConnection::ExecuteSql(szSql), szSql);
        QVERIFY(Manager().Load());
        DeviceRef srPanel;
        Manager().GetDevice(srPanel, 3);
        QVERIFY(srPanel);
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON " +
                                                strTable.toStdString() +
                                                " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        Base::Error::SetLastError({0, 108});
        bool bWritten = true;
        if (strWrite == "panel Modify")
        {
            bWritten = srPanel->Modify("Renamed", srPanel->GetLoginSettings());
            QCOMPARE(srPanel->GetName(), std::string("Stored 3"));
        }
        else if (strWrite == "panel SetEventConfig")
        {
            nolvek::DeviceEventConfig config;
            srPanel->GetLinkage().GetEventConfig(config, CDeviceEvent::kPanelEventType);
            config.TriggerEMap = !config.TriggerEMap;
            bWritten = srPanel->SetEventConfig(CDeviceEvent::kPanelEventType, config);
        }
        else if (strWrite == "zone Modify")
        {
            bWritten = srPanel->FindZone(10)->Modify("Back door", 1);
            QCOMPARE(srPanel->FindZone(10)->GetName(), std::string("Door"));
        }
        else if (strWrite == "zone SetEventConfig")
        {
            nolvek::ZoneEventConfig config;
            srPanel->FindZone(10)->GetEventConfig(config, 6500);
            config.TriggerVideo = !config.TriggerVideo;
            bWritten = srPanel->FindZone(10)->SetEventConfig(6500, config);
        }
        else if (strWrite == "area Modify")
        {
            bWritten = srPanel->FindArea(20)->Modify("Garage", 1);
        }
        else if (strWrite == "area SetVisible")
        {
            bWritten = srPanel->FindArea(20)->SetVisible(false);
            QVERIFY(srPanel->FindArea(20)->IsVisible());
        }
        else
        {
            bWritten = srPanel->FindOutput(30)->Modify("Bell", 4);
        }
        QVERIFY(!bWritten);
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 1}));
    }

    // Elements are found across panels by ID, listed per panel (false for an unknown panel);
    // cloud panels have no login, so a lookup by login ID finds nothing.
    void elementLookups()
    {
        QVERIFY(InsertPanelRow(3, "PANEL-3"));
        QVERIFY(InsertPanelRow(5, "PANEL-5"));
        for (const char* szSql :
             {"INSERT INTO SubSystem (ID, DeviceID, No, Visible, Name) VALUES (20, 5, 1, 1, 'House')",
              "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (10, 3, 1, 'Door')",
              "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (11, 5, 1, 'Hall')",
              "INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (12, 5, 2, 'Kitchen')",
              "INSERT INTO AlarmOutput (ID, DeviceID, No, Name) VALUES (30, 3, 4, 'Siren')"})
            QVERIFY2(CDatabaseConnection::ExecuteSql(szSql), szSql);
        QVERIFY(Manager().Load());

        CCorvaneDevice::ZoneRef srZone;
        Manager().FindZone(srZone, 11);
        QVERIFY(srZone);
        QCOMPARE(srZone->GetNo(), 1);
        QCOMPARE(srZone->GetID(), nolvek::ID(11));
        Manager().FindZone(srZone, 99);
        QVERIFY(!srZone);
        CCorvaneDevice::AreaRef srArea;
        Manager().FindArea(srArea, 20);
        QVERIFY(srArea);
        CCorvaneDevice::OutputRef srOutput;
        Manager().FindOutput(srOutput, 30);
        QVERIFY(srOutput);
        Manager().FindZoneByNo(srZone, -1, 1);
        QVERIFY(!srZone);

        std::vector<CCorvaneDevice::ZoneRef> vecZones{srZone};
        QVERIFY(Manager().GetZones(vecZones, 5));
        QCOMPARE(vecZones.size(), size_t(2));
        QCOMPARE(vecZones[0]->GetID(), nolvek::ID(11)); // ordered by ID
        QVERIFY(!Manager().GetZones(vecZones, 4));
        QVERIFY(vecZones.empty());
        std::vector<CCorvaneDevice::AreaRef> vecAreas;
        QVERIFY(Manager().GetAreas(vecAreas, 3));
        QVERIFY(vecAreas.empty());
        std::vector<CCorvaneDevice::OutputRef> vecOutputs;
        QVERIFY(Manager().GetOutputs(vecOutputs, 3));
        QCOMPARE(vecOutputs.size(), size_t(1));
    }

    // Modify to the panel ID of another registered panel: (0, 108), nothing changed.
    void modifyToAnotherPanelsId()
    {
        QVERIFY(Manager().Load());
        DeviceRef srFirst = Create("PANEL-1", "First");
        QVERIFY(Create("PANEL-2"));
        Base::Error::SetLastError({0, 0});
        QVERIFY(!srFirst->Modify("Renamed", Settings("PANEL-2")));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 108}));
        QCOMPARE(srFirst->GetName(), std::string("First"));
        QCOMPARE(srFirst->GetLoginSettings().LoginAddress, std::string("PANEL-1"));
        QVERIFY(srFirst->Modify("Renamed", Settings("PANEL-1"))); // its own ID is no duplicate
        QCOMPARE(srFirst->GetName(), std::string("Renamed"));
    }

    // Host calls read the registry while the user-interface thread changes it.
    void lookupsFromAnotherThread()
    {
        QVERIFY(Manager().Load());
        std::atomic<bool> bStop{false};
        std::atomic<int> iReads{0};
        std::thread reader(
            [&]
            {
                while (!bStop.load())
                {
                    std::vector<DeviceRef> vecDevices;
                    Manager().GetDevices(vecDevices);
                    for (const DeviceRef& sr : vecDevices)
                        (void)sr->GetName();
                    DeviceRef srOne;
                    Manager().GetDevice(srOne, 1);
                    Manager().IsDuplicate(Settings("PANEL-1"), CCorvaneDeviceManager::kSkipNone);
                    ++iReads;
                }
            });
        for (int i = 0; i < 20; ++i)
        {
            QVERIFY(Create("PANEL-" + std::to_string(i)));
            if (i % 2)
                QVERIFY(Manager().DeleteDevice(static_cast<nolvek::ID>(i)));
        }
        QTRY_VERIFY(iReads.load() > 0);
        bStop = true;
        reader.join();
        QCOMPARE(Manager().Count(), size_t(10));
    }

private:
    CPanelTestSuite m_suite;
    std::unique_ptr<CRecordingObserver> m_pObserver;
};

QTEST_MAIN(tst_CorvaneDeviceManager)
#include "tst_corvanedevicemanager.moc"

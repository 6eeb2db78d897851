// The plug-in end to end against the simulator over TLS on loopback: a panel added through the
// registry takes in its first pass (areas, zones and outputs with their rows), goes online and
// listens to its event stream; scripted events reach the host's alarm callback as alarm texts; an
// arm command reopens the panel-data connection and its answer updates the areas; a zone the
// cloud no longer reports goes with its rows at the next full pass; and after the cloud drops the
// stream, or forgets every session, the next cycle brings the alarms back.

#include "AlarmRecorder.h"
#include "CorvaneDevicePlugin.h"
#include "GlobalTimer.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "PanelTestSuite.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/elements/SubSystem.h"
#include "logical/elements/Zone.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>

#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneDeviceObserver.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

int Rows(const std::string& strSql)
{
    return QueryNumber(strSql);
}

// The fixture's scenario without zone 5.
QByteArray ScenarioWithoutZone5()
{
    QByteArray scenario = CloudFixture::Scenario();
    const QByteArray zone5 = R"(, {"number": 5, "name": "Kitchen"})";
    if (!scenario.contains(zone5))
        return {};
    return scenario.replace(zone5, "");
}

// The simulator's panel as the page would add it.
DeviceLoginSettings CloudPanelSettings()
{
    DeviceLoginSettings settings;
    settings.LoginAddress = CloudFixture::kPanel;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

// Runs fn on a thread of its own, as a host thread does, while this thread serves its event loop
// (which runs the calls the delegates carry here); answers fn's result.
template <class R> R OnHostThread(const std::function<R()>& fn)
{
    std::packaged_task<R()> task(fn);
    std::future<R> future = task.get_future();
    std::thread host(std::move(task));
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    host.join();
    return future.get();
}

// The host's observer of the panel: what it was told, and, on the notification loop, a switch of
// the panel's output the first time an event log arrives (a host reacting in its observer).
class CHostPanelObserver : public nolvek::IAbstractCorvaneDeviceObserver
{
public:
    explicit CHostPanelObserver(nolvek::IAbstractCorvaneOutput* pOutput) : m_pOutput(pOutput) {}
    void UpdateCorvaneDeviceState(const Param& param) override
    {
        bool bSwitch = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vecTold.push_back(param);
            bSwitch = param.iKind == kEventLog && !m_bSwitched;
            m_bSwitched = m_bSwitched || bSwitch;
        }
        if (bSwitch)
            m_iSwitchAnswer = m_pOutput->SwitchOutput(1) ? 1 : 0;
    }
    std::vector<Param> Told(int iKind)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Param> vecOfKind;
        for (const Param& param : m_vecTold)
            if (param.iKind == iKind)
                vecOfKind.push_back(param);
        return vecOfKind;
    }
    // -1 until the switch was made from the notification loop, then its answer.
    int SwitchAnswer() const { return m_iSwitchAnswer.load(); }

private:
    nolvek::IAbstractCorvaneOutput* const m_pOutput;
    std::mutex m_mutex;
    std::vector<Param> m_vecTold;
    bool m_bSwitched = false;
    std::atomic<int> m_iSwitchAnswer{-1};
};

} // namespace

class tst_EndToEnd : public QObject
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
        dal::SetCorvaneAlarmCallBack(nullptr, nullptr);
        Manager().Unload(); // a case that failed half-way left its plug-in loaded
        QTRY_COMPARE(m_suite.Cloud().OpenConnections(), 0);
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void panelLifeAgainstTheCloud()
    {
        NolvekHost::CHostGroupImporter& importer = m_importer;
        CAlarmRecorder alarms;
        alarms.Register();
        std::unique_ptr<CCorvaneDevicePlugin> pPlugin = StartPlugin();
        QVERIFY(pPlugin);
        CGlobalTimer* pCycle = pPlugin->GetGlobalTimer();
        QVERIFY(pCycle);

        // Added as the page adds a panel: created, then connected with the group import asked.
        DeviceRef srPanel;
        QVERIFY(Manager().CreateDevice(srPanel, "Home", CloudPanelSettings()));
        QVERIFY(srPanel->Connect(true));

        // The first pass: online, its elements and their rows, the panel imported into the groups.
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(srPanel->IsSynchronised());
        std::vector<CCorvaneDevice::AreaRef> vecAreas;
        std::vector<CCorvaneDevice::ZoneRef> vecZones;
        std::vector<CCorvaneDevice::OutputRef> vecOutputs;
        QVERIFY(srPanel->CopyAreas(vecAreas) && srPanel->CopyZones(vecZones) &&
                srPanel->CopyOutputs(vecOutputs));
        QCOMPARE(vecAreas.size(), size_t(2));
        QCOMPARE(vecZones.size(), size_t(3));
        QCOMPARE(vecOutputs.size(), size_t(1));
        QCOMPARE(Rows("SELECT COUNT(*) FROM SubSystem WHERE DeviceID = 1"), 2);
        QCOMPARE(Rows("SELECT COUNT(*) FROM Zone WHERE DeviceID = 1"), 3);
        QCOMPARE(Rows("SELECT COUNT(*) FROM AlarmOutput WHERE DeviceID = 1"), 1);
        QCOMPARE(Rows("SELECT COUNT(*) FROM ZoneEvent WHERE EventType = 6500"), 3);
        QCOMPARE(importer.GetImportedDevices().size(), size_t(1));

        // The switch to the event stream: the two pauses are the panel's timers.
        QVERIFY(srPanel->GetFirstPassDelay()->isActive());
        FireNow(srPanel->GetFirstPassDelay());
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());

        // Scripted events become alarm texts: zone 2 by its zone ID, a keypad without one.
        const CCorvaneDevice::ZoneRef srHall = srPanel->FindZoneByNo(2);
        QVERIFY(srHall);
        const QByteArray hall = QByteArray::number(srHall->GetID());
        QCOMPARE(
            m_suite.Cloud().ExecuteControlLine(
                R"(event AB12CD34 {"dt":"01/02/24 10:11:12","t":"Burglary","input":{"e":"Alarm","r":"2"}})"),
            QString("ok"));
        QCOMPARE(m_suite.Cloud().ExecuteControlLine(
                     R"(event AB12CD34 {"dt":"01/02/24 10:11:13","t":"Keypad 1","keypad":{"e":"Panic"}})"),
                 QString("ok"));
        QTRY_COMPARE(alarms.Texts().size(), 2);
        QCOMPARE(alarms.Texts(), (QList<QByteArray>{"1_1_" + hall + "#Alarm_Burglary_1706782272",
                                                    "1_0_-1#Panic_Keypad 1_1706782273"}));
        QCOMPARE(alarms.vecCalls[0].lCommand, 100L);

        // Arming area 1 reopens the panel-data connection; the cloud's answer is a pass that
        // reports the area set, and the arming's own event arrives on the stream.
        const CCorvaneDevice::AreaRef srHouse = srPanel->FindAreaByNo(1);
        QVERIFY(srHouse);
        auto houseText = [&srHouse] { return QString::fromStdString(srHouse->GetPanelText()); };
        QVERIFY2(houseText().contains(QLatin1String(R"("S": "Unset")")), qPrintable(houseText()));
        QVERIFY(srHouse->Arm(true, 0));
        QTRY_VERIFY2(houseText().contains(QLatin1String(R"("S": "Set")")), qPrintable(houseText()));
        QVERIFY(srPanel->GetCommandTimer()->isActive());
        QTRY_COMPARE(alarms.Texts().size(), 3);
        QVERIFY(alarms.Texts().at(2).startsWith("1_0_-1#Armed_tester_"));

        // The cloud's panel loses zone 5 (the new scenario also drops every connection and
        // forgets every session). The next command logs in again; its full pass removes the zone
        // with its rows and linkage.
        const CCorvaneDevice::ZoneRef srKitchen = srPanel->FindZoneByNo(5);
        QVERIFY(srKitchen);
        const int iKitchen = static_cast<int>(srKitchen->GetID());
        QString strError;
        QVERIFY2(m_suite.Cloud().LoadScenario(ScenarioWithoutZone5(), &strError), qPrintable(strError));
        QTRY_VERIFY(!srPanel->IsEventStreamOpen());
        QVERIFY(srPanel->FindZoneByNo(1)->Bypass(1));
        QTRY_VERIFY(!srPanel->FindZoneByNo(5));
        QVERIFY(!srKitchen->IsValid());
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM Zone WHERE ID = ?", {Sqlite3DO::CSQLite3Value(iKitchen)}),
                 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent WHERE ZoneID = ?",
                             {Sqlite3DO::CSQLite3Value(iKitchen)}),
                 0);
        QCOMPARE(Rows("SELECT COUNT(*) FROM Zone WHERE DeviceID = 1"), 2);

        // The stream the scenario change dropped comes back with the next cycle (the command
        // timer stops, as its 60 s would, so the switch applies).
        FireNow(srPanel->GetCommandTimer());
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
        ExpectAlarmAfter(alarms, "01/02/24 10:20:00");

        // The cloud drops the stream: the next cycle reopens it.
        QCOMPARE(m_suite.Cloud().ExecuteControlLine(QStringLiteral("drop AB12CD34")), QString("ok"));
        QTRY_VERIFY(!srPanel->IsEventStreamOpen());
        QVERIFY(QMetaObject::invokeMethod(pCycle, "OnDeviceCycleTimer"));
        QVERIFY(srPanel->GetEventStreamDelay()->isActive()); // the cycle's switch began
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
        ExpectAlarmAfter(alarms, "01/02/24 10:21:00");

        // The cloud forgets every session: the stream's token is refused, the client logs in
        // again, and the next cycle's stream carries alarms again.
        QCOMPARE(m_suite.Cloud().ExecuteControlLine(QStringLiteral("restart")), QString("ok"));
        QTRY_VERIFY(!srPanel->IsEventStreamOpen());
        QVERIFY(QMetaObject::invokeMethod(pCycle, "OnDeviceCycleTimer"));
        QVERIFY(srPanel->GetEventStreamDelay()->isActive()); // the cycle's switch began
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
        ExpectAlarmAfter(alarms, "01/02/24 10:22:00");

        pPlugin->DestroyManagerUI();
        pPlugin->Uninit();
        pPlugin.reset();
        QVERIFY(!Manager().IsLoaded());
    }

    // A host that knows the plug-in only through its device manager: from a host thread it
    // reads the panel's records, arms, bypasses, asks for the event log and switches the guard on;
    // from its observer on the notification loop it switches an output; the alarms of the arming
    // reach its callback.
    void hostThroughTheDelegates()
    {
        QString strError;
        QVERIFY2(m_suite.Cloud().LoadScenario(CloudFixture::Scenario(), &strError), qPrintable(strError));
        CAlarmRecorder alarms;
        alarms.Register();
        std::unique_ptr<CCorvaneDevicePlugin> pPlugin = StartPlugin();
        QVERIFY(pPlugin);
        nolvek::IAbstractCorvaneDeviceManager* pManager = pPlugin->GetDeviceManager();
        QVERIFY(pManager);
        DeviceRef srPanel;
        QVERIFY(Manager().CreateDevice(srPanel, "Home", CloudPanelSettings()));
        QVERIFY(srPanel->Connect(true));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        FireNow(srPanel->GetFirstPassDelay());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());

        // The records, read on a host thread.
        nolvek::IAbstractCorvaneDevice* pDevice = pManager->GetDeviceByID(srPanel->GetID());
        QVERIFY(pDevice);
        std::vector<nolvek::ElementInfo> vecAreas;
        std::vector<nolvek::RegionInfo> vecZones;
        std::vector<nolvek::ElementInfo> vecOutputs;
        QVERIFY(OnHostThread<bool>(
            [&]
            {
                return pDevice->IsOnline() && pDevice->IsEventStreamOpen() && pDevice->GetAreas(vecAreas) &&
                       pDevice->GetZones(vecZones) && pDevice->GetOutputs(vecOutputs);
            }));
        QCOMPARE(vecAreas.size(), size_t(2));
        QCOMPARE(vecAreas[0].strName, std::string("House"));
        QCOMPARE(vecZones.size(), size_t(3));
        QCOMPARE(vecZones[2].strName, std::string("Kitchen"));
        QCOMPARE(vecOutputs.size(), size_t(1));
        std::vector<nolvek::DeviceInfo> vecDevices;
        QVERIFY(pManager->GetDeviceInfos(vecDevices));
        QCOMPARE(vecDevices.size(), size_t(1));
        QVERIFY(vecDevices[0].bOnline);
        QCOMPARE(vecDevices[0].device.strDeviceName, std::string("Home"));

        nolvek::IAbstractCorvaneSubSystem* pHouse = pManager->GetAreaByID(vecAreas[0].idElement);
        nolvek::IAbstractCorvaneZone* pKitchen = pManager->GetZoneByID(std::stoul(vecZones[2].strRegionKey));
        nolvek::IAbstractCorvaneOutput* pSiren = pManager->GetOutputByID(vecOutputs[0].idElement);
        QVERIFY(pHouse && pKitchen && pSiren);
        CHostPanelObserver observer(pSiren);
        QVERIFY(pDevice->AddObserver(&observer));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);

        // Arming from the host thread: the answer, the area's record after the cloud's answer,
        // and the arming's event at the host's alarm callback.
        QVERIFY(OnHostThread<bool>([&] { return pHouse->Arm(true, 0); }));
        QTRY_VERIFY(QString::fromStdString(pHouse->GetPanelText()).contains(QLatin1String(R"("S": "Set")")));
        QTRY_VERIFY(!alarms.Texts().isEmpty());
        QVERIFY(alarms.Texts().last().startsWith("1_0_-1#Armed_tester_"));
        QVERIFY(OnHostThread<bool>([&] { return pKitchen->Bypass(1); }));

        // The log from the host thread; its arrival makes the observer switch the siren.
        QVERIFY(OnHostThread<bool>([&] { return pDevice->GetLog(); }));
        QTRY_COMPARE(observer.Told(nolvek::IAbstractCorvaneDeviceObserver::kEventLog).size(), size_t(1));
        QTRY_COMPARE(observer.SwitchAnswer(), 1);
        QTRY_COMPARE(spyCommands.count(), 4);
        QStringList listCommands;
        for (const QList<QVariant>& command : spyCommands)
            listCommands << command.at(1).toJsonObject().value("command").toString();
        QCOMPARE(listCommands, (QStringList{"arm", "omit", "log", "output"}));

        // The guard: stored, and a cloud panel has no alarm channel to open (the device library
        // refuses its login), which the observer is told with the library's error.
        QVERIFY(OnHostThread<bool>([&] { return pDevice->SetAutoGuard(true); }));
        QVERIFY(pDevice->GetAutoGuard());
        QTRY_COMPARE(observer.Told(nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelFailed).size(),
                     size_t(1));
        QCOMPARE(observer.Told(nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelFailed)[0].iErrorKind, 1);
        QVERIFY(observer.Told(nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelFailed)[0].iErrorCode !=
                0);

        QVERIFY(pDevice->RemoveObserverAndWait(&observer));
        pManager->ReleaseArea(pHouse);
        pManager->ReleaseZone(pKitchen);
        pManager->ReleaseOutput(pSiren);
        pManager->ReleaseDevice(pDevice);
        srPanel.reset();
        pPlugin->DestroyManagerUI();
        pPlugin->Uninit();
        pPlugin.reset();
    }

private:
    // The plug-in as a host starts it: its group services, Init, the page (which starts the
    // cycle); null when Init fails.
    std::unique_ptr<CCorvaneDevicePlugin> StartPlugin()
    {
        auto pPlugin = std::make_unique<CCorvaneDevicePlugin>();
        pPlugin->SetGroupManager(&m_groups);
        pPlugin->SetGroupImporter(&m_importer);
        if (!pPlugin->Init())
            return nullptr;
        pPlugin->CreateManagerUI();
        return pPlugin;
    }

    // A keypad event at the given time reaches the callback as the next alarm.
    void ExpectAlarmAfter(CAlarmRecorder& alarms, const char* szDateTime)
    {
        const int iBefore = alarms.Texts().size();
        const QString strLine =
            QStringLiteral(R"(event AB12CD34 {"dt":"%1","t":"Keypad 1","keypad":{"e":"Panic"}})")
                .arg(QLatin1String(szDateTime));
        QCOMPARE(m_suite.Cloud().ExecuteControlLine(strLine), QString("ok"));
        QTRY_COMPARE(alarms.Texts().size(), iBefore + 1);
        const qint64 iSeconds =
            QDateTime::fromString(QLatin1String(szDateTime), QStringLiteral("dd/MM/yy hh:mm:ss"))
                .addYears(100)
                .toSecsSinceEpoch();
        QCOMPARE(alarms.Texts().last(), "1_0_-1#Panic_Keypad 1_" + QByteArray::number(iSeconds));
    }

    CPanelTestSuite m_suite;
    // They outlive every case, as a host's services outlive its plug-in: a case that fails half-way
    // leaves its panels to the cleanup, and they leave these groups then.
    NolvekHost::CHostGroupManager m_groups;
    NolvekHost::CHostGroupImporter m_importer{m_groups};
};

QTEST_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"

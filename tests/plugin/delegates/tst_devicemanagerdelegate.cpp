// The device manager and the panel delegate as a host meets them: records and lookups of the
// stored panels and their elements, unknown IDs answering null and creating nothing, lists
// emptied first, delegates that keep a deleted panel readable while refusing its writes and
// commands with (0, 2) until they are given back, and commands made from a host thread and from a
// host observer on the notification loop, carried to the panel on the user-interface thread with
// their answer and last error on the caller's thread.

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "PanelTestSuite.h"

#include <QtMessageRecorder.h>

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/delegates/CorvaneDeviceManagerDelegate.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/LoopTestSupport.h>
#include <Base/ScopedRefptr.h>

#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;
using ErrorCode = Base::Error::ErrorCode;

namespace
{

CCorvaneDeviceManager& Registry()
{
    return *CCorvaneDeviceManager::Instance();
}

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

bool InsertPanelRow(int iID, const std::string& strPanelId, const std::string& strSN)
{
    CorvaneDeviceInfo info;
    info.ID = iID;
    CopyToField(info.Name, "Stored " + std::to_string(iID));
    info.LoginMode = 2;
    CopyToField(info.LoginAddress, strPanelId);
    info.LoginPort = 7700;
    CopyToField(info.UserName, "tester");
    CopyToField(info.UserPwd, CloudFixture::kUserCode);
    CopyToField(info.LoginServerID, CloudFixture::kAppPassword);
    CopyToField(info.SN, strSN);
    return CorvaneDeviceSession::Insert(info);
}

// Panel 2 (the simulator's panel) with area 20, zones 10 and 11 and output 30; panel 1 empty.
bool InsertStoredPanels()
{
    using namespace ElementTest;
    return InsertPanelRow(1, "EMPTY001", "SN-1") && InsertPanelRow(2, CloudFixture::kPanel, "SN-2") &&
           InsertArea(20, 2, "House", 1) && InsertZone(10, 2, "Front door", 1) &&
           InsertZone(11, 2, "Hall", 2) && InsertOutput(30, 2, "Siren", 1);
}

// Runs fn on a thread of its own, as a host thread would, while this thread serves its event loop
// (which runs the carried calls); answers fn's result and the last error it left on its thread.
template <class R> std::pair<R, ErrorCode> OnHostThread(std::function<R()> fn)
{
    std::promise<std::pair<R, ErrorCode>> promise;
    auto future = promise.get_future();
    std::thread host(
        [&]
        {
            Base::Error::SetLastError({9, 9});
            R result = fn();
            promise.set_value({result, Base::Error::GetLastError()});
        });
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    host.join();
    return future.get();
}

// A host observer that commands the panel's area from inside its notification (on the
// notification loop) the first time it is told that panel data arrived.
class CCommandingObserver : public nolvek::IAbstractCorvaneDeviceObserver
{
public:
    explicit CCommandingObserver(nolvek::IAbstractCorvaneSubSystem* pArea) : m_pArea(pArea) {}
    void UpdateCorvaneDeviceState(const Param& param) override
    {
        if (param.iKind != kPanelData || m_bDone.exchange(true))
            return;
        Base::Error::SetLastError({9, 9});
        const bool bArmed = m_pArea->Arm(true, 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = std::make_pair(bArmed, Base::Error::GetLastError());
        m_pThread = QThread::currentThread();
    }
    std::optional<std::pair<bool, ErrorCode>> Result()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_result;
    }
    QThread* Thread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pThread;
    }

private:
    nolvek::IAbstractCorvaneSubSystem* const m_pArea;
    std::atomic<bool> m_bDone{false};
    std::mutex m_mutex;
    std::optional<std::pair<bool, ErrorCode>> m_result;
    QThread* m_pThread = nullptr;
};

} // namespace

class tst_DeviceManagerDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite(nullptr)); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    }
    void cleanup()
    {
        Registry().Unload();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Nothing registered: lists answer true and empty (a filled vector is emptied), lookups false
    // or null, releases of null true; the manager's fixed answers.
    void emptyRegistry()
    {
        QVERIFY(Registry().Load());
        CCorvaneDeviceManagerDelegate manager;
        QCOMPARE(manager.GetManagerKind(), 4);
        QCOMPARE(static_cast<nolvek::IBaseAbstractDeviceManager&>(manager).GetManagerKind(), 4);
        QCOMPARE(manager.GetPluginName(), std::string("CorvaneDevicePlugin"));
        QCOMPARE(manager.GetDeviceLimit(), 256u);
        QCOMPARE(manager.GetDeviceLimitAlt(), 256u);

        std::vector<nolvek::DeviceInfo> vecDevices(2);
        QVERIFY(manager.GetDeviceInfos(vecDevices));
        QVERIFY(vecDevices.empty());
        std::vector<nolvek::IAbstractCorvaneDevice*> vecDelegates{nullptr};
        manager.GetDeviceDelegates(vecDelegates);
        QVERIFY(vecDelegates.empty());
        QVERIFY(!manager.GetDeviceByID(1));
        QVERIFY(!manager.GetAreaByID(1));
        QVERIFY(!manager.GetZoneByID(1));
        QVERIFY(!manager.GetOutputByID(1));
        nolvek::DeviceInfo device;
        QVERIFY(!manager.GetDeviceInfoByID(device, 1));
        QVERIFY(!manager.GetDeviceInfoBySerial(device, ""));
        QVERIFY(!manager.GetDeviceInfoByLoginID(device, -1));
        std::vector<nolvek::RegionInfo> vecZones(3);
        QVERIFY(!manager.GetZoneInfosOfDevice(vecZones, 1));
        QVERIFY(vecZones.empty());
        std::vector<nolvek::IAbstractCorvaneZone*> vecZoneDelegates{nullptr};
        QVERIFY(!manager.GetZonesOfDevice(vecZoneDelegates, 1));
        QVERIFY(vecZoneDelegates.empty());
        QVERIFY(manager.ReleaseDevice(nullptr));
        QVERIFY(manager.ReleaseArea(nullptr));
        QVERIFY(manager.ReleaseZone(nullptr));
        QVERIFY(manager.ReleaseOutput(nullptr));
        QCOMPARE(Registry().Count(), size_t(0));
    }

    // Stored panels and their elements through the manager: records in ID order and in list
    // order, lookups by ID, serial, login and number, and the delegates handed out.
    void recordsAndLookups()
    {
        QVERIFY(InsertStoredPanels());
        QVERIFY(Registry().Load());
        CCorvaneDeviceManagerDelegate manager;

        std::vector<nolvek::DeviceInfo> vecDevices;
        QVERIFY(manager.GetDeviceInfos(vecDevices));
        QCOMPARE(vecDevices.size(), size_t(2));
        QCOMPARE(vecDevices[0].device.iDeviceID, 1);
        const nolvek::DeviceInfo& device = vecDevices[1];
        QCOMPARE(device.device.strPluginName, std::string("CorvaneDevicePlugin"));
        QCOMPARE(device.device.iDeviceID, 2);
        QCOMPARE(device.device.strDeviceName, std::string("Stored 2"));
        QCOMPARE(device.device.iDeviceType, 104);
        QCOMPARE(device.device.iDeviceSubType, 1);
        QCOMPARE(device.device.strSerial, std::string("SN-2"));
        QVERIFY(device.device.loginData == Settings(CloudFixture::kPanel));
        QCOMPARE(device.iProgressState, 0);
        QVERIFY(!device.bOnline);
        nolvek::DeviceInfo bySerial;
        QVERIFY(manager.GetDeviceInfoBySerial(bySerial, "SN-2"));
        QCOMPARE(bySerial.device.iDeviceID, 2);

        nolvek::RegionInfo zone;
        QVERIFY(manager.GetZoneInfoByID(zone, 11));
        QCOMPARE(zone.strRegionKey, std::string("11"));
        QCOMPARE(zone.strDeviceKey, std::string("2"));
        QCOMPARE(zone.device.iDeviceID, -1);
        QCOMPARE(zone.strName, std::string("Hall"));
        QVERIFY(!manager.GetZoneInfoByID(zone, 99));
        nolvek::ElementInfo area;
        QVERIFY(manager.GetAreaInfoByID(area, 20));
        QCOMPARE(area.device.iDeviceID, 2);
        QCOMPARE(area.strName, std::string("House"));
        nolvek::ElementInfo output;
        QVERIFY(manager.GetOutputInfoByID(output, 30));
        QCOMPARE(output.strName, std::string("Siren"));
        // A cloud panel has no login ID: no lookup by login finds it.
        QVERIFY(!manager.GetAreaInfoByNo(area, 1, -1));
        QVERIFY(!manager.GetZoneInfoByNo(zone, 1, 5));
        std::vector<nolvek::ElementInfo> vecByLogin(1);
        QVERIFY(!manager.GetAreaInfosByLoginID(vecByLogin, -1));
        QVERIFY(vecByLogin.empty());

        std::vector<nolvek::RegionInfo> vecZones;
        QVERIFY(manager.GetZoneInfosOfDevice(vecZones, 2));
        QCOMPARE(vecZones.size(), size_t(2));
        QCOMPARE(vecZones[0].strRegionKey, std::string("10"));
        QCOMPARE(vecZones[1].strRegionKey, std::string("11"));
        QCOMPARE(vecZones[1].device.strDeviceName, std::string("Stored 2"));
        std::vector<nolvek::ElementInfo> vecAreas(3);
        QVERIFY(manager.GetAreaInfosOfDevice(vecAreas, 1));
        QVERIFY(vecAreas.empty());

        std::vector<nolvek::IAbstractCorvaneZone*> vecZoneDelegates;
        QVERIFY(manager.GetZonesOfDevice(vecZoneDelegates, 2));
        QCOMPARE(vecZoneDelegates.size(), size_t(2));
        QCOMPARE(vecZoneDelegates[1]->GetID(), nolvek::ID(11));
        for (nolvek::IAbstractCorvaneZone* pZone : vecZoneDelegates)
            QVERIFY(manager.ReleaseZone(pZone));
        std::vector<nolvek::IAbstractCorvaneDevice*> vecDelegates;
        manager.GetDeviceDelegates(vecDelegates);
        QCOMPARE(vecDelegates.size(), size_t(2));
        QCOMPARE(vecDelegates[1]->GetName(), std::string("Stored 2"));
        std::vector<nolvek::RegionInfo> vecOwnZones;
        QVERIFY(static_cast<nolvek::IAbstractCorvaneDevice*>(vecDelegates[1])->GetZones(vecOwnZones));
        QCOMPARE(vecOwnZones.size(), size_t(2));
        std::vector<nolvek::RegionInfo> vecNoZones(1);
        QVERIFY(vecDelegates[0]->GetZones(vecNoZones));
        QVERIFY(vecNoZones.empty());
        nolvek::ElementInfo untouched;
        untouched.strName = "untouched";
        QVERIFY(!vecDelegates[1]->GetArea(untouched, 99));
        QCOMPARE(untouched.strName, std::string("untouched"));
        QVERIFY(vecDelegates[1]->GetArea(untouched, 20));
        QCOMPARE(untouched.strName, std::string("House"));
        for (nolvek::IAbstractCorvaneDevice* pDevice : vecDelegates)
            QVERIFY(manager.ReleaseDevice(pDevice));
    }

    // A panel deleted while the host holds delegates of it and of its elements: reads still
    // answer, every write and command answers (0, 2), and once the delegates are given back the
    // panel is destroyed, on the user-interface thread.
    void deletedPanelUntilReleased()
    {
        QVERIFY(InsertStoredPanels());
        QVERIFY(Registry().Load());
        CCorvaneDeviceManagerDelegate manager;
        nolvek::IAbstractCorvaneDevice* pDevice = manager.GetDeviceByID(2);
        nolvek::IAbstractCorvaneSubSystem* pArea = manager.GetAreaByID(20);
        nolvek::IAbstractCorvaneZone* pZone = manager.GetZoneByID(10);
        nolvek::IAbstractCorvaneOutput* pOutput = manager.GetOutputByID(30);
        QVERIFY(pDevice && pArea && pZone && pOutput);
        std::atomic<QThread*> pDestroyedOn{nullptr};
        {
            DeviceRef srPanel;
            Registry().GetDevice(srPanel, 2);
            connect(srPanel.get(), &QObject::destroyed,
                    [&pDestroyedOn] { pDestroyedOn = QThread::currentThread(); });
        }

        QVERIFY(Registry().DeleteDevice(2));
        QVERIFY(!manager.GetDeviceByID(2));
        QCOMPARE(pDevice->GetName(), std::string("Stored 2"));
        QCOMPARE(pDevice->GetID(), nolvek::ID(2));
        QVERIFY(!pDevice->IsOnline());
        QCOMPARE(pZone->GetName(), std::string("Front door"));
        nolvek::DeviceEventConfig config;
        QVERIFY(pDevice->GetEventConfig(config, 2613));

        const std::vector<std::pair<const char*, std::function<bool()>>> vecRefused = {
            {"login", [&] { return pDevice->Login(); }},
            {"logout",
             [&]
             {
                 pDevice->Logout();
                 return false;
             }},
            {"linkage", [&] { return pDevice->SetEventConfig(2613, config); }},
            {"guard", [&] { return pDevice->SetAutoGuard(true); }},
            {"log", [&] { return pDevice->GetLog(); }},
            {"arm", [&] { return pArea->Arm(true, 1); }},
            {"area rename", [&] { return pArea->Rename("Gone"); }},
            {"bypass", [&] { return pZone->Bypass(1); }},
            {"zone linkage", [&] { return pZone->SetEventConfig(nolvek::ZoneEventConfig(), 6500); }},
            {"switch", [&] { return pOutput->SwitchOutput(1); }},
        };
        for (const auto& [szName, fnRefused] : vecRefused)
        {
            Base::Error::SetLastError({0, 0});
            QVERIFY2(!fnRefused(), szName);
            QVERIFY2(Base::Error::GetLastError() == (ErrorCode{0, 2}), szName);
        }
        QVERIFY(!pDevice->GetAutoGuard());

        // Given back from a host thread: the last reference goes there, the panel dies here.
        Base::RunDelayTasksNow(CPanelTestSuite::NotifyLoop());
        Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop());
        QCoreApplication::processEvents();
        QVERIFY(!pDestroyedOn.load());
        std::thread host(
            [&]
            {
                manager.ReleaseArea(pArea);
                manager.ReleaseZone(pZone);
                manager.ReleaseOutput(pOutput);
                manager.ReleaseDevice(pDevice);
            });
        host.join();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone() && pDestroyedOn.load());
        QCOMPARE(pDestroyedOn.load(), QThread::currentThread());
    }

    // Commands and the log request from a host thread reach the panel's client and timer on this
    // thread; their answer and last error come back to the host thread, and this thread's own last
    // error is left alone. A panel that never connected is refused by its client.
    void commandsFromAHostThread()
    {
        QVERIFY(InsertStoredPanels());
        QVERIFY(Registry().Load());
        CCorvaneDeviceManagerDelegate manager;
        DeviceRef srPanel;
        Registry().GetDevice(srPanel, 2);
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);
        Base::Error::SetLastError({7, 7});

        nolvek::IAbstractCorvaneZone* pZone = manager.GetZoneByID(11);
        nolvek::IAbstractCorvaneSubSystem* pArea = manager.GetAreaByID(20);
        nolvek::IAbstractCorvaneDevice* pDevice = manager.GetDeviceByID(2);
        QVERIFY(OnHostThread<bool>([&] { return pZone->Bypass(1); }).first);
        QVERIFY(srPanel->GetCommandTimer()->isActive());
        QCOMPARE(srPanel->GetCommandTimer()->interval(), 60000);
        QVERIFY(OnHostThread<bool>([&] { return pArea->Arm(true, 2); }).first);
        QVERIFY(OnHostThread<bool>([&] { return pDevice->GetLog(); }).first);
        QTRY_COMPARE(spyCommands.count(), 3);
        QCOMPARE(spyCommands.at(0).at(1).toJsonObject().value("command").toString(), QString("omit"));
        QCOMPARE(spyCommands.at(1).at(1).toJsonObject().value("command").toString(), QString("arm"));

        nolvek::IAbstractCorvaneDevice* pNeverConnected = manager.GetDeviceByID(1);
        // Offline: false and the caller's last error untouched.
        const auto [bLog, errorLog] = OnHostThread<bool>([&] { return pNeverConnected->GetLog(); });
        QVERIFY(!bLog);
        QCOMPARE(errorLog, (ErrorCode{9, 9}));
        QVERIFY(OnHostThread<bool>([&] { return pNeverConnected->IsOnline(); }).first == false);
        // Logged out: the panel refuses commands as a client that was never connected.
        OnHostThread<bool>(
            [&]
            {
                pDevice->Logout();
                return true;
            });
        QVERIFY(!pDevice->IsOnline());
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        const auto [bArmed, errorArm] = OnHostThread<bool>([&] { return pArea->Arm(false, 0); });
        QVERIFY(!bArmed);
        QCOMPARE(errorArm, (ErrorCode{18, 1000 + HomeControl::NotConnected}));
        QCOMPARE(Base::Error::GetLastError(), (ErrorCode{7, 7}));
        // Login from the host thread brings it back.
        QVERIFY(OnHostThread<bool>([&] { return pDevice->Login(); }).first);
        QTRY_VERIFY(pDevice->IsOnline());

        manager.ReleaseZone(pZone);
        manager.ReleaseArea(pArea);
        manager.ReleaseDevice(pDevice);
        manager.ReleaseDevice(pNeverConnected);
    }

    // A host observer commands the panel from inside its notification, on the notification loop:
    // the call is carried to this thread and its answer reaches the observer there.
    void commandFromAHostObserver()
    {
        QVERIFY(InsertStoredPanels());
        QVERIFY(Registry().Load());
        CCorvaneDeviceManagerDelegate manager;
        nolvek::IAbstractCorvaneDevice* pDevice = manager.GetDeviceByID(2);
        nolvek::IAbstractCorvaneSubSystem* pArea = manager.GetAreaByID(20);
        CCommandingObserver observer(pArea);
        QVERIFY(pDevice->AddObserver(&observer));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);

        QVERIFY(OnHostThread<bool>([&] { return pDevice->Login(); }).first);
        QTRY_VERIFY(observer.Result().has_value());
        QCOMPARE(*observer.Result(), (std::make_pair(true, ErrorCode{9, 9})));
        QVERIFY(observer.Thread() != QThread::currentThread());
        QTRY_COMPARE(spyCommands.count(), 1);
        QCOMPARE(spyCommands.at(0).at(1).toJsonObject().value("command").toString(), QString("arm"));
        QVERIFY(pDevice->RemoveObserverAndWait(&observer));
        manager.ReleaseArea(pArea);
        manager.ReleaseDevice(pDevice);
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_GUILESS_MAIN(tst_DeviceManagerDelegate)
#include "tst_devicemanagerdelegate.moc"

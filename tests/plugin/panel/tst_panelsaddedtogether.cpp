// Panels added one right after the other, as the management page adds them (CreateDevice, then
// Connect): their connections wait their turn at the client's gate instead of all opening their
// TLS handshakes at once, and every panel still takes in its whole first pass in order, with each
// of its elements created and stored. Against a simulator of its own on loopback over TLS.

#include "CloudFixture.h"
#include "DatabaseTestHome.h"
#include "PanelTestSuite.h"

#include <QtMessageRecorder.h>

#include "logical/CorvaneDeviceManager.h"
#include "logical/panel/CorvaneDevice.h"
#include "logical/panel/StoredElements.h"

#include <cloudsim/ScenarioBuilder.h>
#include <homectrl/ConnectionGate.h>

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

// Panels are numbered from 1 to this count, and the gate check in the test expects one fewer to be
// waiting: with 4 panels, 3.
constexpr int kPanels = 4;
constexpr int kAreas = 2;
constexpr int kOutputs = 3;

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

// More zones for each next panel, so that their passes differ in size.
int ZonesOf(int iPanel)
{
    // Gives 20, 40, 60 and 80 zones for panels 1 to 4. The simulator's scenario and the checks
    // both call this, so the expected counts follow any change here.
    return 20 * iPanel;
}

DeviceLoginSettings SettingsOf(int iPanel)
{
    DeviceLoginSettings settings;
    // The address is what ties a device to its simulated panel: initTestCase registers the same
    // strings, "PANEL-1" to "PANEL-4".
    settings.LoginAddress = "PANEL-" + std::to_string(iPanel);
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

} // namespace

class tst_PanelsAddedTogether : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QtMessageRecorder::Install();
        // Qt needs these types registered by the time they travel as arguments of a queued signal.
        qRegisterMetaType<HomeControl::events>();
        qRegisterMetaType<HomeControl::Progress>();
        CloudSim::CScenarioBuilder builder;
        for (int i = 1; i <= kPanels; ++i)
            builder.AddPanel(QString::fromStdString(SettingsOf(i).LoginAddress), CloudFixture::kAppPassword,
                             CloudFixture::kUserCode, kAreas, ZonesOf(i), kOutputs);
        QString strError;
        m_pCloud = std::make_unique<CloudSim::CCloudServer>();
        // The server listens only if the scenario has loaded. Port 0 lets the system pick a free
        // port, so init() has to ask the server for its URL.
        QVERIFY2(m_pCloud->LoadScenario(builder.ToJson(), &strError) &&
                     m_pCloud->Listen(QHostAddress::LocalHost, 0, QStringLiteral(CORVANE_TEST_SERVER_CERT),
                                      QStringLiteral(CORVANE_TEST_SERVER_KEY), &strError),
                 qPrintable(strError));
    }
    void cleanupTestCase()
    {
        m_pCloud.reset();
        QVERIFY(Base::CMessageLoopForNotify::DrainAndShutdown());
        QtMessageRecorder::Uninstall();
    }
    void init()
    {
        // The simulator serves the whole suite, while the database home is made anew for each case
        // and has to be ready before the manager loads.
        CloudFixture::ResetForCase(m_pCloud->Url());
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
        QVERIFY(Manager().Load());
    }
    void cleanup()
    {
        // The order matters: the panels are let go first, then their connections, destroy tasks
        // and remaining events run out, and only then does the database home go. Warnings are
        // taken last so that those raised during this teardown also fail the case.
        Manager().Unload();
        QTRY_COMPARE(m_pCloud->OpenConnections(), 0);
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        QVERIFY(Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop()));
        QCoreApplication::processEvents();
        m_pHome.reset();
        const QStringList warnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void connectionsWaitTheirTurnAndEveryPassIsWhole()
    {
        const std::shared_ptr<HomeCtrl::CConnectionGate> pGate = HomeCtrl::CConnectionGate::ForThisThread();
        // An interval still running would make the first panel wait too, giving 4 waiting instead
        // of 3.
        QTRY_VERIFY(!pGate->GetIntervalTimer()->isActive()); // free at the start
        std::vector<DeviceRef> vecPanels;
        std::vector<std::unique_ptr<CloudFixture::CRecorder>> vecRecorders;
        for (int i = 1; i <= kPanels; ++i)
        {
            DeviceRef srPanel;
            QVERIFY(Manager().CreateDevice(srPanel, "Panel " + std::to_string(i), SettingsOf(i)));
            // The recorder is attached before Connect, so it sees the login from its first step.
            vecRecorders.push_back(std::make_unique<CloudFixture::CRecorder>(srPanel->GetCloudClient()));
            QVERIFY(srPanel->Connect(false));
            vecPanels.push_back(srPanel);
        }
        // The first opens now, the others one interval after another.
        QCOMPARE(pGate->Waiting(), size_t(kPanels - 1));

        // The panels progress together while an earlier one is awaited, as all of them live on
        // this thread's event loop.
        for (const DeviceRef& srPanel : vecPanels)
            QTRY_VERIFY(srPanel->IsSynchronised());
        for (int i = 1; i <= kPanels; ++i)
        {
            const DeviceRef& srPanel = vecPanels[static_cast<size_t>(i - 1)];
            const CloudFixture::CRecorder& recorder = *vecRecorders[static_cast<size_t>(i - 1)];
            // Whole sequences are compared, so a missing, repeated or misplaced step fails as
            // well.
            QCOMPARE(recorder.progress, CloudFixture::kFullLogin);
            QCOMPARE(recorder.dataTypes, CloudFixture::kFullPass);
            StoredElements stored;
            // The counts are checked in the database and then in the panel's own zone list. Panel
            // 3, for example, must have 2 areas, 60 zones and 3 outputs stored, and 60 zones in
            // its list.
            QVERIFY(StoredElements::Query(static_cast<int>(srPanel->GetID()), stored));
            QCOMPARE(stored.vecAreas.size(), size_t(kAreas));
            QCOMPARE(stored.vecZones.size(), size_t(ZonesOf(i)));
            QCOMPARE(stored.vecOutputs.size(), size_t(kOutputs));
            std::vector<CCorvaneDevice::ZoneRef> vecZones;
            srPanel->CopyZones(vecZones);
            QCOMPARE(vecZones.size(), size_t(ZonesOf(i)));
        }
        for (const DeviceRef& srPanel : vecPanels)
        {
            // Stops both delay timers so that neither fires during cleanup.
            srPanel->GetFirstPassDelay()->stop();
            srPanel->GetEventStreamDelay()->stop();
        }
    }

private:
    std::unique_ptr<CloudSim::CCloudServer> m_pCloud;
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(tst_PanelsAddedTogether)
#include "tst_panelsaddedtogether.moc"

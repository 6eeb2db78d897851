// bench_window: what nolvek-host's window costs at the limit of 256 panels.
//
// - window_open: the window opened over 256 stored full panels (32 areas, 512 zones and 64 outputs
//   each): the plug-in's page with its table model, and the window's tree of every panel and
//   element, read through the delegates with an observer on each, against a bare window of the same
//   widgets (the page's table rows, the tree's rows, the alarm list, the status bar) built from
//   plain vectors that hold the same values already. Target: within 3x.
// - window_ui_stall: the window shown (offscreen) while 256 panels of 8 areas, 64 zones and 8
//   outputs are added one per pass of the event loop (as the page adds them) and take their first
//   passes against the simulator on loopback, until the tree shows every panel online with every
//   zone's state, while another thread calls the host's alarm callback a thousand times a second:
//   the longest gap between two ticks of a 1 ms timer on the user-interface thread. Target: under
//   16 ms. Beside it, the same run with the page alone (the alarms going nowhere).
//
// After the table, one line per figure for scripts (the median opening, the worst run's stall):
//   RESULT window_open <ms> ms bare <ms> ms ratio <r>
//   RESULT window_ui_stall <ms> ms
//
// Usage: bench_window [runs]   (default 3 runs of the stall, 5 openings)
//        bench_window --smoke  (8 panels, one run: only shows that everything works)

#include "AlarmFeed.h"
#include "AlarmListModel.h"
#include "AlarmReceiver.h"
#include "AlarmRelay.h"
#include "BenchCloud.h"
#include "BenchDatabase.h"
#include "BenchLoop.h"
#include "BenchMedian.h"
#include "BenchPanels.h"
#include "DeviceTreeFeed.h"
#include "DeviceTreeModel.h"
#include "HostWindow.h"
#include "ServerThread.h"
#include "UiStallWatch.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/delegates/CorvaneDeviceManagerDelegate.h"
#include "logical/panel/CorvaneDevice.h"
#include "ui/CorvaneDeviceMgrFrame.h"

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>
#include <UiDataController/DeviceIcon.h>
#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>
#include <homectrl/HomeControl.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/RegionInfo.h>

#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;
using NolvekHost::CHostWindow;

namespace
{

constexpr int kAreas = 8;
constexpr int kZones = 64;
constexpr int kOutputs = 8;
constexpr double kFrameMs = 16;
constexpr int kWaitMs = 180000;
constexpr int kAlarmsPerSecond = 1000;

using DeviceRef = CCorvaneDeviceManager::DeviceRef;

using BenchPanels::Manager;
using BenchPanels::SettingsOf;

// What the bare window shows, held already.
struct SBareElement
{
    QString strName;
    QString strNo;
    QString strState;
};
struct SBarePanel
{
    QString strName;
    QString strPanelId;
    QString strState;
    std::array<std::vector<SBareElement>, 3> aGroups;
};

std::vector<SBarePanel> ReadBare(nolvek::IAbstractCorvaneDeviceManager& manager)
{
    std::vector<SBarePanel> vecPanels;
    std::vector<nolvek::DeviceInfo> vecInfos;
    manager.GetDeviceInfos(vecInfos);
    for (const nolvek::DeviceInfo& info : vecInfos)
    {
        SBarePanel panel;
        panel.strName = QString::fromStdString(info.device.strDeviceName);
        panel.strPanelId = QString::fromStdString(info.device.loginData.LoginAddress);
        panel.strState = QStringLiteral("Offline");
        const nolvek::ID id = static_cast<nolvek::ID>(info.device.iDeviceID);
        std::vector<nolvek::ElementInfo> vecElements;
        manager.GetAreaInfosOfDevice(vecElements, id);
        for (const nolvek::ElementInfo& area : vecElements)
            panel.aGroups[0].push_back({QString::fromStdString(area.strName), QString::number(area.iNo),
                                        QStringLiteral("Not reported")});
        std::vector<nolvek::RegionInfo> vecZones;
        manager.GetZoneInfosOfDevice(vecZones, id);
        for (const nolvek::RegionInfo& zone : vecZones)
            panel.aGroups[1].push_back({QString::fromStdString(zone.strName), QString::number(zone.iNo),
                                        QStringLiteral("Not reported")});
        manager.GetOutputInfosOfDevice(vecElements, id);
        for (const nolvek::ElementInfo& output : vecElements)
            panel.aGroups[2].push_back({QString::fromStdString(output.strName), QString::number(output.iNo),
                                        QStringLiteral("Not reported")});
        vecPanels.push_back(std::move(panel));
    }
    return vecPanels;
}

// The bare limit: the window's widgets with the same rows, filled as plainly as Qt allows.
std::unique_ptr<QMainWindow> BuildBare(const std::vector<SBarePanel>& vecPanels)
{
    auto pWindow = std::make_unique<QMainWindow>();
    const QIcon iconOffline = UiDataController::CDeviceIcon::DeviceIcon(
        QStringLiteral(":/Nolvek/Icon/Images/Public/Icon/NetworkOffline.png"));
    auto* pTableModel = new QStandardItemModel(0, 4, pWindow.get());
    for (const SBarePanel& panel : vecPanels)
        pTableModel->appendRow(
            {new QStandardItem(panel.strName), new QStandardItem(QStringLiteral("Corvane")),
             new QStandardItem(panel.strPanelId), new QStandardItem(iconOffline, QString())});
    auto* pTable = new QTableView(pWindow.get());
    pTable->setModel(pTableModel);
    pWindow->setCentralWidget(pTable);

    auto* pTreeModel = new QStandardItemModel(0, 3, pWindow.get());
    const QString astrGroups[] = {QStringLiteral("Areas (%1)"), QStringLiteral("Zones (%1)"),
                                  QStringLiteral("Outputs (%1)")};
    for (const SBarePanel& panel : vecPanels)
    {
        auto* pPanel = new QStandardItem(iconOffline, panel.strName);
        for (size_t iGroup = 0; iGroup < panel.aGroups.size(); ++iGroup)
        {
            const std::vector<SBareElement>& vecElements = panel.aGroups[iGroup];
            auto* pGroup = new QStandardItem(astrGroups[iGroup].arg(vecElements.size()));
            for (const SBareElement& element : vecElements)
                pGroup->appendRow({new QStandardItem(element.strName), new QStandardItem(element.strNo),
                                   new QStandardItem(element.strState)});
            pPanel->appendRow({pGroup, new QStandardItem(), new QStandardItem()});
        }
        pTreeModel->appendRow(
            {pPanel, new QStandardItem(panel.strPanelId), new QStandardItem(panel.strState)});
    }
    auto* pTree = new QTreeView(pWindow.get());
    pTree->setUniformRowHeights(true);
    pTree->setModel(pTreeModel);
    auto* pTreeDock = new QDockWidget(QStringLiteral("Devices"), pWindow.get());
    pTreeDock->setWidget(pTree);
    pWindow->addDockWidget(Qt::BottomDockWidgetArea, pTreeDock);
    auto* pAlarms = new QTableView(pWindow.get());
    pAlarms->setModel(new QStandardItemModel(0, 4, pWindow.get()));
    auto* pAlarmDock = new QDockWidget(QStringLiteral("Alarms"), pWindow.get());
    pAlarmDock->setWidget(pAlarms);
    pWindow->addDockWidget(Qt::BottomDockWidgetArea, pAlarmDock);
    pWindow->statusBar()->addWidget(new QLabel(pWindow.get()), 1);
    pWindow->statusBar()->addPermanentWidget(
        new QLabel(QStringLiteral("Panels online: 0 / 256"), pWindow.get()));
    pWindow->statusBar()->addPermanentWidget(
        new QLabel(QStringLiteral("Event streams open: 0"), pWindow.get()));
    return pWindow;
}

struct SOpen
{
    double dMs = 0;
    double dBareMs = 0;
};

SOpen MeasureOpen(nolvek::IAbstractCorvaneDeviceManager& manager, int iPanels, int iRepeats)
{
    const std::vector<SBarePanel> vecBare = ReadBare(manager);
    if (vecBare.size() != static_cast<size_t>(iPanels))
    {
        std::fprintf(stderr, "%zu stored panels loaded, not %d\n", vecBare.size(), iPanels);
        std::exit(1);
    }
    std::vector<double> vecOpen, vecBareOpen;
    for (int iRepeat = 0; iRepeat < iRepeats; ++iRepeat)
    {
        std::unique_ptr<CHostWindow> pWindow;
        std::unique_ptr<QMainWindow> pBare;
        const auto fnOpen = [&]
        {
            vecOpen.push_back(Milliseconds(
                [&]
                {
                    auto* pPage = new CCorvaneDeviceMgrFrame(nullptr);
                    pWindow = std::make_unique<CHostWindow>(&manager, pPage, nullptr);
                }));
        };
        const auto fnBare = [&] { vecBareOpen.push_back(Milliseconds([&] { pBare = BuildBare(vecBare); })); };
        // They take turns at going first: the first finds the memory the last repeat gave back.
        if (iRepeat % 2 == 0)
        {
            fnOpen();
            fnBare();
        }
        else
        {
            fnBare();
            fnOpen();
        }
        const NolvekHost::CDeviceTreeModel& model = pWindow->TreeModel();
        const QModelIndex first = model.index(0, 0);
        if (model.rowCount() != iPanels || model.rowCount(model.index(1, 0, first)) != kZonesPerPanel)
        {
            std::fprintf(stderr, "the window's tree shows %d panels, the first with %d zones\n",
                         model.rowCount(), model.rowCount(model.index(1, 0, first)));
            std::exit(1);
        }
        // Not measured: the window's end removes every observer.
        pWindow.reset();
        pBare.reset();
        Settle();
    }
    return SOpen{Median(vecOpen), Median(vecBareOpen)};
}

// Calls the host's alarm callback from a thread of its own, kAlarmsPerSecond times a second, as
// the plug-in would with a panel's alarms; the texts name the panels and zones of the run.
class CAlarmStorm
{
public:
    explicit CAlarmStorm(int iPanels) : m_iPanels(iPanels) {}
    ~CAlarmStorm() { Stop(); }

    void Start()
    {
        m_bStop = false;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Sent() const { return m_iSent.load(); }

private:
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(1000000 / kAlarmsPerSecond);
        auto next = Clock::now();
        std::array<char, 372> alarmer{};
        while (!m_bStop)
        {
            next += period;
            std::this_thread::sleep_until(next);
            dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
            void* pUser = nullptr;
            dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
            const int iSent = m_iSent.load();
            const int iPanel = iSent % m_iPanels + 1;
            const int iZone = (iPanel - 1) * kZones + iSent % kZones + 1;
            QByteArray text = QByteArray::number(iPanel) + "_1_" + QByteArray::number(iZone) +
                              "#Alarm_Burglary_" + QByteArray::number(QDateTime::currentSecsSinceEpoch());
            if (pfnCallBack && pUser)
                pfnCallBack(100, alarmer.data(), text.data(), static_cast<unsigned long>(text.size()), pUser);
            m_iSent.store(iSent + 1);
        }
    }

    const int m_iPanels;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_iSent{0};
};

// Every panel has taken its first pass and opened its stream; with a window, its tree shows each
// online with every zone's state.
bool AllShown(const std::vector<DeviceRef>& vecPanels, int iPanels, const CHostWindow* pWindow)
{
    if (vecPanels.size() != static_cast<size_t>(iPanels))
        return false;
    for (const DeviceRef& srPanel : vecPanels)
        if (!srPanel->IsSynchronised() || !srPanel->IsEventStreamOpen())
            return false;
    if (!pWindow)
        return true;
    const NolvekHost::CDeviceTreeModel& model = pWindow->TreeModel();
    if (model.GetPanelCount() != iPanels || model.GetOnlineCount() != iPanels)
        return false;
    for (int iRow = 0; iRow < iPanels; ++iRow)
    {
        const QModelIndex zones = model.index(1, 0, model.index(iRow, 0));
        if (model.rowCount(zones) != kZones)
            return false;
        const QModelIndex last = model.index(kZones - 1, NolvekHost::CDeviceTreeModel::kColumnState, zones);
        if (last.data(NolvekHost::CDeviceTreeModel::kRoleState).toInt() ==
            static_cast<int>(NolvekHost::EElementState::kNotReported))
            return false;
    }
    return true;
}

struct SStall
{
    double dLongestMs = 0;
    double dAtMs = 0;
    int iGaps = 0;
    int iAlarmsSent = 0;
    int iAlarmsListed = 0;
};

// The panels added one per pass of the event loop until all are shown online, the alarms
// arriving all along; the window (or the page alone) shown throughout. Exits the program when
// that fails.
SStall AddPanelsAndWatch(nolvek::IAbstractCorvaneDeviceManager& manager, int iPanels, bool bWithWindow)
{
    NolvekHost::CAlarmRelay relay;
    NolvekHost::CAlarmReceiver receiver([&relay](const QByteArray& text) { relay.Forward(text); });
    std::unique_ptr<CHostWindow> pWindow;
    std::unique_ptr<CCorvaneDeviceMgrFrame> pPage;
    if (bWithWindow)
    {
        pWindow = std::make_unique<CHostWindow>(&manager, new CCorvaneDeviceMgrFrame(nullptr), nullptr);
        CHostWindow* pShown = pWindow.get();
        relay.Attach([pShown](const QByteArray& text) { pShown->PostAlarm(text); });
        pWindow->show();
    }
    else
    {
        pPage = std::make_unique<CCorvaneDeviceMgrFrame>(nullptr);
        pPage->resize(1092, 580);
        pPage->show();
    }
    BenchPanels::CPanelAdder adder(iPanels);
    std::vector<DeviceRef>& vecPanels = adder.Panels();
    CAlarmStorm storm(iPanels);
    CUiStallWatch watch;
    watch.Start();
    storm.Start();
    adder.Start();
    const bool bDone =
        WaitFor([&] { return adder.Failed() || AllShown(vecPanels, iPanels, pWindow.get()); }, kWaitMs);
    watch.Stop();
    storm.Stop();
    if (adder.Failed() || !bDone)
    {
        std::fprintf(stderr, "the panels did not all come online%s (%zu added)\n",
                     bWithWindow ? " in the window's tree" : "", vecPanels.size());
        std::exit(1);
    }
    SStall stall{watch.LongestMs(), watch.LongestAtMs(), watch.GapsOver(kFrameMs), storm.Sent(), 0};
    if (pWindow)
    {
        pWindow->AlarmFeed().Flush();
        stall.iAlarmsListed = pWindow->AlarmModel().rowCount();
        if (stall.iAlarmsListed == 0)
        {
            std::fprintf(stderr, "no alarm reached the window's list\n");
            std::exit(1);
        }
    }
    relay.Detach();
    pWindow.reset();
    pPage.reset();
    for (const DeviceRef& srPanel : vecPanels)
    {
        srPanel->Disconnect();
        Manager().DeleteDevice(srPanel->GetID());
    }
    vecPanels.clear();
    Settle();
    return stall;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.cloudsim=false"));
    const bool bSmoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int iRuns = bSmoke ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    const int iPanels = bSmoke ? 8 : kPanels;
    qRegisterMetaType<HomeControl::Progress>();
    qRegisterMetaType<HomeControl::events>();
    nolvek::RegisterMetaTypes();

    CBenchHome home;
    CCorvaneDeviceManagerDelegate manager;

    // The window over stored full panels that never connect.
    {
        CRawDatabase raw(home.DatabasePath());
        FillDatabase(raw, iPanels);
    }
    if (!Manager().Load())
        return 1;
    const SOpen open = MeasureOpen(manager, iPanels, bSmoke ? 1 : 5);
    Manager().Unload();
    Settle();
    {
        CRawDatabase raw(home.DatabasePath());
        for (const char* szTable :
             {"CorvaneDevice", "SubSystem", "Zone", "ZoneEvent", "ZoneEventTriggerCamera", "AlarmOutput",
              "DeviceEvent", "DeviceEventTriggerCamera", "DeviceGuard"})
            raw.Exec((std::string("DELETE FROM ") + szTable).c_str());
    }
    if (!Manager().Load())
        return 1;

    CServerThread serverThread;
    CloudSim::CScenarioBuilder builder;
    for (int i = 1; i <= iPanels; ++i)
        BenchPanels::AddToScenario(builder, i, kAreas, kZones, kOutputs);
    StartCloud(serverThread, builder.ToJson());
    std::vector<SStall> vecStalls, vecBareStalls;
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        vecBareStalls.push_back(AddPanelsAndWatch(manager, iPanels, false));
        vecStalls.push_back(AddPanelsAndWatch(manager, iPanels, true));
    }

    std::printf("\n%d panels:\n", iPanels);
    PrintRatio("window opened over full panels", open.dMs, open.dBareMs, 3);
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        const SStall& stall = vecStalls[static_cast<size_t>(iRun)];
        const SStall& bare = vecBareStalls[static_cast<size_t>(iRun)];
        std::printf("  run %d: longest stall with the window %.2f ms (from %.0f ms; %d gaps over %.0f ms; %d "
                    "alarms sent, %d listed), the page alone %.2f ms (%d gaps) (target under %.0f ms: %s)\n",
                    iRun + 1, stall.dLongestMs, stall.dAtMs, stall.iGaps, kFrameMs, stall.iAlarmsSent,
                    stall.iAlarmsListed, bare.dLongestMs, bare.iGaps, kFrameMs,
                    stall.dLongestMs < kFrameMs ? "met" : "MISSED");
    }
    double dStall = 0;
    for (const SStall& stall : vecStalls)
        dStall = std::max(dStall, stall.dLongestMs);
    std::printf("\n");
    PrintResult("window_open", open.dMs, open.dBareMs);
    std::printf("RESULT window_ui_stall %.2f ms\n", dStall);

    Manager().Unload();
    Settle();
    return 0;
}

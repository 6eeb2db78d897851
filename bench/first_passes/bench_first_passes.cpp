// bench_first_passes: how long the user-interface thread is kept from its event loop while 256 new
// panels are added and take their first data passes against the simulator.
//
// - first_passes_ui_stall: 256 panels of 8 areas, 64 to 512 zones (64 more for each next panel,
//   from 64 again after 512) and 8 outputs, added as the management page adds a panel
//   (CCorvaneDeviceManager::CreateDevice, then Connect(true)), one panel per pass of the event
//   loop, against the simulator on loopback (on a thread of its own), from the first addition
//   until every panel has taken in its first pass (every element created and stored) and opened
//   its event stream: the longest gap between two ticks of a 1 ms timer on the user-interface
//   thread. Target: under 16 ms (one frame). Printed with it: the number of gaps over 16 ms, and,
//   measured in the same run as a baseline, the warm start of the same panels (unloaded, loaded
//   again, and brought back by one reconnection cycle: stored elements, nothing created).
//
// After the table, one line per figure for scripts (the worst run):
//   RESULT first_passes_ui_stall <ms> ms
//   RESULT first_passes_ui_gaps_over_16ms <n> gaps
//
// Usage: bench_first_passes [runs]   (default 3; every run is shown, the RESULT lines take the worst)
//        bench_first_passes --smoke  (8 panels, one run: only shows that everything works)

#include "BenchCloud.h"
#include "BenchDatabase.h"
#include "BenchLoop.h"
#include "BenchPanels.h"
#include "GlobalTimer.h"
#include "ServerThread.h"
#include "UiStallWatch.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/panel/CorvaneDevice.h"

#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>
#include <homectrl/HomeControl.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;

using BenchPanels::SettingsOf;

namespace
{

constexpr int kAreas = 8;
constexpr int kOutputs = 8;
constexpr double kFrameMs = 16;
constexpr int kWaitMs = 180000;

using DeviceRef = CCorvaneDeviceManager::DeviceRef;

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

int ZonesOf(int iPanel)
{
    return 64 * (1 + (iPanel - 1) % 8);
}

struct Stall
{
    double dLongestMs = 0;
    double dAtMs = 0;
    int iGapsOverFrame = 0;
    double dTotalMs = 0;
};

// Every panel has taken in its first pass, holds its elements and has its event stream open.
bool AllConnected(const std::vector<DeviceRef>& vecPanels, size_t nPanels)
{
    if (vecPanels.size() != nPanels)
        return false;
    for (size_t i = 0; i < vecPanels.size(); ++i)
    {
        const DeviceRef& srPanel = vecPanels[i];
        if (!srPanel->IsSynchronised() || !srPanel->IsEventStreamOpen())
            return false;
    }
    return true;
}

bool ElementsComplete(const std::vector<DeviceRef>& vecPanels)
{
    for (size_t i = 0; i < vecPanels.size(); ++i)
    {
        std::vector<CCorvaneDevice::AreaRef> vecAreas;
        std::vector<CCorvaneDevice::ZoneRef> vecZones;
        std::vector<CCorvaneDevice::OutputRef> vecOutputs;
        vecPanels[i]->CopyAreas(vecAreas);
        vecPanels[i]->CopyZones(vecZones);
        vecPanels[i]->CopyOutputs(vecOutputs);
        if (vecAreas.size() != size_t(kAreas) ||
            vecZones.size() != size_t(ZonesOf(static_cast<int>(i) + 1)) ||
            vecOutputs.size() != size_t(kOutputs))
        {
            std::fprintf(stderr, "panel %zu holds %zu areas, %zu zones, %zu outputs\n", i + 1,
                         vecAreas.size(), vecZones.size(), vecOutputs.size());
            return false;
        }
    }
    return true;
}

Stall Measured(const CUiStallWatch& watch, double dTotalMs)
{
    return Stall{watch.LongestMs(), watch.LongestAtMs(), watch.GapsOver(kFrameMs), dTotalMs};
}

// The new panels, added one per pass of the event loop, until every one is connected. Exits the
// program when that fails.
Stall AddPanels(int iPanels, std::vector<DeviceRef>& vecPanels)
{
    vecPanels.clear();
    bool bFailed = false;
    QTimer adder;
    adder.setInterval(0);
    QObject::connect(
        &adder, &QTimer::timeout,
        [&]
        {
            const int iPanel = static_cast<int>(vecPanels.size()) + 1;
            DeviceRef srPanel;
            if (!Manager().CreateDevice(srPanel, "Panel " + std::to_string(iPanel), SettingsOf(iPanel)) ||
                !srPanel->Connect(true))
            {
                bFailed = true;
                adder.stop();
                return;
            }
            vecPanels.push_back(srPanel);
            if (vecPanels.size() == static_cast<size_t>(iPanels))
                adder.stop();
        });
    CUiStallWatch watch;
    watch.Start();
    QElapsedTimer clock;
    clock.start();
    adder.start();
    const bool bDone = WaitFor([&] { return bFailed || AllConnected(vecPanels, iPanels); }, kWaitMs);
    const double dTotalMs = static_cast<double>(clock.elapsed());
    watch.Stop();
    if (bFailed || !bDone)
    {
        std::fprintf(stderr, "the new panels did not all connect (%zu added%s)\n", vecPanels.size(),
                     bFailed ? ", an addition failed" : "");
        std::exit(1);
    }
    if (!ElementsComplete(vecPanels))
        std::exit(2);
    return Measured(watch, dTotalMs);
}

// The same panels stored: unloaded, loaded again (not watched: that is the host's start), and
// brought back by the reconnection cycle that the page starts.
Stall WarmStart(int iPanels, std::vector<DeviceRef>& vecPanels)
{
    vecPanels.clear();
    Manager().Unload();
    Settle();
    if (!Manager().Load())
    {
        std::fprintf(stderr, "Load failed\n");
        std::exit(1);
    }
    Manager().GetDevices(vecPanels);
    CUiStallWatch watch;
    watch.Start();
    QElapsedTimer clock;
    clock.start();
    CGlobalTimer cycle;
    cycle.Start();
    const bool bDone = WaitFor([&] { return AllConnected(vecPanels, iPanels); }, kWaitMs);
    const double dTotalMs = static_cast<double>(clock.elapsed());
    watch.Stop();
    if (!bDone)
    {
        std::fprintf(stderr, "the stored panels did not all reconnect\n");
        std::exit(1);
    }
    if (!ElementsComplete(vecPanels))
        std::exit(2);
    return Measured(watch, dTotalMs);
}

// Every panel goes, with its rows, so that the next run adds new ones again.
void DeleteAll(std::vector<DeviceRef>& vecPanels)
{
    for (const DeviceRef& srPanel : vecPanels)
    {
        srPanel->Disconnect();
        Manager().DeleteDevice(srPanel->GetID());
    }
    vecPanels.clear();
    Settle();
}

void PrintStall(const char* szWhat, const Stall& stall)
{
    std::printf("  %-40s %8.2f ms  %4d gaps over %.0f ms  (longest from %.0f ms; %.0f ms in all)   "
                "target %.0f ms: %s\n",
                szWhat, stall.dLongestMs, stall.iGapsOverFrame, kFrameMs, stall.dAtMs, stall.dTotalMs,
                kFrameMs, stall.dLongestMs < kFrameMs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.cloudsim=false"));
    const bool bSmoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int iRuns = bSmoke ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    const int iPanels = bSmoke ? 8 : kPanels;
    qRegisterMetaType<HomeControl::Progress>();
    qRegisterMetaType<HomeControl::events>();

    CBenchHome home;
    if (!Manager().Load())
        return 1;
    CServerThread serverThread;
    CloudSim::CScenarioBuilder builder;
    int iZones = 0;
    for (int i = 1; i <= iPanels; ++i)
    {
        BenchPanels::AddToScenario(builder, i, kAreas, ZonesOf(i), kOutputs);
        iZones += ZonesOf(i);
    }
    StartCloud(serverThread, builder.ToJson());

    std::vector<Stall> vecNew, vecWarm;
    std::vector<DeviceRef> vecPanels;
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        vecNew.push_back(AddPanels(iPanels, vecPanels));
        vecWarm.push_back(WarmStart(iPanels, vecPanels));
        DeleteAll(vecPanels);
    }

    std::printf("\n%d panels of %d areas, %d zones in all (64 to 512 each), %d outputs:\n", iPanels, kAreas,
                iZones, kOutputs);
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        std::printf(" run %d\n", iRun + 1);
        PrintStall("new panels: added, first passes, streams", vecNew[iRun]);
        PrintStall("baseline: warm start, one cycle", vecWarm[iRun]);
    }
    const auto worst =
        *std::max_element(vecNew.begin(), vecNew.end(),
                          [](const Stall& a, const Stall& b) { return a.dLongestMs < b.dLongestMs; });
    int iMostGaps = 0;
    for (const Stall& stall : vecNew)
        iMostGaps = std::max(iMostGaps, stall.iGapsOverFrame);
    std::printf("\n");
    std::printf("RESULT first_passes_ui_stall %.2f ms\n", worst.dLongestMs);
    std::printf("RESULT first_passes_ui_gaps_over_16ms %d gaps\n", iMostGaps);

    Manager().Unload();
    Settle();
    return 0;
}

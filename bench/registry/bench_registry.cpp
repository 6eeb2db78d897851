// bench_registry: what the device registry and the reconnection cycle cost at the limit of 256
// full panels, each figure printed beside the bare limit measured in the same run.
//
// - registry_load: Load of 256 stored panels (32 areas, 512 zones with linkage, 64 outputs each),
//   building every panel with its elements, against one bare "SELECT *" scan per table. Target:
//   within 3x.
// - registry_load_full: the same measurement under the name and target of the element-loading
//   work (every area, zone, output and linkage row is part of the fill): within 4x. It is the
//   registry_load figure printed a second time, not a second run.
// - registry_load_memory: the peak of the extra heap while Load runs against the extra heap still
//   held once it returned (the panels and their elements), ratio peak / held, target within 1.5x
//   (the rows read are not kept beside the elements built from them). Counted by this program's
//   own operator new, so SQLite's page cache and Qt's own buffers (which do not allocate through
//   it) are not part of it; counting is on for that one Load only.
// - registry_find_zone: FindZone of every zone of the 256 loaded panels (131,072 lookups, in a
//   shuffled order, as alarms name zones), against a lookup of each in a plain hash map of the same
//   counted references with the reference copied out. No target of its own (the delegates' figure
//   carries one): it shows that a lookup is one hash lookup under a shared lock, whatever the
//   number of panels (a walk over the panels' lists measured about 300x here).
// - registry_create: CreateDevice of one panel into a registry of 255 (leftover clean-up, the
//   row, the default linkage and the guard row in one transaction, and the panel object), against
//   raw inserts of the same rows in one transaction. Target: within 3x.
// - cycle_ui_stall: one reconnection cycle over 256 synchronised panels whose event streams are
//   closed, against the simulator on loopback (on a thread of its own): the longest time the
//   user-interface thread is blocked from the cycle until every stream is open again, seen by a
//   1 ms heartbeat timer on that thread. Target: no stall above 16 ms (pauses done as sleeps would
//   block for 256 x 500 ms = 128 s).
//
// After the table, one line per figure for scripts:
//   RESULT registry_load <ms> ms bare <ms> ms ratio <r>
//   RESULT registry_load_full <ms> ms bare <ms> ms ratio <r>
//   RESULT registry_load_memory <peak MB> MB bare <held MB> MB ratio <peak / held>
//   RESULT registry_find_zone <ms> ms bare <ms> ms ratio <r>
//   RESULT registry_create <ms> ms bare <ms> ms ratio <r>
//   RESULT cycle_ui_stall <ms> ms
//
// Usage: bench_registry [repetitions]   (default 3; the best run of each figure is printed)
//        bench_registry --smoke         (8 panels, one run: only shows that everything works)

#include "BenchCloud.h"
#include "BenchDatabase.h"
#include "BenchLoop.h"
#include "BenchPanels.h"
#include "GlobalTimer.h"
#include "HeapCounter.h"
#include "ServerThread.h"
#include "UiStallWatch.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/panel/CorvaneDevice.h"
#include "logical/panel/StoredElements.h"

#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>
#include <homectrl/HomeControl.h>

#include <TestCertificates.h>

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;

using BenchPanels::SettingsOf;

namespace
{

constexpr double kMB = 1024.0 * 1024.0;

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

uint64_t BareScan(CRawDatabase& raw)
{
    size_t nRows = 0;
    uint64_t iSum = 0;
    for (const char* szTable : {"CorvaneDevice", "DeviceEvent", "DeviceEventTriggerCamera", "DeviceGuard",
                                "SubSystem", "Zone", "ZoneEvent", "ZoneEventTriggerCamera", "AlarmOutput"})
        iSum += raw.Scan(szTable, nRows);
    return iSum + nRows;
}

// The rows CreateDevice writes, with the raw API in one transaction, then removed again.
double BareCreate(CRawDatabase& raw, int iID, int iEventID)
{
    const DeviceLoginSettings settings = SettingsOf(iID);
    const std::string strUser = Encoded(settings.UserName), strCode = Encoded(settings.UserPwd),
                      strPassword = Encoded(settings.LoginServerID);
    const double dMs = Milliseconds(
        [&]
        {
            raw.Exec("BEGIN IMMEDIATE");
            sqlite3_stmt* pPanel =
                raw.Prepare("INSERT INTO CorvaneDevice (ID, LoginMode, LoginPort, Name, LoginAddress, "
                            "UserName, UserPwd, LoginServerID, SN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            raw.Run(pPanel, {"New", settings.LoginAddress, strUser, strCode, strPassword, ""}, {iID, 0, 0});
            sqlite3_finalize(pPanel);
            sqlite3_stmt* pEvent =
                raw.Prepare("INSERT INTO DeviceEvent (ID, DeviceID, EventType, TriggerAlarmSound, "
                            "TriggerSendEmail, AlarmSoundID, TriggerEMap, TriggerVideo, TriggerTVWall) "
                            "VALUES (?, ?, ?, 1, 1, 6, 0, 1, 0)");
            raw.Run(pEvent, {}, {iEventID, iID, kDeviceEventType});
            sqlite3_finalize(pEvent);
            sqlite3_stmt* pGuard = raw.Prepare("INSERT INTO DeviceGuard (DeviceID, AutoGuard) VALUES (?, 0)");
            raw.Run(pGuard, {}, {iID});
            sqlite3_finalize(pGuard);
            raw.Exec("COMMIT");
        });
    const std::string strID = std::to_string(iID);
    raw.Exec(("DELETE FROM CorvaneDevice WHERE ID = " + strID).c_str());
    raw.Exec(("DELETE FROM DeviceEvent WHERE DeviceID = " + strID).c_str());
    raw.Exec(("DELETE FROM DeviceGuard WHERE DeviceID = " + strID).c_str());
    return dMs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.cloudsim=false"));
    const bool bSmoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int iRepetitions = bSmoke ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    const int iPanels = bSmoke ? 8 : kPanels;
    qRegisterMetaType<HomeControl::Progress>();
    qRegisterMetaType<HomeControl::events>();

    CBenchHome home;
    CRawDatabase raw(home.DatabasePath());
    std::printf("filling %d panels (%d areas, %d zones with linkage, %d outputs each)...\n", iPanels,
                kAreasPerPanel, kZonesPerPanel, kOutputsPerPanel);
    FillDatabase(raw, iPanels);

    // registry_load. The first run warms the file and statement caches.
    double dLoadMs = 1e300, dScanMs = 1e300;
    for (int i = 0; i <= iRepetitions; ++i)
    {
        const double dScan = Milliseconds([&] { g_iSink = BareScan(raw); });
        bool bLoaded = false;
        const double dLoad = Milliseconds([&] { bLoaded = Manager().Load(); });
        if (!bLoaded || Manager().Count() != static_cast<size_t>(iPanels))
        {
            std::fprintf(stderr, "Load failed (%zu panels)\n", Manager().Count());
            return 1;
        }
        if (i < iRepetitions)
        {
            Manager().Unload();
            Settle();
        }
        if (i == 0)
            continue;
        dLoadMs = std::min(dLoadMs, dLoad);
        dScanMs = std::min(dScanMs, dScan);
    }

    // registry_load_memory: one more Load from nothing loaded, the peak watched.
    Manager().Unload();
    Settle();
    size_t nPeakBytes = 0, nHeldBytes = 0;
    bool bMemoryLoaded = false;
    HeapOf([&] { bMemoryLoaded = Manager().Load(); }, &nPeakBytes, &nHeldBytes);
    if (!bMemoryLoaded || Manager().Count() != static_cast<size_t>(iPanels))
    {
        std::fprintf(stderr, "Load failed (%zu panels)\n", Manager().Count());
        return 1;
    }
    const double dPeakMB = static_cast<double>(nPeakBytes) / kMB;
    const double dHeldMB = static_cast<double>(nHeldBytes) / kMB;
    const double dMemoryRatio = nHeldBytes ? dPeakMB / dHeldMB : 0.0;
    // For scale: the element rows alone, as Load reads them before it builds the panels.
    size_t nRowsPeak = 0, nRowsBytes = 0;
    {
        std::map<int, StoredElements> mapRows;
        HeapOf([&] { StoredElements::QueryAll(mapRows); }, &nRowsPeak, &nRowsBytes);
    }

    // registry_find_zone: every zone of every loaded panel, looked up by ID in a shuffled order.
    double dFindMs = 1e300, dBareFindMs = 1e300;
    {
        std::vector<CCorvaneDeviceManager::DeviceRef> vecLoaded;
        Manager().GetDevices(vecLoaded);
        std::unordered_map<nolvek::ID, CCorvaneDevice::ZoneRef> mapBare;
        std::vector<nolvek::ID> vecIDs;
        for (const auto& srPanel : vecLoaded)
        {
            std::vector<CCorvaneDevice::ZoneRef> vecZones;
            srPanel->CopyZones(vecZones);
            for (const auto& srZone : vecZones)
            {
                mapBare.emplace(srZone->GetID(), srZone);
                vecIDs.push_back(srZone->GetID());
            }
        }
        std::shuffle(vecIDs.begin(), vecIDs.end(), std::mt19937(42));
        for (int i = 0; i <= iRepetitions; ++i)
        {
            uint64_t iFound = 0;
            const double dFind = Milliseconds(
                [&]
                {
                    for (nolvek::ID id : vecIDs)
                    {
                        CCorvaneDevice::ZoneRef srZone;
                        Manager().FindZone(srZone, id);
                        iFound += srZone ? 1 : 0;
                    }
                });
            const double dBare = Milliseconds(
                [&]
                {
                    for (nolvek::ID id : vecIDs)
                    {
                        const auto it = mapBare.find(id);
                        const CCorvaneDevice::ZoneRef srZone = it == mapBare.end() ? nullptr : it->second;
                        iFound += srZone ? 1 : 0;
                    }
                });
            if (iFound != 2 * vecIDs.size())
            {
                std::fprintf(stderr, "FindZone missed a zone\n");
                return 1;
            }
            g_iSink = iFound;
            if (i == 0)
                continue;
            dFindMs = std::min(dFindMs, dFind);
            dBareFindMs = std::min(dBareFindMs, dBare);
        }
    }

    // registry_create: the highest panel goes, and is created again, into the other 255.
    double dCreateMs = 1e300, dBareCreateMs = 1e300;
    if (!Manager().DeleteDevice(static_cast<nolvek::ID>(iPanels)))
        return 1;
    Settle();
    for (int i = 0; i <= iRepetitions; ++i)
    {
        CCorvaneDeviceManager::DeviceRef srPanel;
        bool bCreated = false;
        const double dCreate =
            Milliseconds([&] { bCreated = Manager().CreateDevice(srPanel, "New", SettingsOf(iPanels)); });
        if (!bCreated || srPanel->GetID() != static_cast<nolvek::ID>(iPanels))
        {
            std::fprintf(stderr, "CreateDevice failed\n");
            return 1;
        }
        srPanel = nullptr;
        Manager().DeleteDevice(static_cast<nolvek::ID>(iPanels));
        Settle();
        // An ID of its own: the bare rows are removed again before the next round.
        const double dBare = BareCreate(raw, iPanels, 100000 + i);
        if (i == 0)
            continue;
        dCreateMs = std::min(dCreateMs, dCreate);
        dBareCreateMs = std::min(dBareCreateMs, dBare);
    }
    // Back to all panels for the cycle.
    {
        CCorvaneDeviceManager::DeviceRef srPanel;
        if (!Manager().CreateDevice(srPanel, "New", SettingsOf(iPanels)))
            return 1;
    }

    // cycle_ui_stall: the simulator knows every panel; each logs in once (so that its event
    // stream has a session) and takes in its first pass, and then has its panel-data connection
    // closed and no stream open. Then one cycle switches all of them to their streams.
    CServerThread serverThread;
    CloudSim::CScenarioBuilder builder;
    for (int i = 1; i <= iPanels; ++i)
        BenchPanels::AddToScenario(builder, i, 1, 1, 1);
    StartCloud(serverThread, builder.ToJson());

    std::vector<CCorvaneDeviceManager::DeviceRef> vecPanels;
    Manager().GetDevices(vecPanels);
    for (const auto& srPanel : vecPanels)
        srPanel->Connect(false);
    if (!WaitFor(
            [&]
            {
                return std::all_of(vecPanels.begin(), vecPanels.end(),
                                   [](const auto& sr) { return sr->IsSynchronised(); });
            }))
    {
        std::fprintf(stderr, "not every panel reached the cloud\n");
        return 1;
    }
    // Each panel's own switch to its stream may have begun: stop it, close what it opened, and
    // have the stream end as the cloud would end it (count -1 clears the panel's flag).
    for (const auto& srPanel : vecPanels)
    {
        srPanel->GetFirstPassDelay()->stop();
        srPanel->GetEventStreamDelay()->stop();
        srPanel->GetCloudClient()->closeCloud();
        srPanel->GetCloudClient()->closeEvents();
        QByteArray ended(R"({"count":-1})");
        srPanel->OnHomeControlEventsData(ended);
    }
    QCoreApplication::processEvents();
    if (std::any_of(vecPanels.begin(), vecPanels.end(),
                    [](const auto& sr) { return sr->IsEventStreamOpen(); }))
    {
        std::fprintf(stderr, "a stream stayed open before the cycle\n");
        return 1;
    }

    CGlobalTimer cycle;
    CUiStallWatch watch;
    watch.Start();
    cycle.Start();
    const bool bAllOpen = WaitFor(
        [&]
        {
            return std::all_of(vecPanels.begin(), vecPanels.end(),
                               [](const auto& sr) { return sr->IsEventStreamOpen(); });
        });
    watch.Stop();
    const double dStallMs = watch.LongestMs();
    const double dStallAtMs = watch.LongestAtMs();
    if (!bAllOpen)
    {
        std::fprintf(stderr, "not every event stream opened after the cycle\n");
        return 1;
    }

    std::printf("\n%d panels (best of %d):\n", iPanels, iRepetitions);
    std::printf("  %-44s %9.2f ms\n", "bare limit: one raw SELECT * scan per table", dScanMs);
    PrintRatio("Load, every panel with its elements", dLoadMs, dScanMs, 3);
    PrintRatio("  the same, as the full-load figure", dLoadMs, dScanMs, 4);
    std::printf("  %-44s %9.2f MB\n", "the element rows alone, as Load reads them", nRowsBytes / kMB);
    std::printf("  %-44s %9.2f MB\n", "heap still held after Load", dHeldMB);
    std::printf("  %-44s %9.2f MB   %6.2fx the held heap        target 1.5x: %s\n",
                "peak extra heap during Load", dPeakMB, dMemoryRatio, dMemoryRatio <= 1.5 ? "met" : "MISSED");
    std::printf("  %-44s %9.2f ms\n", "bare limit: every zone in a plain hash map", dBareFindMs);
    PrintRatio("FindZone of every zone", dFindMs, dBareFindMs, 0);
    std::printf("  %-44s %9.2f ms\n", "bare limit: raw inserts of a new panel's rows", dBareCreateMs);
    PrintRatio("CreateDevice into a registry of 255", dCreateMs, dBareCreateMs, 3);
    std::printf("  %-44s %9.2f ms   target 16 ms: %s (from %.0f ms after the cycle began)\n",
                "longest UI stall during one cycle", dStallMs, dStallMs <= 16 ? "met" : "MISSED", dStallAtMs);
    std::printf("\n");
    PrintResult("registry_load", dLoadMs, dScanMs);
    PrintResult("registry_load_full", dLoadMs, dScanMs);
    std::printf("RESULT registry_load_memory %.2f MB bare %.2f MB ratio %.2f\n", dPeakMB, dHeldMB,
                dMemoryRatio);
    PrintResult("registry_find_zone", dFindMs, dBareFindMs);
    PrintResult("registry_create", dCreateMs, dBareCreateMs);
    std::printf("RESULT cycle_ui_stall %.2f ms\n", dStallMs);

    vecPanels.clear();
    Manager().Unload();
    Settle();
    return 0;
}

// bench_delegates: what the host pays for reading and commanding the panels through the delegates,
// at the limit of 256 stored panels of 32 areas, 512 zones and 64 outputs, each figure printed
// beside the bare limit measured in the same run.
//
// - delegate_lists: GetDeviceInfos, then every panel's area, zone and output record lists, against
//   copying the very same records out of plain vectors that hold them already. Target: within 2x.
// - delegate_zone_by_id: GetZoneInfoByID for every zone, against a hash lookup of the zone's record
//   plus the same copy. Target: within 3x.
// - delegate_carried_call: one command carried from a host thread to the user-interface thread and
//   back while that thread is idle in its event loop (a zone renamed to its own name: the call runs
//   and writes nothing), the median of many. Target: under 200 us.
//
// After the table, one line per figure for scripts:
//   RESULT delegate_lists <ms> ms bare <ms> ms ratio <r>
//   RESULT delegate_zone_by_id <ms> ms bare <ms> ms ratio <r>
//   RESULT delegate_carried_call <median> us
//
// Usage: bench_delegates [repetitions]   (default 5; the best run of each figure is printed)
//        bench_delegates --smoke         (8 panels, one run: only shows that everything works)

#include "BenchDatabase.h"
#include "BenchLoop.h"
#include "CarriedCalls.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/delegates/CorvaneDeviceManagerDelegate.h"

#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/RegionInfo.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;

namespace
{

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

// The records of one panel as plain vectors: what a host that kept its own copies would copy.
struct PanelRecords
{
    std::vector<nolvek::ElementInfo> vecAreas;
    std::vector<nolvek::RegionInfo> vecZones;
    std::vector<nolvek::ElementInfo> vecOutputs;
};

// The records copied into the host's vector, reusing the records (and their strings' room) it
// holds already, as the delegates do.
template <class T> void CopyInto(std::vector<T>& vecOut, const std::vector<T>& vecFrom)
{
    vecOut.assign(vecFrom.begin(), vecFrom.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool bSmoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int iPanels = bSmoke ? 8 : kPanels;
    const int iRepetitions = bSmoke ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
    const int iCarriedCalls = bSmoke ? 50 : 5000;

    CBenchHome home;
    {
        CRawDatabase raw(home.DatabasePath());
        FillDatabase(raw, iPanels);
    }
    if (!Manager().Load())
    {
        std::fprintf(stderr, "the registry did not load\n");
        return 1;
    }
    CCorvaneDeviceManagerDelegate manager;

    // The records once, as plain vectors, for the bare limits.
    std::vector<nolvek::DeviceInfo> vecDeviceRecords;
    manager.GetDeviceInfos(vecDeviceRecords);
    std::vector<PanelRecords> vecPanelRecords(vecDeviceRecords.size());
    std::unordered_map<nolvek::ID, nolvek::RegionInfo> mapZones;
    std::vector<nolvek::ID> vecZoneIDs;
    for (size_t i = 0; i < vecDeviceRecords.size(); ++i)
    {
        const auto id = static_cast<nolvek::ID>(vecDeviceRecords[i].device.iDeviceID);
        manager.GetAreaInfosOfDevice(vecPanelRecords[i].vecAreas, id);
        manager.GetZoneInfosOfDevice(vecPanelRecords[i].vecZones, id);
        manager.GetOutputInfosOfDevice(vecPanelRecords[i].vecOutputs, id);
        for (const nolvek::RegionInfo& zone : vecPanelRecords[i].vecZones)
        {
            const auto idZone = static_cast<nolvek::ID>(std::stoul(zone.strRegionKey));
            mapZones.emplace(idZone, zone);
            vecZoneIDs.push_back(idZone);
        }
    }
    if (vecZoneIDs.size() != size_t(iPanels) * kZonesPerPanel)
    {
        std::fprintf(stderr, "expected %d zones, found %zu\n", iPanels * kZonesPerPanel, vecZoneIDs.size());
        return 1;
    }

    double dListsMs = 1e9, dBareListsMs = 1e9, dByIDMs = 1e9, dBareByIDMs = 1e9;
    size_t nCheck = 0;
    for (int iRun = 0; iRun < iRepetitions; ++iRun)
    {
        std::vector<nolvek::DeviceInfo> vecDevices;
        PanelRecords out;
        dListsMs = std::min(dListsMs, Milliseconds(
                                          [&]
                                          {
                                              manager.GetDeviceInfos(vecDevices);
                                              for (const nolvek::DeviceInfo& device : vecDevices)
                                              {
                                                  const auto id =
                                                      static_cast<nolvek::ID>(device.device.iDeviceID);
                                                  manager.GetAreaInfosOfDevice(out.vecAreas, id);
                                                  manager.GetZoneInfosOfDevice(out.vecZones, id);
                                                  manager.GetOutputInfosOfDevice(out.vecOutputs, id);
                                                  nCheck += out.vecZones.size();
                                              }
                                          }));
        dBareListsMs = std::min(dBareListsMs, Milliseconds(
                                                  [&]
                                                  {
                                                      CopyInto(vecDevices, vecDeviceRecords);
                                                      for (const PanelRecords& panel : vecPanelRecords)
                                                      {
                                                          CopyInto(out.vecAreas, panel.vecAreas);
                                                          CopyInto(out.vecZones, panel.vecZones);
                                                          CopyInto(out.vecOutputs, panel.vecOutputs);
                                                          nCheck += out.vecZones.size();
                                                      }
                                                  }));
        nolvek::RegionInfo zone;
        dByIDMs = std::min(dByIDMs, Milliseconds(
                                        [&]
                                        {
                                            for (nolvek::ID idZone : vecZoneIDs)
                                                nCheck += manager.GetZoneInfoByID(zone, idZone) ? 1 : 0;
                                        }));
        dBareByIDMs = std::min(dBareByIDMs, Milliseconds(
                                                [&]
                                                {
                                                    for (nolvek::ID idZone : vecZoneIDs)
                                                    {
                                                        auto it = mapZones.find(idZone);
                                                        if (it != mapZones.end())
                                                        {
                                                            zone = it->second;
                                                            ++nCheck;
                                                        }
                                                    }
                                                }));
    }
    g_iSink = nCheck;

    // A carried call: the host thread renames a zone to its own name (the call runs on the
    // user-interface thread and changes nothing) while this thread idles in its event loop.
    std::vector<double> vecCallUs;
    vecCallUs.reserve(iCarriedCalls);
    nolvek::IAbstractCorvaneZone* pZone = manager.GetZoneByID(vecZoneIDs.front());
    const std::string strName = pZone->GetName();
    bool bAllRan = true;
    std::thread host;
    // The host starts once the event loop runs; each call finds the loop idle, waiting for events.
    QTimer::singleShot(0, &app,
                       [&]
                       {
                           host = std::thread(
                               [&]
                               {
                                   for (int i = 0; i < iCarriedCalls; ++i)
                                   {
                                       const auto start = std::chrono::steady_clock::now();
                                       bAllRan = pZone->Rename(strName) && bAllRan;
                                       const auto end = std::chrono::steady_clock::now();
                                       vecCallUs.push_back(
                                           std::chrono::duration<double, std::micro>(end - start).count());
                                   }
                                   // The end is carried too: a post across threads would be a cross-thread
                                   // queue access that the thread sanitizer cannot see ordered.
                                   CCarriedCalls::Carry([] { QCoreApplication::quit(); });
                               });
                       });
    QCoreApplication::exec();
    host.join();
    manager.ReleaseZone(pZone);
    if (!bAllRan)
    {
        std::fprintf(stderr, "a carried call failed\n");
        return 1;
    }
    std::sort(vecCallUs.begin(), vecCallUs.end());
    const double dMedianUs = vecCallUs[vecCallUs.size() / 2];

    std::printf("\n%d panels, %zu zones (best of %d):\n", iPanels, vecZoneIDs.size(), iRepetitions);
    std::printf("  %-44s %9.2f ms\n", "bare limit: the records copied from vectors", dBareListsMs);
    PrintRatio("GetDeviceInfos and every panel's lists", dListsMs, dBareListsMs, 2);
    std::printf("  %-44s %9.2f ms\n", "bare limit: hash lookup and copy per zone", dBareByIDMs);
    PrintRatio("GetZoneInfoByID for every zone", dByIDMs, dBareByIDMs, 3);
    std::printf("  %-44s %9.2f us   target 200 us: %s (p90 %.2f us, %d calls)\n", "carried call, median",
                dMedianUs, dMedianUs < 200 ? "met" : "MISSED", vecCallUs[vecCallUs.size() * 9 / 10],
                iCarriedCalls);
    std::printf("\n");
    PrintResult("delegate_lists", dListsMs, dBareListsMs);
    PrintResult("delegate_zone_by_id", dByIDMs, dBareByIDMs);
    std::printf("RESULT delegate_carried_call %.2f us\n", dMedianUs);

    Manager().Unload();
    Settle();
    return 0;
}

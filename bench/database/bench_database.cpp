// bench_database: what the plug-in's database costs at its limit of 256 full panels, each figure
// printed beside the bare limit measured in the same run on the same file.
//
// Load: every panel with its device linkage and guard row, its areas, its zones with their
// linkage, and its outputs, read through the sessions
//   - per row, as the loading path reads them one owner at a time (one query per panel, per zone
//     and per linkage row), and
//   - in bulk, one query per table, grouped in memory (target: within 3x),
// against one plain "SELECT *" scan of each table with the raw SQLite API.
//
// Memory of the bulk read: the peak of the heap while the largest table (ZoneEvent) is read into
// its records, as the sessions read it (records filled while the statement steps) and, for
// comparison, through a copy of the whole result in a recordset first. Counted by this program's
// own operator new, so SQLite's page cache is not part of it.
//
// Store: one new panel's 512 zones with their default linkage in one transaction through the
// sessions (as the panel-data synchronisation stores them), against a bare batch insert of the same
// rows with raw prepared statements in one transaction. Target: within 2x.
//
// After the table, one line per figure for scripts:
//   RESULT db_load_bulk <ms> ms bare <ms> ms ratio <r>
//   RESULT db_load_per_row <ms> ms bare <ms> ms ratio <r>
//   RESULT db_store_pass <ms> ms bare <ms> ms ratio <r>
//
// Usage: bench_database [repetitions]   (default 3; the best run of each figure is printed)

#include "BenchDatabase.h"
#include "HeapCounter.h"
#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <Base/Encrypt.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;

namespace
{

// ---- what the loading path builds ---------------------------------------------------------------

struct CLoadedZone
{
    ZoneInfo info;
    std::vector<std::pair<ZoneEventInfo, std::vector<int>>> vecEvents;
};

struct CLoadedPanel
{
    CorvaneDeviceInfo info;
    std::vector<std::pair<DeviceEventInfo, int>> vecEvents; // with the trigger camera, -1 for none
    bool bAutoGuard = false;
    std::vector<SubSystemInfo> vecAreas;
    std::vector<CLoadedZone> vecZones;
    std::vector<AlarmOutputInfo> vecOutputs;
};

// The panels read one owner at a time: one query per panel, per zone and per linkage row.
std::vector<CLoadedPanel> LoadPerRow()
{
    std::vector<CorvaneDeviceInfo> vecInfo;
    CorvaneDeviceSession::Query(vecInfo);
    std::vector<CLoadedPanel> vecPanels(vecInfo.size());
    for (size_t p = 0; p < vecInfo.size(); ++p)
    {
        CLoadedPanel& panel = vecPanels[p];
        panel.info = vecInfo[p];
        const int iPanel = panel.info.ID;
        std::vector<DeviceEventInfo> vecDeviceEvents;
        DeviceEventSession::Query(iPanel, vecDeviceEvents);
        for (const DeviceEventInfo& event : vecDeviceEvents)
        {
            DeviceEventTriggerCameraInfo camera;
            DeviceEventTriggerCameraSession::Query(event.ID, camera);
            panel.vecEvents.emplace_back(event, camera.CameraID);
        }
        if (DeviceGuardSession::Query(iPanel, panel.bAutoGuard) == EQueryResult::kNotFound)
            DeviceGuardSession::Insert(false, iPanel);
        SubSystemSession::Query(iPanel, panel.vecAreas);
        std::vector<ZoneInfo> vecZones;
        ZoneSession::Query(iPanel, vecZones);
        panel.vecZones.reserve(vecZones.size());
        for (const ZoneInfo& zoneInfo : vecZones)
        {
            CLoadedZone zone;
            zone.info = zoneInfo;
            std::vector<ZoneEventInfo> vecZoneEvents;
            ZoneEventSession::Query(zoneInfo.ID, vecZoneEvents);
            for (const ZoneEventInfo& event : vecZoneEvents)
            {
                ZoneEventTriggerCameraInfo cameras;
                ZoneEventTriggerCameraSession::Query(event.ID, cameras);
                zone.vecEvents.emplace_back(event, cameras.CameraIDs);
            }
            panel.vecZones.push_back(std::move(zone));
        }
        AlarmOutputSession::Query(iPanel, panel.vecOutputs);
    }
    return vecPanels;
}

template <class TMap> typename TMap::mapped_type Take(TMap& map, int iKey)
{
    auto it = map.find(iKey);
    if (it == map.end())
        return typename TMap::mapped_type();
    return std::move(it->second);
}

// The same result from one query per table, as the registry loads it.
std::vector<CLoadedPanel> LoadBulk()
{
    std::vector<CorvaneDeviceInfo> vecInfo;
    std::map<int, std::vector<DeviceEventInfo>> mapDeviceEvents;
    std::map<int, DeviceEventTriggerCameraInfo> mapDeviceCameras;
    std::map<int, bool> mapGuards;
    std::map<int, std::vector<SubSystemInfo>> mapAreas;
    std::map<int, std::vector<ZoneInfo>> mapZones;
    std::map<int, std::vector<ZoneEventInfo>> mapZoneEvents;
    std::map<int, ZoneEventTriggerCameraInfo> mapZoneCameras;
    std::map<int, std::vector<AlarmOutputInfo>> mapOutputs;
    if (!CorvaneDeviceSession::Query(vecInfo) || !DeviceEventSession::QueryAll(mapDeviceEvents) ||
        !DeviceEventTriggerCameraSession::QueryAll(mapDeviceCameras) ||
        !DeviceGuardSession::QueryAll(mapGuards) || !SubSystemSession::QueryAll(mapAreas) ||
        !ZoneSession::QueryAll(mapZones) || !ZoneEventSession::QueryAll(mapZoneEvents) ||
        !ZoneEventTriggerCameraSession::QueryAll(mapZoneCameras) || !AlarmOutputSession::QueryAll(mapOutputs))
    {
        std::fprintf(stderr, "a bulk read failed\n");
        std::exit(1);
    }

    std::vector<CLoadedPanel> vecPanels(vecInfo.size());
    for (size_t p = 0; p < vecInfo.size(); ++p)
    {
        CLoadedPanel& panel = vecPanels[p];
        panel.info = vecInfo[p];
        const int iPanel = panel.info.ID;
        for (const DeviceEventInfo& event : Take(mapDeviceEvents, iPanel))
        {
            auto it = mapDeviceCameras.find(event.ID);
            panel.vecEvents.emplace_back(event, it == mapDeviceCameras.end() ? -1 : it->second.CameraID);
        }
        auto itGuard = mapGuards.find(iPanel);
        if (itGuard != mapGuards.end())
            panel.bAutoGuard = itGuard->second;
        else
            DeviceGuardSession::Insert(false, iPanel);
        panel.vecAreas = Take(mapAreas, iPanel);
        const std::vector<ZoneInfo> vecZones = Take(mapZones, iPanel);
        panel.vecZones.reserve(vecZones.size());
        for (const ZoneInfo& zoneInfo : vecZones)
        {
            CLoadedZone zone;
            zone.info = zoneInfo;
            for (const ZoneEventInfo& event : Take(mapZoneEvents, zoneInfo.ID))
            {
                auto it = mapZoneCameras.find(event.ID);
                zone.vecEvents.emplace_back(
                    event, it == mapZoneCameras.end() ? std::vector<int>() : std::move(it->second.CameraIDs));
            }
            panel.vecZones.push_back(std::move(zone));
        }
        panel.vecOutputs = Take(mapOutputs, iPanel);
    }
    return vecPanels;
}

// The ZoneEvent table into its records the way the sessions read before they read while stepping:
// the whole result copied into a recordset first, then the records made from the copy.
size_t ZoneEventsThroughRecordset(std::map<int, std::vector<ZoneEventInfo>>& mapOut)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql("SELECT * FROM ZoneEvent ORDER BY ZoneID, EventType, ID", rs))
        return 0;
    for (; !rs.IsEOF(); rs.Next())
    {
        ZoneEventInfo& info = mapOut[rs.GetInt(1)].emplace_back();
        info.ID = rs.GetInt(0);
        info.ZoneID = rs.GetInt(1);
        info.EventType = rs.GetInt(2);
        info.TriggerAlarmSound = rs.GetInt(3) != 0;
        info.TriggerSendEmail = rs.GetInt(4) != 0;
        info.TriggerEMap = rs.GetInt(5) != 0;
        info.TriggerVideo = rs.GetInt(6) != 0;
        info.TriggerTVWall = rs.GetInt(7) != 0;
        info.AlarmSoundID = rs.GetInt(8);
    }
    return rs.GetRowCount();
}

size_t RecordCount(const std::map<int, std::vector<ZoneEventInfo>>& mapEvents)
{
    size_t n = 0;
    for (const auto& entry : mapEvents)
        n += entry.second.size();
    return n;
}

// A digest of everything loaded, so that both ways are shown to load the same.
uint64_t Digest(const std::vector<CLoadedPanel>& vecPanels)
{
    uint64_t iDigest = 0;
    auto mix = [&iDigest](uint64_t iValue) { iDigest = iDigest * 1099511628211ull + iValue + 1; };
    for (const CLoadedPanel& panel : vecPanels)
    {
        mix(static_cast<uint64_t>(panel.info.ID));
        mix(std::hash<std::string>()(panel.info.UserPwd));
        mix(panel.bAutoGuard);
        for (const auto& event : panel.vecEvents)
            mix(static_cast<uint64_t>(event.first.ID * 31 + event.second));
        for (const SubSystemInfo& area : panel.vecAreas)
            mix(static_cast<uint64_t>(area.ID));
        for (const CLoadedZone& zone : panel.vecZones)
        {
            mix(static_cast<uint64_t>(zone.info.ID));
            for (const auto& event : zone.vecEvents)
            {
                mix(static_cast<uint64_t>(event.first.ID + event.first.AlarmSoundID));
                for (int iCamera : event.second)
                    mix(static_cast<uint64_t>(iCamera));
            }
        }
        for (const AlarmOutputInfo& output : panel.vecOutputs)
            mix(static_cast<uint64_t>(output.ID));
    }
    return iDigest;
}

size_t ZoneCount(const std::vector<CLoadedPanel>& vecPanels)
{
    size_t n = 0;
    for (const CLoadedPanel& panel : vecPanels)
        n += panel.vecZones.size();
    return n;
}

// ---- storing one panel's zones -------------------------------------------------------------------

constexpr int kNewPanel = kPanels + 1;

// As the panel-data synchronisation stores new zones: one MAX(ID) for the zones, then per zone its
// row and its default linkage row with its own MAX(ID). Linkage rows an older version may have left
// under the new IDs are cleared first: per new zone, or once for every ID above the highest.
enum class EClear
{
    None,
    PerZone,
    OnceAbove,
};

bool StoreZonesThroughSessions(EClear clear)
{
    CDatabaseTransaction transaction;
    if (!transaction.IsActive())
        return false;
    int iNext = 0;
    if (!ZoneSession::GetMaxID(iNext))
        return false;
    if (clear == EClear::OnceAbove && (!ZoneEventTriggerCameraSession::DeleteByZoneAbove(iNext) ||
                                       !ZoneEventSession::DeleteByZoneAbove(iNext)))
        return false;
    for (int i = 0; i < kZonesPerPanel; ++i)
    {
        ZoneInfo zone;
        zone.ID = ++iNext;
        zone.DeviceID = kNewPanel;
        zone.No = i;
        std::snprintf(zone.Name, sizeof(zone.Name), "Zone %d", i);
        if (clear == EClear::PerZone && (!ZoneEventTriggerCameraSession::DeleteByZone(zone.ID) ||
                                         !ZoneEventSession::DeleteByZone(zone.ID)))
            return false;
        if (!ZoneSession::Insert(zone))
            return false;
        ZoneEventInfo event;
        if (!ZoneEventSession::GetMaxID(event.ID))
            return false;
        ++event.ID;
        event.ZoneID = zone.ID;
        event.EventType = kZoneEventType;
        event.TriggerAlarmSound = event.TriggerSendEmail = event.TriggerEMap = event.TriggerVideo =
            event.TriggerTVWall = true;
        event.AlarmSoundID = 6;
        if (!ZoneEventSession::Insert({event}))
            return false;
    }
    return transaction.Commit();
}

// The same rows with nothing but the raw API: two prepared statements bound and stepped in place.
void StoreZonesBare(CRawDatabase& db, int iFirstZoneID, int iFirstEventID)
{
    db.Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* pZone = db.Prepare("INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* pEvent =
        db.Prepare("INSERT INTO ZoneEvent (ID, ZoneID, EventType, TriggerAlarmSound, "
                   "TriggerSendEmail, TriggerEMap, TriggerVideo, TriggerTVWall, AlarmSoundID) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    char szName[64];
    for (int i = 0; i < kZonesPerPanel; ++i)
    {
        const int iNameLength = std::snprintf(szName, sizeof(szName), "Zone %d", i);
        sqlite3_bind_int(pZone, 1, iFirstZoneID + i);
        sqlite3_bind_int(pZone, 2, kNewPanel);
        sqlite3_bind_text(pZone, 3, szName, iNameLength, SQLITE_STATIC);
        sqlite3_bind_int(pZone, 4, i);
        db.Step(pZone);
        sqlite3_bind_int(pEvent, 1, iFirstEventID + i);
        sqlite3_bind_int(pEvent, 2, iFirstZoneID + i);
        sqlite3_bind_int(pEvent, 3, kZoneEventType);
        for (int iFlag = 4; iFlag <= 8; ++iFlag)
            sqlite3_bind_int(pEvent, iFlag, 1);
        sqlite3_bind_int(pEvent, 9, 6);
        db.Step(pEvent);
    }
    sqlite3_finalize(pZone);
    sqlite3_finalize(pEvent);
    db.Exec("COMMIT");
}

void RemoveNewPanel(CRawDatabase& db)
{
    db.Exec("BEGIN IMMEDIATE");
    db.Exec("DELETE FROM ZoneEvent WHERE ZoneID IN (SELECT ID FROM Zone WHERE DeviceID = 257)");
    db.Exec("DELETE FROM Zone WHERE DeviceID = 257");
    db.Exec("COMMIT");
}

// ---- timing ----------------------------------------------------------------------------------------

double Megabytes(size_t nBytes)
{
    return static_cast<double>(nBytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    const int iRepetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    CBenchHome home;
    CRawDatabase raw(home.DatabasePath());
    std::printf(
        "filling %d panels (%d areas, %d zones with linkage, 1 in 10 with cameras, %d outputs each)...\n",
        kPanels, kAreasPerPanel, kZonesPerPanel, kOutputsPerPanel);
    const double dFillMs = Milliseconds([&] { FillDatabase(raw); });
    std::printf("  filled in %.0f ms\n\n", dFillMs);

    // Load. The first run of each warms the file cache and the statement cache alike.
    double dBareMs = 1e300, dPerRowMs = 1e300, dPerRowInTransactionMs = 1e300, dBulkMs = 1e300;
    size_t nBareRows = 0;
    uint64_t iPerRowDigest = 0, iBulkDigest = 0;
    size_t nPerRowZones = 0, nBulkZones = 0;
    for (int i = 0; i <= iRepetitions; ++i)
    {
        const double dBare = Milliseconds(
            [&]
            {
                size_t nRows = 0;
                uint64_t iSum = 0;
                for (const char* szTable :
                     {"CorvaneDevice", "DeviceEvent", "DeviceEventTriggerCamera", "DeviceGuard", "SubSystem",
                      "Zone", "ZoneEvent", "ZoneEventTriggerCamera", "AlarmOutput"})
                    iSum += raw.Scan(szTable, nRows);
                nBareRows = nRows;
                g_iSink = iSum;
            });
        std::vector<CLoadedPanel> vecPerRow, vecBulk, vecPerRowInTransaction;
        const double dPerRow = Milliseconds([&] { vecPerRow = LoadPerRow(); });
        const double dPerRowInTransaction = Milliseconds(
            [&]
            {
                CDatabaseTransaction transaction;
                vecPerRowInTransaction = LoadPerRow();
                transaction.Commit();
            });
        const double dBulk = Milliseconds([&] { vecBulk = LoadBulk(); });
        iPerRowDigest = Digest(vecPerRow);
        iBulkDigest = Digest(vecBulk);
        if (Digest(vecPerRowInTransaction) != iPerRowDigest)
            iBulkDigest = ~iPerRowDigest;
        nPerRowZones = ZoneCount(vecPerRow);
        nBulkZones = ZoneCount(vecBulk);
        if (i == 0)
            continue;
        dBareMs = std::min(dBareMs, dBare);
        dPerRowMs = std::min(dPerRowMs, dPerRow);
        dPerRowInTransactionMs = std::min(dPerRowInTransactionMs, dPerRowInTransaction);
        dBulkMs = std::min(dBulkMs, dBulk);
    }
    if (iPerRowDigest != iBulkDigest || nPerRowZones != static_cast<size_t>(kPanels) * kZonesPerPanel ||
        nBulkZones != nPerRowZones)
    {
        std::fprintf(stderr, "the two ways loaded different data (%zu / %zu zones)\n", nPerRowZones,
                     nBulkZones);
        return 1;
    }
    // The panel table; per panel its events, their camera, guard, areas, zones, outputs; per zone
    // its events and their cameras.
    const size_t nQueriesPerRow = 1 + static_cast<size_t>(kPanels) * (6 + 2 * kZonesPerPanel);
    std::printf("load all %d panels (%zu rows; best of %d):\n", kPanels, nBareRows, iRepetitions);
    std::printf("  %-44s %9.2f ms\n", "bare limit: one raw SELECT * scan per table", dBareMs);
    PrintRatio("sessions, per row", dPerRowMs, dBareMs, 0);
    PrintRatio("sessions, per row, inside one transaction", dPerRowInTransactionMs, dBareMs, 0);
    PrintRatio("sessions, bulk (9 queries)", dBulkMs, dBareMs, 3);
    std::printf("  (per row: %zu queries; bulk: one per table)\n\n", nQueriesPerRow);

    // Memory of the largest bulk read. The records are kept until the peak is taken, as the
    // loading path keeps them until it hands them to the panels.
    size_t nStepped = 0, nCopied = 0, nCopiedRows = 0;
    std::map<int, std::vector<ZoneEventInfo>> mapStepped, mapCopied;
    const size_t nSteppedPeak = PeakHeapOf(
        [&]
        {
            if (!ZoneEventSession::QueryAll(mapStepped))
                std::exit(1);
        });
    nStepped = RecordCount(mapStepped);
    const size_t nCopiedPeak = PeakHeapOf([&] { nCopiedRows = ZoneEventsThroughRecordset(mapCopied); });
    nCopied = RecordCount(mapCopied);
    const size_t nRecordsBytes = PeakHeapOf(
        [&]
        {
            // What the records alone take: the same map built again from memory.
            std::map<int, std::vector<ZoneEventInfo>> mapAgain = mapStepped;
            g_iSink = mapAgain.size();
        });
    if (nStepped != nCopied || nCopiedRows != nStepped)
    {
        std::fprintf(stderr, "the two reads of ZoneEvent differ (%zu / %zu rows)\n", nStepped, nCopied);
        return 1;
    }
    std::printf("memory of the bulk read of ZoneEvent (%zu rows; peak heap of this program):\n", nStepped);
    std::printf("  %-44s %9.1f MB\n", "the records themselves", Megabytes(nRecordsBytes));
    std::printf("  %-44s %9.1f MB\n", "sessions, records filled while stepping", Megabytes(nSteppedPeak));
    std::printf("  %-44s %9.1f MB\n\n", "through a copy of the result (recordset)", Megabytes(nCopiedPeak));

    // Store one panel's zones.
    double dStoreBareMs = 1e300, dStoreSessionMs = 1e300, dStoreClearingMs = 1e300,
           dStoreClearingOnceMs = 1e300;
    for (int i = 0; i <= iRepetitions; ++i)
    {
        bool bStored = true;
        const double dSession = Milliseconds([&] { bStored = StoreZonesThroughSessions(EClear::None); });
        RemoveNewPanel(raw);
        const double dClearing =
            Milliseconds([&] { bStored = bStored && StoreZonesThroughSessions(EClear::PerZone); });
        RemoveNewPanel(raw);
        const double dClearingOnce =
            Milliseconds([&] { bStored = bStored && StoreZonesThroughSessions(EClear::OnceAbove); });
        RemoveNewPanel(raw);
        int iFirstZone = 0;
        int iFirstEvent = 0;
        if (!ZoneSession::GetMaxID(iFirstZone) || !ZoneEventSession::GetMaxID(iFirstEvent))
            return 1;
        ++iFirstZone;
        ++iFirstEvent;
        const double dBare = Milliseconds([&] { StoreZonesBare(raw, iFirstZone, iFirstEvent); });
        RemoveNewPanel(raw);
        if (!bStored)
        {
            std::fprintf(stderr, "storing through the sessions failed\n");
            return 1;
        }
        if (i == 0)
            continue;
        dStoreBareMs = std::min(dStoreBareMs, dBare);
        dStoreSessionMs = std::min(dStoreSessionMs, dSession);
        dStoreClearingMs = std::min(dStoreClearingMs, dClearing);
        dStoreClearingOnceMs = std::min(dStoreClearingOnceMs, dClearingOnce);
    }
    std::printf("store one panel's %d zones with their default linkage, one transaction (best of %d):\n",
                kZonesPerPanel, iRepetitions);
    std::printf("  %-44s %9.2f ms\n", "bare limit: raw prepared inserts", dStoreBareMs);
    PrintRatio("sessions (insert, MAX(ID) per linkage row)", dStoreSessionMs, dStoreBareMs, 2);
    PrintRatio("sessions, clearing leftovers per zone", dStoreClearingMs, dStoreBareMs, 2);
    PrintRatio("sessions, clearing leftovers once above max", dStoreClearingOnceMs, dStoreBareMs, 2);
    const auto stats = CDatabaseConnection::Instance()->StatementStats();
    std::printf("\nstatement cache: %llu prepared, %llu reused, %zu held\n\n",
                static_cast<unsigned long long>(stats.iPrepared),
                static_cast<unsigned long long>(stats.iReused), stats.iCached);

    // The store of a first data pass clears what older versions left above the highest zone.
    PrintResult("db_load_bulk", dBulkMs, dBareMs);
    PrintResult("db_load_per_row", dPerRowMs, dBareMs);
    PrintResult("db_store_pass", dStoreClearingOnceMs, dStoreBareMs);
    return 0;
}

/*
 * Prepares the data folder and the rows the benchmarks work on, and times and prints their
 * figures. CBenchHome comes first: it names the folder in the environment and has the plug-in's
 * check run there, and FillDatabase then writes into the resulting file over a raw connection. Row
 * IDs are computed from the panel and element numbers, so linkage rows name their parents without
 * a query. A failure during this preparation ends the program with status 1.
 */
#include "BenchDatabase.h"

#include "DBCheckImpl.h"
#include "logical/DatabaseSession/DatabaseConnection.h"

#include <Base/Encrypt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace Bench
{

volatile uint64_t g_iSink = 0;

CBenchHome::CBenchHome()
{
    if (!m_dir.isValid())
    {
        std::fprintf(stderr, "no temporary folder\n");
        std::exit(1);
    }
    // The environment is settled before the check below runs, since the check works in the folder
    // NOLVEK_HOME names. A value of the second variable inherited from the shell is dropped.
    qputenv("NOLVEK_HOME", (m_dir.path() + QLatin1Char('/')).toUtf8());
    qunsetenv("NOLVEK_IMPORT_FROM");
    CorvaneDevicePlugin::CDBCheckImpl check;
    if (!check.Check())
    {
        std::fprintf(stderr, "database check failed: %s\n", check.GetErrorMsg().toLocal8Bit().constData());
        std::exit(1);
    }
}

// Asks the plug-in instead of joining m_dir with a file name, so a raw connection opens the same
// file as the plug-in.
std::string CBenchHome::DatabasePath() const
{
    return CorvaneDevicePlugin::CDatabaseConnection::DatabasePath();
}

std::string Encoded(const std::string& strPlain)
{
    std::string strEncoded;
    if (!Base::Encrypt::Base64AndAESEncode(strEncoded, strPlain))
    {
        std::fprintf(stderr, "cannot encode a credential\n");
        std::exit(1);
    }
    return strEncoded;
}

int ZoneID(int iPanel, int iZone)
{
    // Panel 1 has 1 to 512 and panel 2 has 513 to 1024: ZoneID(2, 5) is 512 + 5 + 1 = 518. An
    // iZone of 512 or more would collide with the next panel's rows.
    return (iPanel - 1) * kZonesPerPanel + iZone + 1;
}

void FillDatabase(CRawDatabase& db, int iPanels)
{
    // Without a transaction every insert would commit by itself, which is far slower. IMMEDIATE
    // takes the write lock here, not at the first insert.
    db.Exec("BEGIN IMMEDIATE");
    // Integer columns precede text columns in these statements because Run binds all its integers
    // first.
    sqlite3_stmt* pPanel =
        db.Prepare("INSERT INTO CorvaneDevice (ID, LoginMode, LoginPort, Name, LoginAddress, "
                   "UserName, UserPwd, LoginServerID, SN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* pArea =
        db.Prepare("INSERT INTO SubSystem (ID, DeviceID, No, Visible, Name) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* pZone = db.Prepare("INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* pZoneEvent =
        db.Prepare("INSERT INTO ZoneEvent (ID, ZoneID, EventType, TriggerAlarmSound, "
                   "TriggerSendEmail, TriggerEMap, TriggerVideo, TriggerTVWall, AlarmSoundID) "
                   "VALUES (?, ?, ?, 1, 1, 1, 1, 1, 6)");
    sqlite3_stmt* pZoneCameras =
        db.Prepare("INSERT INTO ZoneEventTriggerCamera (ZoneEventID, CameraIDs) VALUES (?, ?)");
    sqlite3_stmt* pOutput =
        db.Prepare("INSERT INTO AlarmOutput (ID, DeviceID, No, Name) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* pDeviceEvent =
        db.Prepare("INSERT INTO DeviceEvent (ID, DeviceID, EventType, TriggerAlarmSound, "
                   "TriggerSendEmail, AlarmSoundID, TriggerEMap, TriggerVideo, "
                   "TriggerTVWall) VALUES (?, ?, ?, 1, 1, 6, 0, 1, 0)");
    sqlite3_stmt* pDeviceCamera =
        db.Prepare("INSERT INTO DeviceEventTriggerCamera (DeviceEventID, CameraID) VALUES (?, ?)");
    sqlite3_stmt* pGuard = db.Prepare("INSERT INTO DeviceGuard (DeviceID, AutoGuard) VALUES (?, ?)");
    for (int iPanel = 1; iPanel <= iPanels; ++iPanel)
    {
        const std::string strID = std::to_string(iPanel);
        // The plain credentials match those of BenchPanels::SettingsOf; the text values follow the
        // column order above.
        db.Run(pPanel,
               {"Panel " + strID, "PANEL-" + strID, Encoded("user-" + strID), Encoded("code-" + strID),
                Encoded("app-password-" + strID), "SN-" + strID},
               {iPanel, 0, 0});
        for (int i = 0; i < kAreasPerPanel; ++i)
            db.Run(pArea, {"Area " + std::to_string(i)},
                   {(iPanel - 1) * kAreasPerPanel + i + 1, iPanel, i, 1});
        for (int i = 0; i < kZonesPerPanel; ++i)
        {
            const int iZoneID = ZoneID(iPanel, i);
            db.Run(pZone, {"Zone " + std::to_string(i)}, {iZoneID, iPanel, i});
            // The event reuses its zone's ID, so the camera row below can pass iZoneID as
            // ZoneEventID.
            db.Run(pZoneEvent, {}, {iZoneID, iZoneID, kZoneEventType});
            // Zones 0, 10, up to 510 get cameras, 52 per panel; zone 10 stores "10,11".
            if (i % 10 == 0)
                db.Run(pZoneCameras, {std::to_string(i) + "," + std::to_string(i + 1)}, {iZoneID});
        }
        for (int i = 0; i < kOutputsPerPanel; ++i)
            db.Run(pOutput, {"Output " + std::to_string(i)},
                   {(iPanel - 1) * kOutputsPerPanel + i + 1, iPanel, i});
        db.Run(pDeviceEvent, {}, {iPanel, iPanel, kDeviceEventType});
        // Even panels only: panel 2 gets camera 1002.
        if (iPanel % 2 == 0)
            db.Run(pDeviceCamera, {}, {iPanel, 1000 + iPanel});
        db.Run(pGuard, {}, {iPanel, iPanel % 3 == 0});
    }
    // sqlite3_close_v2 keeps a connection alive while statements are left unfinalised.
    for (sqlite3_stmt* pStmt :
         {pPanel, pArea, pZone, pZoneEvent, pZoneCameras, pOutput, pDeviceEvent, pDeviceCamera, pGuard})
        sqlite3_finalize(pStmt);
    db.Exec("COMMIT");
}

double Milliseconds(const std::function<void()>& fn)
{
    // A steady clock does not jump when the system time is adjusted.
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PrintRatio(const char* szWhat, double dMs, double dLimitMs, double dTarget)
{
    // The unrounded ratio is compared, and equality counts as met: 30 ms against 10 ms meets a
    // target of 3, while 3.004 prints as 3.00x but is MISSED.
    const double dRatio = dMs / dLimitMs;
    if (dTarget > 0)
        std::printf("  %-44s %9.2f ms   %6.2fx the bare limit   target %.0fx: %s\n", szWhat, dMs, dRatio,
                    dTarget, dRatio <= dTarget ? "met" : "MISSED");
    else
        std::printf("  %-44s %9.2f ms   %6.2fx the bare limit\n", szWhat, dMs, dRatio);
}

void PrintResult(const char* szFigure, double dMs, double dBareMs)
{
    std::printf("RESULT %s %.2f ms bare %.2f ms ratio %.2f\n", szFigure, dMs, dBareMs, dMs / dBareMs);
}

} // namespace Bench

// The alarm linkage of panels and zones against their rows: a new panel's one 2613 setting, the
// writes SetEventConfig makes (none for unchanged settings, none for a camera list in another
// order, the camera rows inserted, changed and deleted), settings without a row living in memory
// only, a change that cannot be stored changing nothing, zone types other than 6500 refused, and
// the per-panel and bulk loads agreeing.

#include "ElementTestSupport.h"
#include "SessionTestSupport.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/linkage/DeviceEvent.h"
#include "logical/linkage/ZoneEvent.h"
#include "logical/panel/StoredElements.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceConfig = nolvek::DeviceEventConfig;
using ZoneConfig = nolvek::ZoneEventConfig;

namespace
{

constexpr int kPanelID = 3;
constexpr int kZoneID = 4;

int Count(const char* pTable)
{
    return QueryNumber(std::string("SELECT COUNT(*) FROM ") + pTable);
}

DeviceEventInfo DeviceRow(int iID, int iDeviceID, int iEventType)
{
    DeviceEventInfo row;
    row.ID = iID;
    row.DeviceID = iDeviceID;
    row.EventType = iEventType;
    row.AlarmSoundID = iID;
    return row;
}

bool SameDevice(const DeviceConfig& a, const DeviceConfig& b)
{
    return a.TriggerAlarmSound == b.TriggerAlarmSound && a.AlarmSoundID == b.AlarmSoundID &&
           a.TriggerSendEmail == b.TriggerSendEmail && a.TriggerEMap == b.TriggerEMap &&
           a.TriggerVideo == b.TriggerVideo && a.TriggerTVWall == b.TriggerTVWall &&
           a.TriggerCameraID == b.TriggerCameraID && a.Reserved == b.Reserved;
}

bool SameZone(const ZoneConfig& a, const ZoneConfig& b)
{
    return a.TriggerAlarmSound == b.TriggerAlarmSound && a.TriggerSendEmail == b.TriggerSendEmail &&
           a.TriggerEMap == b.TriggerEMap && a.TriggerVideo == b.TriggerVideo &&
           a.TriggerTVWall == b.TriggerTVWall && a.CameraIDs == b.CameraIDs &&
           a.AlarmSoundID == b.AlarmSoundID;
}

std::vector<int> StoredCameras(int iZoneEventID)
{
    ZoneEventTriggerCameraInfo info;
    if (ZoneEventTriggerCameraSession::Query(iZoneEventID, info) != EQueryResult::kFound)
        return {-1};
    return info.CameraIDs;
}

} // namespace

// Every case on a fresh database (CSessionTestCase).
class tst_Linkage : public CSessionTestCase
{
    Q_OBJECT

private slots:
    // One setting, type 2613: sound 6, e-mail and video on, e-map and video wall off, no camera,
    // in a row numbered after the highest one of the table.
    void newPanelDefault()
    {
        QVERIFY(DeviceEventSession::Insert({DeviceRow(5, 1, 2613)}));
        CDeviceEvent::SettingMap mapLinkage;
        QVERIFY(CDeviceEvent::CreateDefault(kPanelID, mapLinkage));
        QCOMPARE(mapLinkage.size(), size_t(1));
        const DeviceEventSetting& setting = mapLinkage.at(2613);
        QCOMPARE(setting.RowID, 6);
        QCOMPARE(setting.EventType, 2613);
        DeviceConfig expected;
        expected.TriggerAlarmSound = true;
        expected.AlarmSoundID = 6;
        expected.TriggerSendEmail = true;
        expected.TriggerVideo = true;
        QVERIFY(SameDevice(setting.Config, expected));

        std::vector<DeviceEventInfo> vecRows;
        QVERIFY(DeviceEventSession::Query(kPanelID, vecRows));
        QCOMPARE(vecRows.size(), size_t(1));
        QCOMPARE(vecRows[0].ID, 6);
        QCOMPARE(vecRows[0].EventType, 2613);
        QCOMPARE(vecRows[0].AlarmSoundID, 6);
        QVERIFY(vecRows[0].TriggerAlarmSound && vecRows[0].TriggerSendEmail && vecRows[0].TriggerVideo);
        QVERIFY(!vecRows[0].TriggerEMap && !vecRows[0].TriggerTVWall);
        QCOMPARE(Count("DeviceEventTriggerCamera"), 0);

        CDeviceEvent linkage(kPanelID, mapLinkage);
        DeviceConfig config;
        config.TriggerCameraID = 99;
        QVERIFY(linkage.GetEventConfig(config, 2613));
        QVERIFY(SameDevice(config, expected));
    }

    // Each change writes its own row; unchanged settings and the reserved flag write nothing; the
    // camera row is inserted, changed and deleted; what is written loads again.
    void panelSettingWrites()
    {
        CDeviceEvent::SettingMap mapLinkage;
        QVERIFY(CDeviceEvent::CreateDefault(kPanelID, mapLinkage));
        CDeviceEvent linkage(kPanelID, mapLinkage);
        DeviceConfig config;
        QVERIFY(linkage.GetEventConfig(config, 2613));

        // Without its row any write would fail: answering true shows that nothing was written.
        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM DeviceEvent", {}));
        config.Reserved = true;
        QVERIFY(linkage.SetEventConfig(2613, config));
        // A change that cannot be stored changes nothing.
        config.TriggerVideo = false;
        QVERIFY(!linkage.SetEventConfig(2613, config));
        DeviceConfig current;
        QVERIFY(linkage.GetEventConfig(current, 2613));
        QVERIFY(current.TriggerVideo);
        QVERIFY(!current.Reserved);
        QVERIFY(DeviceEventSession::Insert({[]
                                            {
                                                DeviceEventInfo row = DeviceRow(1, kPanelID, 2613);
                                                row.TriggerAlarmSound = row.TriggerSendEmail =
                                                    row.TriggerVideo = true;
                                                row.AlarmSoundID = 6;
                                                return row;
                                            }()}));

        QVERIFY(linkage.SetEventConfig(2613, config));
        std::vector<DeviceEventInfo> vecRows;
        QVERIFY(DeviceEventSession::Query(kPanelID, vecRows));
        QVERIFY(!vecRows[0].TriggerVideo);
        QCOMPARE(Count("DeviceEventTriggerCamera"), 0);

        DeviceEventTriggerCameraInfo camera;
        config.TriggerCameraID = 7;
        QVERIFY(linkage.SetEventConfig(2613, config));
        QCOMPARE(DeviceEventTriggerCameraSession::Query(1, camera), EQueryResult::kFound);
        QCOMPARE(camera.CameraID, 7);
        config.TriggerCameraID = 9;
        QVERIFY(linkage.SetEventConfig(2613, config));
        QCOMPARE(DeviceEventTriggerCameraSession::Query(1, camera), EQueryResult::kFound);
        QCOMPARE(camera.CameraID, 9);
        QCOMPARE(Count("DeviceEventTriggerCamera"), 1);

        CDeviceEvent::SettingMap mapLoaded;
        QVERIFY(CDeviceEvent::Load(kPanelID, mapLoaded));
        DeviceConfig stored = config;
        stored.Reserved = false; // carried to the host, never stored
        QVERIFY(SameDevice(mapLoaded.at(2613).Config, stored));

        config.TriggerCameraID = -1;
        QVERIFY(linkage.SetEventConfig(2613, config));
        QCOMPARE(Count("DeviceEventTriggerCamera"), 0);
        QVERIFY(linkage.GetEventConfig(current, 2613));
        QCOMPARE(current.TriggerCameraID, -1);
    }

    // A type the panel was not created with lives in memory only: no row is written for it, its
    // camera starts as none, and reading a type without a setting answers a fresh record.
    void panelTypeWithoutRow()
    {
        CDeviceEvent::SettingMap mapLinkage;
        QVERIFY(CDeviceEvent::CreateDefault(kPanelID, mapLinkage));
        CDeviceEvent linkage(kPanelID, mapLinkage);
        DeviceConfig config;
        config.TriggerCameraID = 12;
        QVERIFY(linkage.GetEventConfig(config, 2614));
        QVERIFY(SameDevice(config, DeviceConfig()));
        QCOMPARE(config.TriggerCameraID, -1);

        config.TriggerEMap = true;
        config.TriggerCameraID = 5;
        QVERIFY(linkage.SetEventConfig(2614, config));
        QCOMPARE(Count("DeviceEvent"), 1);
        QCOMPARE(Count("DeviceEventTriggerCamera"), 0);
        DeviceConfig read;
        QVERIFY(linkage.GetEventConfig(read, 2614));
        QVERIFY(SameDevice(read, config));
        QCOMPARE(linkage.GetSettings().at(2614).RowID, 0);
    }

    // Of two rows of one type the later wins; the bulk load gives what the per-panel load gives.
    void panelLoads()
    {
        QVERIFY(DeviceEventSession::Insert(
            {DeviceRow(1, kPanelID, 2613), DeviceRow(2, kPanelID, 2613), DeviceRow(3, 9, 2613)}));
        QVERIFY(DeviceEventTriggerCameraSession::Insert({2, 44}));
        CDeviceEvent::SettingMap mapOne;
        QVERIFY(CDeviceEvent::Load(kPanelID, mapOne));
        QCOMPARE(mapOne.size(), size_t(1));
        QCOMPARE(mapOne.at(2613).RowID, 2);
        QCOMPARE(mapOne.at(2613).Config.TriggerCameraID, 44);
        std::map<int, CDeviceEvent::SettingMap> mapAll;
        QVERIFY(CDeviceEvent::LoadAll(mapAll));
        QCOMPARE(mapAll.size(), size_t(2));
        QCOMPARE(mapAll.at(kPanelID).at(2613).RowID, 2);
        QVERIFY(SameDevice(mapAll.at(kPanelID).at(2613).Config, mapOne.at(2613).Config));
        QCOMPARE(mapAll.at(9).at(2613).Config.TriggerCameraID, -1);
    }

    // A zone's default: every trigger on, sound 6, no camera.
    void newZoneDefault()
    {
        CZoneEvent::SettingMap mapLinkage;
        QVERIFY(CZoneEvent::CreateDefault(kZoneID, 8, mapLinkage));
        std::vector<ZoneEventInfo> vecRows;
        QVERIFY(ZoneEventSession::Query(kZoneID, vecRows));
        QCOMPARE(vecRows.size(), size_t(1));
        QCOMPARE(vecRows[0].ID, 8);
        QCOMPARE(vecRows[0].EventType, 6500);
        QVERIFY(vecRows[0].TriggerAlarmSound && vecRows[0].TriggerSendEmail && vecRows[0].TriggerEMap &&
                vecRows[0].TriggerVideo && vecRows[0].TriggerTVWall);
        QCOMPARE(vecRows[0].AlarmSoundID, 6);
        CZoneEvent linkage(kZoneID, mapLinkage);
        ZoneConfig config;
        QVERIFY(linkage.GetEventConfig(config, 6500));
        QVERIFY(config.TriggerAlarmSound && config.TriggerTVWall && config.CameraIDs.empty());
        QCOMPARE(config.AlarmSoundID, 6);
    }

    // Unchanged settings and the same cameras in another order write nothing (the stored order
    // stays); clearing the cameras deletes their row, setting them again inserts a new one.
    void zoneSettingWrites()
    {
        CZoneEvent::SettingMap mapLinkage;
        QVERIFY(CZoneEvent::CreateDefault(kZoneID, 1, mapLinkage));
        CZoneEvent linkage(kZoneID, mapLinkage);
        ZoneConfig config;
        QVERIFY(linkage.GetEventConfig(config, 6500));
        config.CameraIDs = {3, 1};
        QVERIFY(linkage.SetEventConfig(6500, config));
        QCOMPARE(StoredCameras(1), (std::vector<int>{3, 1}));

        // Without the rows any write would fail: answering true shows that nothing was written.
        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM ZoneEventTriggerCamera", {}));
        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM ZoneEvent", {}));
        QVERIFY(linkage.SetEventConfig(6500, config));
        config.CameraIDs = {1, 3};
        QVERIFY(linkage.SetEventConfig(6500, config));
        ZoneConfig current;
        QVERIFY(linkage.GetEventConfig(current, 6500));
        QCOMPARE(current.CameraIDs, (std::vector<int>{3, 1}));
        // A change that cannot be stored changes nothing.
        config.TriggerEMap = false;
        QVERIFY(!linkage.SetEventConfig(6500, config));
        QVERIFY(linkage.GetEventConfig(current, 6500));
        QVERIFY(current.TriggerEMap);

        QVERIFY(CZoneEvent::CreateDefault(kZoneID, 1, mapLinkage));
        QVERIFY(ZoneEventTriggerCameraSession::Insert({1, {3, 1}}));
        QVERIFY(linkage.SetEventConfig(6500, config));
        std::vector<ZoneEventInfo> vecRows;
        QVERIFY(ZoneEventSession::Query(kZoneID, vecRows));
        QVERIFY(!vecRows[0].TriggerEMap);
        QCOMPARE(StoredCameras(1), (std::vector<int>{3, 1}));

        config.CameraIDs = {3, 1, 2};
        QVERIFY(linkage.SetEventConfig(6500, config));
        QCOMPARE(StoredCameras(1), (std::vector<int>{3, 1, 2}));
        config.CameraIDs.clear();
        QVERIFY(linkage.SetEventConfig(6500, config));
        QCOMPARE(Count("ZoneEventTriggerCamera"), 0);
        config.CameraIDs = {5};
        QVERIFY(linkage.SetEventConfig(6500, config));
        QCOMPARE(StoredCameras(1), (std::vector<int>{5}));

        CZoneEvent::SettingMap mapLoaded;
        QVERIFY(CZoneEvent::Load(kZoneID, mapLoaded));
        QVERIFY(SameZone(mapLoaded.at(6500).Config, config));
    }

    // A setting whose camera row cannot be read does not load as a setting without camera (its
    // next change would write a second camera row): the whole load fails.
    void unreadableCamerasFailLoad()
    {
        QVERIFY(DeviceEventSession::Insert({DeviceRow(1, kPanelID, 2613)}));
        CZoneEvent::SettingMap mapZone;
        QVERIFY(CZoneEvent::CreateDefault(kZoneID, 1, mapZone));
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TABLE DeviceEventTriggerCamera"));
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TABLE ZoneEventTriggerCamera"));
        CDeviceEvent::SettingMap mapDevice{{1, {}}};
        QVERIFY(!CDeviceEvent::Load(kPanelID, mapDevice));
        QCOMPARE(mapDevice.size(), size_t(1)); // untouched
        CZoneEvent::SettingMap mapLoaded;
        QVERIFY(!CZoneEvent::Load(kZoneID, mapLoaded));
        QVERIFY(mapLoaded.empty());
    }

    // Zones know one type; a zone without a setting keeps a change in memory only.
    void zoneTypes()
    {
        CZoneEvent::SettingMap mapLinkage;
        QVERIFY(CZoneEvent::CreateDefault(kZoneID, 1, mapLinkage));
        CZoneEvent linkage(kZoneID, mapLinkage);
        ZoneConfig config;
        config.AlarmSoundID = 77;
        QVERIFY(!linkage.GetEventConfig(config, 6501));
        QCOMPARE(config.AlarmSoundID, 77);
        QVERIFY(!linkage.SetEventConfig(6501, config));
        QCOMPARE(linkage.GetSettings().size(), size_t(1));
        QCOMPARE(linkage.GetSettings().at(6500).Config.AlarmSoundID, 6);

        CZoneEvent withoutRow(kZoneID + 1, {});
        QVERIFY(withoutRow.GetEventConfig(config, 6500));
        QVERIFY(SameZone(config, ZoneConfig()));
        config.CameraIDs = {2};
        config.TriggerVideo = true;
        QVERIFY(withoutRow.SetEventConfig(6500, config));
        QCOMPARE(Count("ZoneEvent"), 1);
        QCOMPARE(Count("ZoneEventTriggerCamera"), 0);
        ZoneConfig read;
        QVERIFY(withoutRow.GetEventConfig(read, 6500));
        QVERIFY(SameZone(read, config));
    }

    // Host threads read the settings while the user-interface thread changes them (the sanitizer
    // build reports an unguarded map).
    void readsFromAnotherThread()
    {
        CZoneEvent::SettingMap mapLinkage;
        QVERIFY(CZoneEvent::CreateDefault(kZoneID, 1, mapLinkage));
        CZoneEvent zoneLinkage(kZoneID, mapLinkage);
        CDeviceEvent deviceLinkage(kPanelID, {});
        std::atomic<bool> bStop{false};
        std::atomic<int> iReads{0};
        std::thread reader(
            [&]
            {
                while (!bStop.load())
                {
                    ZoneConfig zone;
                    DeviceConfig device;
                    if (zoneLinkage.GetEventConfig(zone, 6500) &&
                        deviceLinkage.GetEventConfig(device, 2614) && zone.CameraIDs.size() < 3)
                        ++iReads;
                }
            });
        for (int i = 0; i < 100; ++i)
        {
            ZoneConfig zone;
            zone.CameraIDs = i % 2 ? std::vector<int>{1, 2} : std::vector<int>{};
            QVERIFY(zoneLinkage.SetEventConfig(6500, zone));
            DeviceConfig device;
            device.TriggerCameraID = i;
            QVERIFY(deviceLinkage.SetEventConfig(2614, device));
        }
        QTRY_VERIFY(iReads.load() > 0);
        bStop.store(true);
        reader.join();
    }

    // The bulk read of every panel's elements gives what each panel's own read gives.
    void storedElementsBulkAndPerPanelAgree()
    {
        using namespace ElementTest;
        QVERIFY(InsertArea(1, kPanelID, "House", 1) && InsertArea(2, 9, "Barn", 1));
        QVERIFY(InsertZone(4, kPanelID, "Hall", 2) && InsertZone(5, kPanelID, "Door", 3) &&
                InsertZone(6, 9, "Gate", 1));
        QVERIFY(InsertOutput(1, 9, "Siren", 1));
        CZoneEvent::SettingMap mapUnused;
        QVERIFY(CZoneEvent::CreateDefault(4, 1, mapUnused) && CZoneEvent::CreateDefault(6, 2, mapUnused));
        QVERIFY(ZoneEventTriggerCameraSession::Insert({2, {8, 7}}));

        std::map<int, StoredElements> mapAll;
        QVERIFY(StoredElements::QueryAll(mapAll));
        QCOMPARE(mapAll.size(), size_t(2));
        for (int iDeviceID : {kPanelID, 9})
        {
            StoredElements one;
            QVERIFY(StoredElements::Query(iDeviceID, one));
            const StoredElements& bulk = mapAll.at(iDeviceID);
            QCOMPARE(bulk.vecAreas.size(), one.vecAreas.size());
            QCOMPARE(bulk.vecZones.size(), one.vecZones.size());
            QCOMPARE(bulk.vecOutputs.size(), one.vecOutputs.size());
            for (size_t i = 0; i < one.vecZones.size(); ++i)
                QCOMPARE(bulk.vecZones[i].ID, one.vecZones[i].ID);
            QCOMPARE(bulk.mapZoneLinkage.size(), one.mapZoneLinkage.size());
            for (const auto& [iZoneID, mapSettings] : one.mapZoneLinkage)
                QVERIFY(
                    SameZone(bulk.mapZoneLinkage.at(iZoneID).at(6500).Config, mapSettings.at(6500).Config));
        }
        QCOMPARE(mapAll.at(9).mapZoneLinkage.at(6).at(6500).Config.CameraIDs, (std::vector<int>{8, 7}));
        QCOMPARE(mapAll.at(kPanelID).mapZoneLinkage.count(5), size_t(0));
    }
};

QTEST_GUILESS_MAIN(tst_Linkage)
#include "tst_linkage.moc"

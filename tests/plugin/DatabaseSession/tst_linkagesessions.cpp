// The linkage tables (DeviceEvent, DeviceEventTriggerCamera, ZoneEvent, ZoneEventTriggerCamera),
// the DeviceGuard and DeviceEventNumber rows, the camera-list text, and the deletions that take a
// panel's or a zone's rows along with it.

#include "DatabaseTestHome.h"
#include "SessionTestSupport.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/CameraIDsText.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventNumberSession.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <QtTest>

using namespace CorvaneDevicePlugin;

namespace
{

// The settings of both event tables in one shape, in the order DeviceEvent stores them.
struct CSettings
{
    // The order of the members matters: FromEvent and eventColumns fill this struct by position,
    // and two swapped flags would still compile.
    int ID, OwnerID, EventType;
    bool TriggerAlarmSound, TriggerSendEmail;
    int AlarmSoundID;
    bool TriggerEMap, TriggerVideo, TriggerTVWall;
    // QCOMPARE needs this operator. A field left out of it would go unnoticed by the column tests.
    bool operator==(const CSettings& o) const
    {
        return ID == o.ID && OwnerID == o.OwnerID && EventType == o.EventType &&
               TriggerAlarmSound == o.TriggerAlarmSound && TriggerSendEmail == o.TriggerSendEmail &&
               AlarmSoundID == o.AlarmSoundID && TriggerEMap == o.TriggerEMap &&
               TriggerVideo == o.TriggerVideo && TriggerTVWall == o.TriggerTVWall;
    }
};

// QCOMPARE finds this overload through the argument's type and prints its text when two settings
// differ. QTest takes ownership of the returned buffer and frees it, so it has to be a fresh
// allocation, as QTest::toString makes it.
char* toString(const CSettings& s)
{
    return QTest::toString(
        QStringLiteral("{ID %1, owner %2, type %3, sound %4, email %5, soundID %6, emap %7, "
                       "video %8, tvwall %9}")
            .arg(s.ID)
            .arg(s.OwnerID)
            .arg(s.EventType)
            .arg(s.TriggerAlarmSound)
            .arg(s.TriggerSendEmail)
            .arg(s.AlarmSoundID)
            .arg(s.TriggerEMap)
            .arg(s.TriggerVideo)
            .arg(s.TriggerTVWall));
}

// The two event tables differ in their session and in the column that names the row's owner.
template <class TInfo> struct CEventTable;
// The primary template has no definition, so using the helpers below with another row type stops
// at compile time.
template <> struct CEventTable<DeviceEventInfo>
{
    using Session = DeviceEventSession;
    // A pointer to member lets ToEvent and FromEvent reach the owner column with the same
    // expression for both row types, although its name differs.
    static constexpr int32_t DeviceEventInfo::*Owner = &DeviceEventInfo::DeviceID;
};
template <> struct CEventTable<ZoneEventInfo>
{
    using Session = ZoneEventSession;
    static constexpr int32_t ZoneEventInfo::*Owner = &ZoneEventInfo::ZoneID;
};

// Assigns by member name, so the order in which the row type declares its fields does not matter
// here. The owner goes through the pointer from CEventTable, which lands in DeviceID or ZoneID.
template <class TInfo> TInfo ToEvent(const CSettings& s)
{
    TInfo info;
    info.ID = s.ID;
    info.*CEventTable<TInfo>::Owner = s.OwnerID;
    info.EventType = s.EventType;
    info.TriggerAlarmSound = s.TriggerAlarmSound;
    info.TriggerSendEmail = s.TriggerSendEmail;
    info.AlarmSoundID = s.AlarmSoundID;
    info.TriggerEMap = s.TriggerEMap;
    info.TriggerVideo = s.TriggerVideo;
    info.TriggerTVWall = s.TriggerTVWall;
    return info;
}

template <class TInfo> CSettings FromEvent(const TInfo& i)
{
    const int32_t iOwnerID = i.*CEventTable<TInfo>::Owner;
    // Filled by position, so this list has to follow the declaration order of CSettings.
    return CSettings{i.ID,           iOwnerID,      i.EventType,    i.TriggerAlarmSound, i.TriggerSendEmail,
                     i.AlarmSoundID, i.TriggerEMap, i.TriggerVideo, i.TriggerTVWall};
}

// Writes one row through the table's session, updates it, and reads what each step left; nothing
// when a step did not answer as it should (an update of a row that is not there must fail).
template <class TInfo>
std::vector<CSettings> InsertUpdateQuery(const CSettings& inserted, const CSettings& updated)
{
    using TSession = typename CEventTable<TInfo>::Session;
    // Not cleared between the two queries below. Query appends, so the result holds the row as
    // inserted first and the row as updated second.
    std::vector<TInfo> vecInfo;
    CSettings missing = updated;
    // With ID 4 this gives 1004, an ID that no row has, so the update with it has to be refused.
    missing.ID += 1000;
    // The order of the operands is the test: insert, read, change, try the change of the missing
    // row, read again. The second read comes after the refused update, so it would also show
    // damage done by that one. The first step with a wrong answer ends the chain, and the empty
    // result then fails the caller's size check.
    if (!TSession::Insert({ToEvent<TInfo>(inserted)}) || !TSession::Query(inserted.OwnerID, vecInfo) ||
        !TSession::Update(ToEvent<TInfo>(updated)) || TSession::Update(ToEvent<TInfo>(missing)) ||
        !TSession::Query(inserted.OwnerID, vecInfo))
        return {};
    std::vector<CSettings> vecRead;
    for (const TInfo& info : vecInfo)
        vecRead.push_back(FromEvent(info));
    return vecRead;
}

std::vector<CSettings> InsertUpdateQuery(const QString& strTable, const CSettings& inserted,
                                         const CSettings& updated)
{
    // Turns the table name of a data row into a template argument. Any name other than DeviceEvent
    // is taken as ZoneEvent.
    return strTable == QLatin1String("DeviceEvent") ? InsertUpdateQuery<DeviceEventInfo>(inserted, updated)
                                                    : InsertUpdateQuery<ZoneEventInfo>(inserted, updated);
}

// Takes the list by value and moves it into the record, so a caller can pass a braced list without
// a second copy.
ZoneEventTriggerCameraInfo ZoneCameras(int iZoneEventID, std::vector<int> vecCameraIDs)
{
    ZoneEventTriggerCameraInfo info;
    info.ZoneEventID = iZoneEventID;
    info.CameraIDs = std::move(vecCameraIDs);
    return info;
}

int Count(const char* szTable)
{
    // The table name is pasted into the statement, since SQL cannot bind a table name as a
    // parameter; the callers pass names written out in this file.
    return QueryNumber(std::string("SELECT COUNT(*) FROM ") + szTable);
}

// Two panels (1, 2), each with its panel row, one device event row (10 + panel) with its camera,
// its guard row, an area and an output (both ID = panel), and two zones (panel * 10 + 1, + 2) with
// one zone event row each (the zone ID + 100) and its camera list.
void InsertTwoPanels()
{
    // QVERIFY returns only from this helper when it fails. The failure is recorded, but the
    // calling test goes on with the rows written so far, so the first message is the one to look
    // at.
    for (int iPanel : {1, 2})
    {
        CorvaneDeviceInfo panel;
        panel.ID = iPanel;
        QVERIFY(CorvaneDeviceSession::Insert(panel));
        SubSystemInfo area;
        area.ID = iPanel;
        area.DeviceID = iPanel;
        QVERIFY(SubSystemSession::Insert(area));
        AlarmOutputInfo output;
        output.ID = iPanel;
        output.DeviceID = iPanel;
        QVERIFY(AlarmOutputSession::Insert(output));
        DeviceEventInfo deviceEvent;
        // Gives event 11 with camera 71 to panel 1 and event 12 with camera 72 to panel 2. Event
        // 12 of panel 2 has the same number as zone 12 of panel 1, so a deletion that mixes up the
        // two kinds of ID would hit the wrong panel.
        deviceEvent.ID = 10 + iPanel;
        deviceEvent.DeviceID = iPanel;
        deviceEvent.EventType = 2613;
        QVERIFY(DeviceEventSession::Insert({deviceEvent}));
        QVERIFY(
            DeviceEventTriggerCameraSession::Insert(DeviceEventTriggerCameraInfo{10 + iPanel, 70 + iPanel}));
        // The switch is off for panel 1 and on for panel 2, so a value read from the other panel's
        // row is noticed.
        QVERIFY(DeviceGuardSession::Insert(iPanel == 2, iPanel));
        QVERIFY(DeviceEventNumberSession::Store(iPanel, "PANEL-" + std::to_string(iPanel), 100 + iPanel));
        // Panel 1 gets zones 11 and 12 with events 111 and 112, panel 2 gets zones 21 and 22 with
        // events 121 and 122. The camera list of zone 11 is {11, 1}, so each list names its zone.
        // The tests below rely on these numbers.
        for (int iZone : {iPanel * 10 + 1, iPanel * 10 + 2})
        {
            ZoneInfo zone;
            zone.ID = iZone;
            zone.DeviceID = iPanel;
            zone.No = iZone;
            QVERIFY(ZoneSession::Insert(zone));
            ZoneEventInfo zoneEvent;
            zoneEvent.ID = iZone + 100;
            zoneEvent.ZoneID = iZone;
            zoneEvent.EventType = 6500;
            QVERIFY(ZoneEventSession::Insert({zoneEvent}));
            QVERIFY(ZoneEventTriggerCameraSession::Insert(ZoneCameras(iZone + 100, {iZone, 1})));
        }
    }
}

} // namespace

// The tests count whole tables and use fixed IDs, so each one, and each data row, needs to start
// from empty tables that have their full schema again: some tests drop a table, a key or an index,
// or add a trigger.
class TestLinkageSessions : public CSessionTestCase
{
    Q_OBJECT

private slots:
    void cameraIdsWrite_data()
    {
        QTest::addColumn<std::vector<int>>("cameraIDs");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << std::vector<int>{7} << "7";
        QTest::newRow("7, 8") << std::vector<int>{7, 8} << "7,8";
        QTest::newRow("12, 5, 40") << std::vector<int>{12, 5, 40} << "12,5,40";
        // The literal 2147483648 does not fit an int, so the smallest int is written as
        // -2147483647 - 1.
        QTest::newRow("negative and extremes")
            << std::vector<int>{-1, 2147483647, -2147483647 - 1} << "-1,2147483647,-2147483648";
        QTest::newRow("empty") << std::vector<int>{} << "";
    }
    void cameraIdsWrite()
    {
        QFETCH(std::vector<int>, cameraIDs);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(CameraIDsText::Write(cameraIDs)), text);
        // The text is also read back, so each row checks that Write and Read are inverses, the
        // empty list and the empty text included.
        QCOMPARE(CameraIDsText::Read(text.toStdString()), cameraIDs);
    }

    void cameraIdsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<int>>("cameraIDs");
        // Two commas in a row enclose an empty piece, which adds no ID, not even a 0.
        QTest::newRow("7,,8") << "7,,8" << std::vector<int>{7, 8};
        QTest::newRow(",7,8") << ",7,8" << std::vector<int>{7, 8};
        QTest::newRow("7,8,") << "7,8," << std::vector<int>{7, 8};
        QTest::newRow(",") << "," << std::vector<int>{};
        QTest::newRow("leading blanks") << " 7,\t8" << std::vector<int>{7, 8};
        // A number ends at its first non-digit and the rest up to the next comma is dropped: "5x"
        // gives 5, and "9 3" gives 9 without the 3.
        QTest::newRow("stops at a non-digit") << "5x,9 3" << std::vector<int>{5, 9};
        QTest::newRow("keeps order and repeats") << "3,1,3" << std::vector<int>{3, 1, 3};
        QTest::newRow("no number is skipped") << "a,-,7" << std::vector<int>{7};
        // 2147483648 is one more than an int can hold and the second number exceeds 64 bits as
        // well. Both are left out, not clamped or wrapped, and reading goes on to the 4.
        QTest::newRow("out of range is skipped")
            << "2147483648,99999999999999999999,4" << std::vector<int>{4};
    }
    void cameraIdsRead()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<int>, cameraIDs);
        QCOMPARE(CameraIDsText::Read(text.toStdString()), cameraIDs);
    }

    // One flag (and a distinct sound) per row: a column read or written in another place shows
    // up in one of them. The two tables keep AlarmSoundID in different columns.
    void eventColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("flag");
        // Two tables times five flags give ten data rows, each with its own name, so a failure
        // points at one column of one table.
        for (const char* szTable : {"DeviceEvent", "ZoneEvent"})
            for (int iFlag = 0; iFlag < 5; ++iFlag)
                QTest::newRow(qPrintable(QStringLiteral("%1 flag %2").arg(szTable).arg(iFlag)))
                    << QString::fromLatin1(szTable) << iFlag;
    }
    void eventColumns()
    {
        QFETCH(QString, table);
        QFETCH(int, flag);
        // A flag is set when "is the chosen one" equals bOn. For flag 2, bOn = true sets only
        // TriggerEMap, and bOn = false sets the other four. The update therefore flips all five
        // flags, and an update that leaves one of them out is caught.
        auto settings = [flag](int iType, int iSound, bool bOn)
        {
            return CSettings{4,
                             9,
                             iType,
                             (flag == 0) == bOn,
                             (flag == 1) == bOn,
                             iSound,
                             (flag == 2) == bOn,
                             (flag == 3) == bOn,
                             (flag == 4) == bOn};
        };
        // ID 4 and owner 9 stay the same in both settings, because the update finds its row by ID
        // and the reads go by owner. Type and sound change, from 2613 to 2614 and from 6 to 11.
        const CSettings inserted = settings(2613, 6, true);
        const CSettings updated = settings(2614, 11, false);
        const std::vector<CSettings> vecRead = InsertUpdateQuery(table, inserted, updated);
        // One entry from before the update and one from after it. A step that went wrong gives 0
        // here, which also protects the indexing below.
        QCOMPARE(vecRead.size(), size_t(2));
        QCOMPARE(vecRead[0], inserted);
        QCOMPARE(vecRead[1], updated);
    }

    // Ordered by event type whatever the IDs; only the owner's rows; appended.
    void eventsOrderedByType()
    {
        // Walking an index can hand out rows in sorted order by chance. Without one, the order
        // checked below has to come from the query itself.
        QVERIFY(DropKeysAndIndexes("DeviceEvent"));
        QVERIFY(DropKeysAndIndexes("ZoneEvent"));
        std::vector<DeviceEventInfo> vecInsert;
        // The IDs rise while the types fall, so rows in ID or insertion order would start with
        // 5000 instead of 100.
        for (const auto& row : std::vector<std::pair<int, int>>{{1, 5000}, {2, 2613}, {3, 100}})
        {
            DeviceEventInfo info;
            info.ID = row.first;
            info.DeviceID = 7;
            info.EventType = row.second;
            vecInsert.push_back(info);
        }
        DeviceEventInfo other;
        other.ID = 4;
        other.DeviceID = 8;
        // Type 1 is the lowest of all, so this row of panel 8 would come first among the rows read
        // if the query let other owners through.
        other.EventType = 1;
        vecInsert.push_back(other);
        QVERIFY(DeviceEventSession::Insert(vecInsert));

        // Starts with one default entry. It has to survive at the front with its ID of -1,
        // followed by the three rows of panel 7, which makes four.
        std::vector<DeviceEventInfo> vecRead(1);
        DeviceEventSession::Query(7, vecRead);
        QCOMPARE(vecRead.size(), size_t(4));
        QCOMPARE(vecRead[0].ID, -1);
        QCOMPARE(vecRead[1].EventType, 100);
        QCOMPARE(vecRead[2].EventType, 2613);
        QCOMPARE(vecRead[3].EventType, 5000);

        for (const auto& row : std::vector<std::pair<int, int>>{{1, 6502}, {2, 6500}})
        {
            ZoneEventInfo info;
            info.ID = row.first;
            info.ZoneID = 3;
            info.EventType = row.second;
            QVERIFY(ZoneEventSession::Insert({info}));
        }
        // Starts empty this time, so the size is just the two rows; again the higher ID has the
        // lower type and comes first.
        std::vector<ZoneEventInfo> vecZoneRead;
        ZoneEventSession::Query(3, vecZoneRead);
        QCOMPARE(vecZoneRead.size(), size_t(2));
        QCOMPARE(vecZoneRead[0].EventType, 6500);
        QCOMPARE(vecZoneRead[1].EventType, 6502);
    }

    // A failing row stops the batch and reports it.
    void eventInsertStopsAtFailure()
    {
        DeviceEventInfo first;
        first.ID = 1;
        first.DeviceID = 7;
        DeviceEventInfo second = first; // same ID: refused
        DeviceEventInfo third = first;
        third.ID = 3;
        QVERIFY(!DeviceEventSession::Insert({first, second, third}));
        // One row means two things: the third was not stored after the refusal of the second, and
        // the first was not rolled back. A caller that wants all or nothing has to provide its own
        // transaction.
        QCOMPARE(Count("DeviceEvent"), 1);
    }

    void deviceTriggerCamera()
    {
        DeviceEventTriggerCameraInfo info;
        // With no row the record keeps its default values of -1, so the caller has to go by the
        // result and not by the contents.
        QCOMPARE(DeviceEventTriggerCameraSession::Query(5, info), EQueryResult::kNotFound);
        QCOMPARE(info.CameraID, -1);
        QCOMPARE(info.DeviceEventID, -1);

        QVERIFY(DeviceEventTriggerCameraSession::Insert(DeviceEventTriggerCameraInfo{5, 17}));
        // A second event that the changes to event 5 must leave alone; it is looked up again at
        // the end.
        QVERIFY(DeviceEventTriggerCameraSession::Insert(DeviceEventTriggerCameraInfo{6, 18}));
        QCOMPARE(DeviceEventTriggerCameraSession::Query(5, info), EQueryResult::kFound);
        QCOMPARE(info.DeviceEventID, 5);
        QCOMPARE(info.CameraID, 17);

        QVERIFY(DeviceEventTriggerCameraSession::Update(DeviceEventTriggerCameraInfo{5, 23}));
        QCOMPARE(DeviceEventTriggerCameraSession::Query(5, info), EQueryResult::kFound);
        QCOMPARE(info.CameraID, 23);

        QVERIFY(DeviceEventTriggerCameraSession::DeleteByEvent(5));
        // The row is gone: neither a change nor a removal of it happens.
        QVERIFY(!DeviceEventTriggerCameraSession::Update(DeviceEventTriggerCameraInfo{5, 24}));
        QVERIFY(!DeviceEventTriggerCameraSession::DeleteByEvent(5));
        // A new record, because info still holds camera 23 from the last read and could not show
        // that nothing was filled in.
        DeviceEventTriggerCameraInfo after;
        QCOMPARE(DeviceEventTriggerCameraSession::Query(5, after), EQueryResult::kNotFound);
        QCOMPARE(after.CameraID, -1);
        QCOMPARE(DeviceEventTriggerCameraSession::Query(6, after), EQueryResult::kFound);
        QCOMPARE(after.CameraID, 18);
    }

    void zoneTriggerCameras()
    {
        // Camera 99 is a marker: it has to stay when no row is found and to disappear once a row
        // is read.
        ZoneEventTriggerCameraInfo info = ZoneCameras(-1, {99});
        QCOMPARE(ZoneEventTriggerCameraSession::Query(5, info), EQueryResult::kNotFound);
        QCOMPARE(info.CameraIDs, std::vector<int>{99});

        QVERIFY(ZoneEventTriggerCameraSession::Insert(ZoneCameras(5, {12, 5, 40})));
        // Reads the column without the session, so the stored format is checked by itself. If
        // writing and reading changed together, a round trip alone would still pass.
        QCOMPARE(QueryText("SELECT CameraIDs FROM ZoneEventTriggerCamera WHERE ZoneEventID = 5"),
                 std::string("12,5,40"));
        QCOMPARE(ZoneEventTriggerCameraSession::Query(5, info), EQueryResult::kFound);
        QCOMPARE(info.ZoneEventID, 5);
        QCOMPARE(info.CameraIDs, (std::vector<int>{12, 5, 40})); // replaced, not appended

        // The list shrinks from three IDs to one, so text left over from the longer list would
        // show.
        QVERIFY(ZoneEventTriggerCameraSession::Update(ZoneCameras(5, {7})));
        QCOMPARE(QueryText("SELECT CameraIDs FROM ZoneEventTriggerCamera WHERE ZoneEventID = 5"),
                 std::string("7"));

        QVERIFY(ZoneEventTriggerCameraSession::DeleteByEvent(5));
        QCOMPARE(ZoneEventTriggerCameraSession::Query(5, info), EQueryResult::kNotFound);
        QVERIFY(!ZoneEventTriggerCameraSession::Update(ZoneCameras(5, {8})));
        QVERIFY(!ZoneEventTriggerCameraSession::DeleteByEvent(5));
        QCOMPARE(ZoneEventTriggerCameraSession::Query(5, info), EQueryResult::kNotFound);
    }

    void deviceGuardOneRowPerPanel()
    {
        // Starts as true so that the stored false of panel 3 proves the value was read, while "no
        // row" has to leave it as it is.
        bool bAutoGuard = true;
        QCOMPARE(DeviceGuardSession::Query(3, bAutoGuard), EQueryResult::kNotFound);
        QCOMPARE(bAutoGuard, true);

        // The switch comes first and the panel ID second. Since bool and int convert to each
        // other, swapped arguments would compile.
        QVERIFY(DeviceGuardSession::Insert(false, 3));
        QVERIFY(DeviceGuardSession::Insert(true, 4));
        QCOMPARE(DeviceGuardSession::Query(3, bAutoGuard), EQueryResult::kFound);
        QCOMPARE(bAutoGuard, false);

        // A second insert for the same panel is refused and does not replace the row, so changing
        // the switch needs Update.
        QVERIFY(!DeviceGuardSession::Insert(true, 3));
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM DeviceGuard WHERE DeviceID = 3"), 1);

        QVERIFY(DeviceGuardSession::Update(true, 3));
        QCOMPARE(DeviceGuardSession::Query(3, bAutoGuard), EQueryResult::kFound);
        QCOMPARE(bAutoGuard, true);
        // Panel 4 goes from true to false after panel 3 went the other way, so both directions of
        // the update are covered.
        QVERIFY(DeviceGuardSession::Update(false, 4));
        QCOMPARE(DeviceGuardSession::Query(4, bAutoGuard), EQueryResult::kFound);
        QCOMPARE(bAutoGuard, false);

        QVERIFY(DeviceGuardSession::Delete(3));
        QCOMPARE(DeviceGuardSession::Query(3, bAutoGuard), EQueryResult::kNotFound);
        // Deleting the row of panel 3 leaves the row of panel 4 in place.
        QCOMPARE(DeviceGuardSession::Query(4, bAutoGuard), EQueryResult::kFound);
        // The switch of a panel without a row is not stored; deleting the row it lacks is no
        // failure, so that such a panel can still be deleted.
        QVERIFY(!DeviceGuardSession::Update(true, 3));
        QCOMPARE(DeviceGuardSession::Query(3, bAutoGuard), EQueryResult::kNotFound);
        QVERIFY(DeviceGuardSession::Delete(3));
    }

    // A single-row read that fails is not "no row": its caller must not write a fresh row over
    // what it could not read. The record is untouched either way.
    void singleRowReadFails_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("guard") << "DeviceGuard";
        QTest::newRow("panel camera") << "DeviceEventTriggerCamera";
        QTest::newRow("zone cameras") << "ZoneEventTriggerCamera";
    }
    void singleRowReadFails()
    {
        QFETCH(QString, table);
        // With its table gone the SELECT cannot even be prepared, which gives a database error
        // instead of an empty result.
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TABLE " + table.toStdString()));
        // Each output starts with a value that differs from its default, so a read that resets its
        // output before failing is caught.
        bool bAutoGuard = true;
        DeviceEventTriggerCameraInfo camera{5, 17};
        ZoneEventTriggerCameraInfo cameras = ZoneCameras(5, {99});
        // Starts as kFound, so the expected kFailed can only come from the call.
        EQueryResult eRead = EQueryResult::kFound;
        if (table == QLatin1String("DeviceGuard"))
            eRead = DeviceGuardSession::Query(3, bAutoGuard);
        else if (table == QLatin1String("DeviceEventTriggerCamera"))
            eRead = DeviceEventTriggerCameraSession::Query(5, camera);
        else
            eRead = ZoneEventTriggerCameraSession::Query(5, cameras);
        QCOMPARE(eRead, EQueryResult::kFailed);
        QVERIFY(bAutoGuard);
        QCOMPARE(camera.CameraID, 17);
        QCOMPARE(cameras.CameraIDs, std::vector<int>{99});
    }

    // A zone's linkage goes with it; the panel's other zones and the other panel keep theirs.
    void deleteZoneLinkage()
    {
        InsertTwoPanels();
        // Camera rows know their zone event but not their zone, so they are found through the
        // ZoneEvent rows. They have to go first: once the events are deleted, nothing links them
        // to zone 11 any more.
        QVERIFY(ZoneEventTriggerCameraSession::DeleteByZone(11));
        QVERIFY(ZoneEventSession::DeleteByZone(11));

        std::vector<ZoneEventInfo> vecEvents;
        ZoneEventSession::Query(11, vecEvents);
        QVERIFY(vecEvents.empty());
        ZoneEventTriggerCameraInfo cameras;
        // Event 111 belongs to zone 11 (11 + 100). The fixture has four zone events and four
        // camera lists, so three of each remain.
        QCOMPARE(ZoneEventTriggerCameraSession::Query(111, cameras), EQueryResult::kNotFound);
        QCOMPARE(Count("ZoneEvent"), 3);
        QCOMPARE(Count("ZoneEventTriggerCamera"), 3);
        // Zone 12 is on the same panel, so this read would fail if the deletion had gone by panel.
        QCOMPARE(ZoneEventTriggerCameraSession::Query(112, cameras), EQueryResult::kFound);
        QCOMPARE(cameras.CameraIDs, (std::vector<int>{12, 1}));
    }

    // Rows left under zone IDs above the highest zone (whose zones an older version removed) go in
    // one call before new zones take those IDs; the existing zones keep theirs.
    void deleteLeftoversAboveHighestZone()
    {
        InsertTwoPanels();
        // Zone 23 is the first ID above the highest zone and 30 leaves a gap, so the deletion has
        // to cover a range and not just the next ID. Neither gets a Zone row.
        for (int iLeftZone : {23, 30})
        {
            ZoneEventInfo leftover;
            leftover.ID = iLeftZone + 100;
            leftover.ZoneID = iLeftZone;
            leftover.EventType = 6500;
            QVERIFY(ZoneEventSession::Insert({leftover}));
            QVERIFY(ZoneEventTriggerCameraSession::Insert(ZoneCameras(iLeftZone + 100, {5})));
        }
        int iMaxZoneID = 0;
        QVERIFY(ZoneSession::GetMaxID(iMaxZoneID));
        // The highest ID comes from the zones themselves; the leftover rows under 23 and 30 do not
        // raise it.
        QCOMPARE(iMaxZoneID, 22);
        // The camera rows go before the events here too, since their zone is known only through
        // the events.
        QVERIFY(ZoneEventTriggerCameraSession::DeleteByZoneAbove(22));
        QVERIFY(ZoneEventSession::DeleteByZoneAbove(22));
        // Of six rows, the two for zones 23 and 30 are gone. The bound is exclusive: zone 22 keeps
        // its event 122, as the two maximum checks show.
        QCOMPARE(Count("ZoneEvent"), 4);
        QCOMPARE(Count("ZoneEventTriggerCamera"), 4);
        QCOMPARE(QueryNumber("SELECT MAX(ZoneID) FROM ZoneEvent"), 22);
        QCOMPARE(QueryNumber("SELECT MAX(ZoneEventID) FROM ZoneEventTriggerCamera"), 122);
    }

    // Every row of a panel goes in one call; the other panel keeps all of its rows. A panel whose
    // rows are gone already (its panel row too) is deleted without a failure.
    void deleteDeviceRows()
    {
        InsertTwoPanels();
        QVERIFY(CorvaneDeviceSession::DeleteDeviceRows(1));

        for (const char* szTable :
             {"CorvaneDevice", "DeviceEvent", "DeviceEventTriggerCamera", "DeviceGuard", "DeviceEventNumber",
              "SubSystem", "Zone", "ZoneEvent", "ZoneEventTriggerCamera", "AlarmOutput"})
            QVERIFY2(Count(szTable) == (QByteArray(szTable).startsWith("Zone") ? 2 : 1), szTable);
        // The counts alone could hide that the wrong panel was deleted, so the remaining rows are
        // now checked to be those of panel 2.
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent WHERE ZoneID IN (21, 22)"), 2);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEventTriggerCamera WHERE ZoneEventID IN (121, 122)"),
                 2);
        QCOMPARE(QueryNumber("SELECT CameraID FROM DeviceEventTriggerCamera WHERE DeviceEventID = 12"), 72);
        QCOMPARE(QueryNumber("SELECT ID FROM CorvaneDevice"), 2);
        // Starts as false because panel 2 has the switch on, so the value checked has to come from
        // the row.
        bool bAutoGuard = false;
        QCOMPARE(DeviceGuardSession::Query(2, bAutoGuard), EQueryResult::kFound);
        QVERIFY(bAutoGuard);
        QCOMPARE(QueryNumber("SELECT DeviceID FROM DeviceEventNumber"), 2);

        // The second call finds no rows at all for panel 1 and still succeeds, without touching
        // panel 2.
        QVERIFY(CorvaneDeviceSession::DeleteDeviceRows(1));
        QCOMPARE(Count("CorvaneDevice"), 1);
    }

    // A panel's delivered event number: no row, stored, replaced (still one row), read back with
    // the panel ID it was stored for, deleted with no effect on another panel's; a failed read is
    // not "no row", and leaves the outputs alone.
    void eventNumberRows()
    {
        // Both outputs start with values that no test row stores, so any write on "no row" would
        // show.
        std::string strPanelId = "untouched";
        int64_t iNumber = -7;
        QCOMPARE(DeviceEventNumberSession::Query(1, strPanelId, iNumber), EQueryResult::kNotFound);
        QCOMPARE(strPanelId, std::string("untouched"));
        QCOMPARE(iNumber, int64_t(-7));

        QVERIFY(DeviceEventNumberSession::Store(1, "AB12CD34", 41));
        // The second store for panel 1 replaces the first. 5000000000 is above 4294967296, the
        // number of values in 32 bits, so a narrower column binding or read would change it.
        QVERIFY(DeviceEventNumberSession::Store(1, "AB12CD34", 5000000000)); // past 32 bits
        // The apostrophe would end a string literal early if the ID were pasted into the SQL text.
        QVERIFY(DeviceEventNumberSession::Store(2, "O'Brien", 3));
        // Three stores, but only two panels, so two rows.
        QCOMPARE(Count("DeviceEventNumber"), 2);
        QCOMPARE(DeviceEventNumberSession::Query(1, strPanelId, iNumber), EQueryResult::kFound);
        QCOMPARE(strPanelId, std::string("AB12CD34"));
        QCOMPARE(iNumber, int64_t(5000000000));

        QVERIFY(DeviceEventNumberSession::DeleteByDevice(1));
        QVERIFY(DeviceEventNumberSession::DeleteByDevice(1)); // none left: no failure
        QCOMPARE(DeviceEventNumberSession::Query(1, strPanelId, iNumber), EQueryResult::kNotFound);
        QCOMPARE(DeviceEventNumberSession::Query(2, strPanelId, iNumber), EQueryResult::kFound);
        QCOMPARE(strPanelId, std::string("O'Brien"));

        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TABLE DeviceEventNumber"));
        // Set back to the marker, because the last read left "O'Brien" in it and an unwanted write
        // has to be visible.
        strPanelId = "untouched";
        QCOMPARE(DeviceEventNumberSession::Query(2, strPanelId, iNumber), EQueryResult::kFailed);
        QCOMPARE(strPanelId, std::string("untouched"));
        QVERIFY(!DeviceEventNumberSession::Store(2, "AB12CD34", 4));
    }

    void deleteDeviceRowsFailsWhole_data()
    {
        QTest::addColumn<QString>("table");
        // The first and the last statement, and one between.
        QTest::newRow("zone cameras") << "ZoneEventTriggerCamera";
        // A failure here comes after some of the deletions have been done, so those have to be
        // undone.
        QTest::newRow("areas") << "SubSystem";
        QTest::newRow("panel row") << "CorvaneDevice";
    }
    // A statement that fails part-way leaves every row of the panel in place, those that earlier
    // statements had removed too; and inside a caller's transaction it fails that as well.
    void deleteDeviceRowsFailsWhole()
    {
        QFETCH(QString, table);
        InsertTwoPanels();
        const std::string strTable = table.toStdString();
        // The trigger makes any DELETE that reaches a row of this table fail. SQLite runs triggers
        // per row, so a statement that matches nothing would pass; the panel's rows have to exist
        // before the call.
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER Refuse BEFORE DELETE ON " + strTable +
                                                " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const char* const aTables[] = {"CorvaneDevice", "DeviceEvent",       "DeviceEventTriggerCamera",
                                       "DeviceGuard",   "DeviceEventNumber", "SubSystem",
                                       "Zone",          "ZoneEvent",         "ZoneEventTriggerCamera",
                                       "AlarmOutput"};
        // The counts are taken after the inserts and compared after the failed call, so the test
        // does not depend on how many rows the fixture makes.
        std::map<std::string, int> mapBefore;
        for (const char* szTable : aTables)
            mapBefore[szTable] = Count(szTable);

        QVERIFY(!CorvaneDeviceSession::DeleteDeviceRows(1));
        for (const char* szTable : aTables)
            QVERIFY2(Count(szTable) == mapBefore[szTable], szTable);

        {
            // The inner deletion runs within this transaction. Zone 22 belongs to the other panel,
            // so its removal is work of the caller that succeeded before the failure.
            CDatabaseTransaction outer;
            QVERIFY(ZoneSession::DeleteByID(22));
            QVERIFY(!CorvaneDeviceSession::DeleteDeviceRows(1));
            // A failed inner step makes the outer commit report failure, even though the caller's
            // own statement had succeeded.
            QVERIFY(!outer.Commit());
        }
        // Checked after the block, when outer has been destroyed and its transaction is over: zone
        // 22 is back.
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM Zone WHERE ID = 22"), 1);
    }

    // The bulk reads of the loading path give what the per-owner queries give.
    void queryAllMatchesQueries()
    {
        for (const char* szTable : {"DeviceEvent", "DeviceEventTriggerCamera", "DeviceGuard", "ZoneEvent",
                                    "ZoneEventTriggerCamera"})
            QVERIFY(DropKeysAndIndexes(szTable));
        InsertTwoPanels();
        // Gives panel 1 a second event, which has no camera, so the comparison below also meets an
        // event without a camera row.
        DeviceEventInfo extra;
        extra.ID = 30;
        extra.DeviceID = 1;
        extra.EventType = 100; // sorts before the panel's 2613 row
        QVERIFY(DeviceEventSession::Insert({extra}));
        ZoneEventInfo extraZone;
        // ID 1 is lower than 112, the other event of zone 12, but type 6501 is higher than 6500,
        // so order by ID and order by type differ. This event has no camera list.
        extraZone.ID = 1;
        extraZone.ZoneID = 12;
        extraZone.EventType = 6501;
        QVERIFY(ZoneEventSession::Insert({extraZone}));

        std::map<int, std::vector<DeviceEventInfo>> mapDeviceEvents;
        QVERIFY(DeviceEventSession::QueryAll(mapDeviceEvents));
        std::map<int, DeviceEventTriggerCameraInfo> mapDeviceCameras;
        QVERIFY(DeviceEventTriggerCameraSession::QueryAll(mapDeviceCameras));
        std::map<int, bool> mapGuards;
        QVERIFY(DeviceGuardSession::QueryAll(mapGuards));
        // The sizes are checked before the maps are indexed, because operator[] adds an empty
        // entry for a missing key and would hide a missing panel.
        QCOMPARE(mapDeviceEvents.size(), size_t(2));
        QCOMPARE(mapDeviceEvents[1].size(), size_t(2));
        QCOMPARE(mapDeviceEvents[1][0].EventType, 100);
        // The panel with the switch off has an entry as well, so a missing key means "no row" and
        // not "off".
        QCOMPARE(mapGuards, (std::map<int, bool>{{1, false}, {2, true}}));
        for (int iPanel : {1, 2})
        {
            std::vector<DeviceEventInfo> vecEvents;
            DeviceEventSession::Query(iPanel, vecEvents);
            // Equal sizes have to be certain before the loop uses the same index on both lists.
            QCOMPARE(mapDeviceEvents[iPanel].size(), vecEvents.size());
            for (size_t i = 0; i < vecEvents.size(); ++i)
            {
                // Goes through CSettings, so all nine columns are compared at the same position,
                // which covers the order as well.
                QCOMPARE(FromEvent(mapDeviceEvents[iPanel][i]), FromEvent(vecEvents[i]));
                DeviceEventTriggerCameraInfo camera;
                const bool bHasCamera =
                    DeviceEventTriggerCameraSession::Query(vecEvents[i].ID, camera) == EQueryResult::kFound;
                // Event maps are keyed by owner, camera maps by event ID. count is used here
                // because it does not add an entry the way operator[] does.
                QCOMPARE(mapDeviceCameras.count(vecEvents[i].ID) == 1, bHasCamera);
                if (bHasCamera)
                    QCOMPARE(mapDeviceCameras[vecEvents[i].ID].CameraID, camera.CameraID);
            }
        }

        std::map<int, std::vector<ZoneEventInfo>> mapZoneEvents;
        QVERIFY(ZoneEventSession::QueryAll(mapZoneEvents));
        std::map<int, ZoneEventTriggerCameraInfo> mapZoneCameras;
        QVERIFY(ZoneEventTriggerCameraSession::QueryAll(mapZoneCameras));
        // Four zones with events, although there are five event rows: zone 12 has two. The camera
        // map has four entries too, because the extra event has none.
        QCOMPARE(mapZoneEvents.size(), size_t(4));
        QCOMPARE(mapZoneCameras.size(), size_t(4));
        for (int iZone : {11, 12, 21, 22})
        {
            std::vector<ZoneEventInfo> vecEvents;
            ZoneEventSession::Query(iZone, vecEvents);
            // As for the panels, the size check guards the indexing in the loop.
            QCOMPARE(mapZoneEvents[iZone].size(), vecEvents.size());
            for (size_t i = 0; i < vecEvents.size(); ++i)
            {
                QCOMPARE(FromEvent(mapZoneEvents[iZone][i]), FromEvent(vecEvents[i]));
                ZoneEventTriggerCameraInfo cameras;
                const bool bHasCameras =
                    ZoneEventTriggerCameraSession::Query(vecEvents[i].ID, cameras) == EQueryResult::kFound;
                QCOMPARE(mapZoneCameras.count(vecEvents[i].ID) == 1, bHasCameras);
                if (bHasCameras)
                    QCOMPARE(mapZoneCameras[vecEvents[i].ID].CameraIDs, cameras.CameraIDs);
            }
        }
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLinkageSessions)
#include "tst_linkagesessions.moc"

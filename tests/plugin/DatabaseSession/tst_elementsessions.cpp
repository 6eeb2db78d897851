// The element tables (Zone, SubSystem, AlarmOutput), the SystemMode row, and the ID allocation
// that every table with MAX(ID) + 1 shares.

#include "DatabaseTestHome.h"
#include "SessionTestSupport.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SqlValue.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/SystemModeSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<bool(int)>)
Q_DECLARE_METATYPE(std::function<bool(int&)>)

using namespace CorvaneDevicePlugin;

namespace
{

// The three element tables seen through one shape, so that each behaviour is checked on all of
// them with the same code: their statements are written separately and can differ by mistake.
struct CElement
{
    int ID;
    int DeviceID;
    std::string Name;
    int No;
    bool operator==(const CElement& other) const
    {
        return ID == other.ID && DeviceID == other.DeviceID && Name == other.Name && No == other.No;
    }
};

char* toString(const std::vector<CElement>& vecElements)
{
    QStringList listText;
    for (const CElement& element : vecElements)
        listText << QStringLiteral("{ID %1, DeviceID %2, Name '%3', No %4}")
                        .arg(element.ID)
                        .arg(element.DeviceID)
                        .arg(QString::fromStdString(element.Name))
                        .arg(element.No);
    return QTest::toString(listText.join(QLatin1Char(' ')));
}

template <class TInfo> TInfo ToInfo(const CElement& element)
{
    TInfo info;
    info.ID = element.ID;
    info.DeviceID = element.DeviceID;
    CopyToField(info.Name, element.Name);
    info.No = element.No;
    return info;
}

template <class TInfo> CElement FromInfo(const TInfo& info)
{
    return CElement{info.ID, info.DeviceID, FieldToString(info.Name), info.No};
}

template <class TInfo> std::vector<CElement> FromInfos(const std::vector<TInfo>& vecInfo)
{
    std::vector<CElement> vecElements;
    for (const TInfo& info : vecInfo)
        vecElements.push_back(FromInfo(info));
    return vecElements;
}

struct CElementTable
{
    std::function<bool(const CElement&)> insert;
    // Append to the given list or map; false when the read failed.
    std::function<bool(int, std::vector<CElement>&)> query;
    std::function<bool(std::map<int, std::vector<CElement>>&)> queryAll;
    std::function<bool(int&)> getMaxID;
    std::function<bool(const std::string&, int, int)> update;
    std::function<bool(int)> deleteByID;
    std::function<bool(int)> deleteByDevice;
};

template <class TSession, class TInfo> CElementTable MakeTable()
{
    CElementTable table;
    table.insert = [](const CElement& element) { return TSession::Insert(ToInfo<TInfo>(element)); };
    table.query = [](int iDeviceID, std::vector<CElement>& vecElements)
    {
        std::vector<TInfo> vecInfo;
        for (const CElement& element : vecElements)
            vecInfo.push_back(ToInfo<TInfo>(element));
        const bool bRead = TSession::Query(iDeviceID, vecInfo);
        vecElements = FromInfos(vecInfo);
        return bRead;
    };
    table.queryAll = [](std::map<int, std::vector<CElement>>& mapElements)
    {
        std::map<int, std::vector<TInfo>> mapInfo;
        for (const auto& entry : mapElements)
            for (const CElement& element : entry.second)
                mapInfo[entry.first].push_back(ToInfo<TInfo>(element));
        const bool bRead = TSession::QueryAll(mapInfo);
        mapElements.clear();
        for (const auto& entry : mapInfo)
            mapElements[entry.first] = FromInfos(entry.second);
        return bRead;
    };
    table.getMaxID = [](int& iMaxID) { return TSession::GetMaxID(iMaxID); };
    table.deleteByID = [](int iID) { return TSession::DeleteByID(iID); };
    table.deleteByDevice = [](int iDeviceID) { return TSession::DeleteByDevice(iDeviceID); };
    return table;
}

CElementTable Table(const QString& strKind)
{
    if (strKind == QLatin1String("Zone"))
    {
        CElementTable table = MakeTable<ZoneSession, ZoneInfo>();
        table.update = [](const std::string& strName, int iNo, int iID)
        { return ZoneSession::Update(strName, iNo, iID); };
        return table;
    }
    if (strKind == QLatin1String("SubSystem"))
    {
        CElementTable table = MakeTable<SubSystemSession, SubSystemInfo>();
        table.update = [](const std::string& strName, int iNo, int iID)
        { return SubSystemSession::Update(strName, iNo, true, iID); };
        return table;
    }
    CElementTable table = MakeTable<AlarmOutputSession, AlarmOutputInfo>();
    table.update = [](const std::string& strName, int iNo, int iID)
    { return AlarmOutputSession::Update(strName, iNo, iID); };
    return table;
}

// One otherwise default row of an event table, whose sessions insert in batches.
template <class TSession, class TInfo> bool InsertEventWithID(int iID)
{
    TInfo info;
    info.ID = iID;
    return TSession::Insert({info});
}

void AddKindColumn()
{
    QTest::addColumn<QString>("kind");
}

void AddKindRows()
{
    for (const char* szKind : {"Zone", "SubSystem", "AlarmOutput"})
        QTest::newRow(szKind) << QString::fromLatin1(szKind);
}

// The panel's rows as its own query reads them; a failed read shows as a marker row.
std::vector<CElement> Rows(const CElementTable& table, int iDeviceID, std::vector<CElement> vecStart = {})
{
    if (!table.query(iDeviceID, vecStart))
        return {CElement{-99, -99, "<read failed>", -99}};
    return vecStart;
}

} // namespace

class TestElementSessions : public CSessionTestCase
{
    Q_OBJECT

private slots:
    void maxId_data()
    {
        QTest::addColumn<std::function<bool(int)>>("insertWithID");
        QTest::addColumn<std::function<bool(int&)>>("getMaxID");
        auto addRow =
            [](const char* szName, std::function<bool(int)> insertWithID, std::function<bool(int&)> getMaxID)
        { QTest::newRow(szName) << insertWithID << getMaxID; };
        addRow(
            "CorvaneDevice",
            [](int iID)
            {
                CorvaneDeviceInfo info;
                info.ID = iID;
                return CorvaneDeviceSession::Insert(info);
            },
            &CorvaneDeviceSession::GetMaxID);
        for (const char* szKind : {"Zone", "SubSystem", "AlarmOutput"})
        {
            const CElementTable table = Table(QString::fromLatin1(szKind));
            addRow(
                szKind,
                [table](int iID) {
                    return table.insert(CElement{iID, 1, "e", 1});
                },
                table.getMaxID);
        }
        addRow("DeviceEvent", InsertEventWithID<DeviceEventSession, DeviceEventInfo>,
               &DeviceEventSession::GetMaxID);
        addRow("ZoneEvent", InsertEventWithID<ZoneEventSession, ZoneEventInfo>, &ZoneEventSession::GetMaxID);
    }
    // An empty table gives 0, so the first row gets ID 1; otherwise the highest ID, not the last
    // inserted nor the count. A table that cannot be read is a failure, not a 0 from which new
    // IDs would count up over the rows that are there.
    void maxId()
    {
        QFETCH(std::function<bool(int)>, insertWithID);
        QFETCH(std::function<bool(int&)>, getMaxID);
        int iMaxID = -1;
        QVERIFY(getMaxID(iMaxID));
        QCOMPARE(iMaxID, 0);
        QVERIFY(insertWithID(41));
        QVERIFY(insertWithID(7));
        QVERIFY(getMaxID(iMaxID));
        QCOMPARE(iMaxID, 41);

        // The row names are the table names.
        QVERIFY(CDatabaseConnection::ExecuteSql(std::string("ALTER TABLE ") + QTest::currentDataTag() +
                                                " RENAME TO Away"));
        iMaxID = 12345;
        QVERIFY(!getMaxID(iMaxID));
        QCOMPARE(iMaxID, 12345);
    }

    void namesStoredUnchanged_data()
    {
        AddKindColumn();
        QTest::addColumn<QString>("name");
        for (const char* szKind : {"Zone", "SubSystem", "AlarmOutput"})
        {
            QTest::newRow(qPrintable(QStringLiteral("%1 quote").arg(szKind)))
                << QString::fromLatin1(szKind) << QStringLiteral("Shop's back door");
            QTest::newRow(qPrintable(QStringLiteral("%1 statement end").arg(szKind)))
                << QString::fromLatin1(szKind) << QStringLiteral("x'); DROP TABLE %1; --").arg(szKind);
        }
    }
    // Through Insert and through Update; the table is still there afterwards.
    void namesStoredUnchanged()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const CElementTable table = Table(kind);
        const std::string strName = name.toStdString();
        QVERIFY(table.insert(CElement{1, 5, strName, 3}));
        QVERIFY(table.insert(CElement{2, 5, "plain", 4}));
        QVERIFY(table.update(strName, 9, 2));
        QCOMPARE(Rows(table, 5, {}), (std::vector<CElement>{{1, 5, strName, 3}, {2, 5, strName, 9}}));
    }

    // Rows come back ordered by ID (the order the panel's data created them), only the panel's,
    // appended after what the list held.
    void queryOrdersByIdAndAppends_data()
    {
        AddKindColumn();
        AddKindRows();
    }
    void queryOrdersByIdAndAppends()
    {
        QFETCH(QString, kind);
        QVERIFY(DropKeysAndIndexes(kind.toStdString()));
        const CElementTable table = Table(kind);
        for (int iID : {30, 10, 20})
            QVERIFY(table.insert(CElement{iID, 5, "e" + std::to_string(iID), iID / 10}));
        QVERIFY(table.insert(CElement{15, 6, "other panel", 1}));
        const CElement kept{99, 5, "kept", 0};
        QCOMPARE(Rows(table, 5, {kept}),
                 (std::vector<CElement>{kept, {10, 5, "e10", 1}, {20, 5, "e20", 2}, {30, 5, "e30", 3}}));
        QCOMPARE(Rows(table, 7, {}), std::vector<CElement>());
    }

    // The bulk read of the loading path gives every panel exactly what its own query gives.
    void queryAllMatchesQuery_data()
    {
        AddKindColumn();
        AddKindRows();
    }
    void queryAllMatchesQuery()
    {
        QFETCH(QString, kind);
        QVERIFY(DropKeysAndIndexes(kind.toStdString()));
        const CElementTable table = Table(kind);
        const std::vector<std::pair<int, int>> vecRows{{8, 2}, {3, 1}, {5, 2}, {1, 3}, {9, 1}, {2, 2}};
        for (const auto& row : vecRows)
            QVERIFY(
                table.insert(CElement{row.first, row.second, "e" + std::to_string(row.first), row.first}));
        std::map<int, std::vector<CElement>> mapAll;
        QVERIFY(table.queryAll(mapAll));
        QCOMPARE(mapAll.size(), size_t(3));
        for (int iDeviceID = 1; iDeviceID <= 3; ++iDeviceID)
        {
            QVERIFY(mapAll.count(iDeviceID));
            QCOMPARE(mapAll.at(iDeviceID), Rows(table, iDeviceID));
        }
        QCOMPARE(mapAll.at(2), (std::vector<CElement>{{2, 2, "e2", 2}, {5, 2, "e5", 5}, {8, 2, "e8", 8}}));
    }

    void failedReadIsNotEmpty_data()
    {
        AddKindColumn();
        QTest::addColumn<bool>("halfWay");
        for (const char* szKind : {"Zone", "SubSystem", "AlarmOutput"})
        {
            QTest::newRow(qPrintable(QStringLiteral("%1 unreadable").arg(szKind)))
                << QString::fromLatin1(szKind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 fails half-way").arg(szKind)))
                << QString::fromLatin1(szKind) << true;
        }
    }
    // A read that fails, at once or after some rows, answers false and hands over none of its
    // rows: the caller's list and map keep what they held.
    void failedReadIsNotEmpty()
    {
        QFETCH(QString, kind);
        QFETCH(bool, halfWay);
        const std::string strTable = kind.toStdString();
        const CElementTable table = Table(kind);
        for (int iID = 1; iID <= 4; ++iID)
            QVERIFY(table.insert(CElement{iID, 5, "e", iID}));
        QVERIFY(CDatabaseConnection::ExecuteSql("ALTER TABLE " + strTable + " RENAME TO Stored"));
        if (halfWay)
        {
            // The table's place is taken by a view whose third row cannot be computed.
            QVERIFY(CDatabaseConnection::ExecuteSql(
                "CREATE VIEW " + strTable +
                " AS SELECT ID, DeviceID, Name, CASE WHEN ID = 3 THEN abs(-9223372036854775807 - (ID - 2)) "
                "ELSE No "
                "END AS No" +
                (kind == QLatin1String("SubSystem") ? std::string(", Visible") : std::string()) +
                " FROM Stored ORDER BY ID"));
        }
        const CElement kept{99, 5, "kept", 0};
        std::vector<CElement> vecRows{kept};
        QVERIFY(!table.query(5, vecRows));
        QCOMPARE(vecRows, std::vector<CElement>{kept});
        std::map<int, std::vector<CElement>> mapAll{{5, {kept}}};
        QVERIFY(!table.queryAll(mapAll));
        QCOMPARE(mapAll, (std::map<int, std::vector<CElement>>{{5, {kept}}}));
        mapAll.clear();
        QVERIFY(!table.queryAll(mapAll));
        QVERIFY(mapAll.empty());
    }

    void updateChangesNameAndNumberOnly_data()
    {
        AddKindColumn();
        AddKindRows();
    }
    void updateChangesNameAndNumberOnly()
    {
        QFETCH(QString, kind);
        const CElementTable table = Table(kind);
        QVERIFY(table.insert(CElement{1, 5, "first", 1}));
        QVERIFY(table.insert(CElement{2, 5, "second", 2}));
        QVERIFY(table.update("renamed", 7, 1));
        QVERIFY(!table.update("nobody", 8, 3)); // no such row: a change that did not happen
        QCOMPARE(Rows(table, 5, {}), (std::vector<CElement>{{1, 5, "renamed", 7}, {2, 5, "second", 2}}));
    }

    void deletesKeepOtherRows_data()
    {
        AddKindColumn();
        AddKindRows();
    }
    void deletesKeepOtherRows()
    {
        QFETCH(QString, kind);
        const CElementTable table = Table(kind);
        QVERIFY(table.insert(CElement{1, 5, "a", 1}));
        QVERIFY(table.insert(CElement{2, 5, "b", 2}));
        QVERIFY(table.insert(CElement{3, 6, "c", 1}));
        QVERIFY(table.insert(CElement{4, 6, "d", 2}));
        QVERIFY(table.deleteByID(2));
        QVERIFY(!table.deleteByID(2)); // gone already: nothing was removed
        QCOMPARE(Rows(table, 5, {}), (std::vector<CElement>{{1, 5, "a", 1}}));
        QVERIFY(table.deleteByDevice(6));
        QCOMPARE(Rows(table, 6, {}), std::vector<CElement>());
        QCOMPARE(Rows(table, 5, {}), (std::vector<CElement>{{1, 5, "a", 1}}));
        QVERIFY(table.deleteByDevice(6)); // a panel without elements: nothing to remove is no failure
    }

    void areaVisible_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("-1") << -1 << true;
    }
    void areaVisible()
    {
        QFETCH(int, stored);
        QFETCH(bool, visible);
        SubSystemInfo info;
        info.ID = 1;
        info.DeviceID = 5;
        QVERIFY(SubSystemSession::Insert(info));
        QVERIFY(CDatabaseConnection::ExecuteSql("UPDATE SubSystem SET Visible = ?", {SqlValue::Int(stored)}));
        std::vector<SubSystemInfo> vecAreas;
        SubSystemSession::Query(5, vecAreas);
        QCOMPARE(vecAreas.size(), size_t(1));
        QCOMPARE(vecAreas[0].Visible, visible);
    }

    // Visible is written as 0 and 1 by Insert and Update alike.
    void areaVisibleWritten()
    {
        SubSystemInfo info;
        info.ID = 1;
        info.DeviceID = 5;
        info.Visible = false;
        QVERIFY(SubSystemSession::Insert(info));
        QCOMPARE(QueryNumber("SELECT Visible FROM SubSystem WHERE ID = 1"), 0);
        QVERIFY(SubSystemSession::Update("n", 1, true, 1));
        QCOMPARE(QueryNumber("SELECT Visible FROM SubSystem WHERE ID = 1"), 1);
        QVERIFY(SubSystemSession::Update("n", 1, false, 1));
        QCOMPARE(QueryNumber("SELECT Visible FROM SubSystem WHERE ID = 1"), 0);
    }

    void systemMode()
    {
        QCOMPARE(SystemModeSession::Query(), 0); // the row the file comes with
        QVERIFY(SystemModeSession::Update(1));
        QCOMPARE(SystemModeSession::Query(), 1);
    }

    // Without its row the table reads -1, and Update does not make one (and says it stored nothing).
    void systemModeWithoutRow()
    {
        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM SystemMode"));
        QCOMPARE(SystemModeSession::Query(), -1);
        QVERIFY(!SystemModeSession::Update(3)); // not stored: there is no row to hold it
        QCOMPARE(SystemModeSession::Query(), -1);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM SystemMode"), 0);
    }
};

QTEST_GUILESS_MAIN(TestElementSessions)
#include "tst_elementsessions.moc"

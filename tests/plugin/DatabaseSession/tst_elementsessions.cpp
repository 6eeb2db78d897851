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
Q_DECLARE_METATYPE(std::function<int()>)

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
    std::function<std::vector<CElement>(int, std::vector<CElement>)> query; // appends to the given list
    std::function<std::map<int, std::vector<CElement>>()> queryAll;
    std::function<int()> getMaxID;
    std::function<bool(const std::string&, int, int)> update;
    std::function<bool(int)> deleteByID;
    std::function<bool(int)> deleteByDevice;
};

template <class TSession, class TInfo> CElementTable MakeTable()
{
    CElementTable table;
    table.insert = [](const CElement& element) { return TSession::Insert(ToInfo<TInfo>(element)); };
    table.query = [](int iDeviceID, std::vector<CElement> vecStart)
    {
        std::vector<TInfo> vecInfo;
        for (const CElement& element : vecStart)
            vecInfo.push_back(ToInfo<TInfo>(element));
        TSession::Query(iDeviceID, vecInfo);
        return FromInfos(vecInfo);
    };
    table.queryAll = []()
    {
        std::map<int, std::vector<TInfo>> mapInfo;
        TSession::QueryAll(mapInfo);
        std::map<int, std::vector<CElement>> mapElements;
        for (const auto& entry : mapInfo)
            mapElements[entry.first] = FromInfos(entry.second);
        return mapElements;
    };
    table.getMaxID = []() { return TSession::GetMaxID(); };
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

} // namespace

class TestElementSessions : public CSessionTestCase
{
    Q_OBJECT

private slots:
    void maxId_data()
    {
        QTest::addColumn<std::function<bool(int)>>("insertWithID");
        QTest::addColumn<std::function<int()>>("getMaxID");
        auto addRow =
            [](const char* szName, std::function<bool(int)> insertWithID, std::function<int()> getMaxID)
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
    // inserted nor the count.
    void maxId()
    {
        QFETCH(std::function<bool(int)>, insertWithID);
        QFETCH(std::function<int()>, getMaxID);
        QCOMPARE(getMaxID(), 0);
        QVERIFY(insertWithID(41));
        QVERIFY(insertWithID(7));
        QCOMPARE(getMaxID(), 41);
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
        QCOMPARE(table.query(5, {}), (std::vector<CElement>{{1, 5, strName, 3}, {2, 5, strName, 9}}));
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
        QCOMPARE(table.query(5, {kept}),
                 (std::vector<CElement>{kept, {10, 5, "e10", 1}, {20, 5, "e20", 2}, {30, 5, "e30", 3}}));
        QCOMPARE(table.query(7, {}), std::vector<CElement>());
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
        const std::map<int, std::vector<CElement>> mapAll = table.queryAll();
        QCOMPARE(mapAll.size(), size_t(3));
        for (int iDeviceID = 1; iDeviceID <= 3; ++iDeviceID)
        {
            QVERIFY(mapAll.count(iDeviceID));
            QCOMPARE(mapAll.at(iDeviceID), table.query(iDeviceID, {}));
        }
        QCOMPARE(mapAll.at(2), (std::vector<CElement>{{2, 2, "e2", 2}, {5, 2, "e5", 5}, {8, 2, "e8", 8}}));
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
        QVERIFY(table.update("nobody", 8, 3)); // no such row: changes nothing
        QCOMPARE(table.query(5, {}), (std::vector<CElement>{{1, 5, "renamed", 7}, {2, 5, "second", 2}}));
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
        QCOMPARE(table.query(5, {}), (std::vector<CElement>{{1, 5, "a", 1}}));
        QVERIFY(table.deleteByDevice(6));
        QCOMPARE(table.query(6, {}), std::vector<CElement>());
        QCOMPARE(table.query(5, {}), (std::vector<CElement>{{1, 5, "a", 1}}));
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

    // Without its row the table reads -1, and Update does not make one.
    void systemModeWithoutRow()
    {
        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM SystemMode"));
        QCOMPARE(SystemModeSession::Query(), -1);
        QVERIFY(SystemModeSession::Update(3));
        QCOMPARE(SystemModeSession::Query(), -1);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM SystemMode"), 0);
    }
};

QTEST_GUILESS_MAIN(TestElementSessions)
#include "tst_elementsessions.moc"

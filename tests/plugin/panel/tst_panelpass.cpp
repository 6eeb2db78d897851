// A panel taking in its data: literal messages handed to OnHomeControlData build passes (a first
// pass creating areas, zones and outputs with their rows and linkage, the same pass again, the
// area count, updates, zones and outputs that a full list leaves out, lists that did not arrive,
// the log, messages without a type, area status by number, old linkage rows, IDs above every ID in
// use, one transaction per message, the trace), and one real pass from the simulator over TLS on
// loopback. Timers are read and fired, never waited for.

#include "CloudFixture.h"
#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "PluginContext.h"

#include <QtMessageRecorder.h>

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRefptr.h>
#include <Base/Singleton.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace ElementTest;
using IObserver = nolvek::IAbstractCorvaneDeviceObserver;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;

namespace
{

constexpr int kPanelID = 3;

DeviceLoginSettings Settings(const char* pPanelId = CloudFixture::kPanel)
{
    DeviceLoginSettings settings;
    settings.LoginMode = 3;
    settings.LoginAddress = pPanelId;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

// A new panel (nothing stored), or one built from what the tables hold for its ID.
PanelRef NewPanel(nolvek::ID id = kPanelID, const char* pPanelId = CloudFixture::kPanel)
{
    return PanelRef(new CCorvaneDevice(id, "Home", Settings(pPanelId), {}));
}
PanelRef StoredPanel()
{
    return PanelRef(new CCorvaneDevice(kPanelID, "Home", Settings(), {}, ""));
}

void Deliver(CCorvaneDevice& panel, QByteArray data)
{
    panel.OnHomeControlData(data);
}
void DeliverAll(CCorvaneDevice& panel, const QList<QByteArray>& messages)
{
    for (const QByteArray& message : messages)
        Deliver(panel, message);
}

void Fire(QTimer* pTimer)
{
    pTimer->stop();
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
}

using Numbers = QList<int>;

// An item as the cloud sends it: name, number, state.
QByteArray ItemJson(int iNo, const QByteArray& name)
{
    return R"({"N":")" + name + R"(","R":)" + QByteArray::number(iNo) + R"(,"S":"Normal"})";
}

QByteArray List(const char* pType, int iIsNew, const Numbers& numbers)
{
    QByteArray data = R"({"msg":"data","type":")" + QByteArray(pType) + R"(","isnew":)" +
                      QByteArray::number(iIsNew) + R"(,"Detail":[)";
    for (int i = 0; i < numbers.size(); ++i)
        data += (i ? "," : "") + ItemJson(numbers[i], pType + QByteArray::number(numbers[i]));
    return data + "]}";
}

QByteArray PanelMessage(const QByteArray& areas = "2")
{
    return R"({"msg":"data","type":"panel","Panel":"Home panel","Areas":)" + areas + "}";
}

const QByteArray kUser = R"({"msg":"data","type":"user","SetAreas":{"R":[1]},"UnsetAreas":{"R":[2]}})";

// The pass of the simulator's panel: areas 1 and 2, zones 1, 2 and 5, output 1.
QList<QByteArray> FirstPass()
{
    return {PanelMessage(), List("area", 1, {1, 2}), List("input", 1, {1, 2, 5}), List("output", 1, {1}),
            kUser};
}

// The item text the element keeps: the item as indented JSON.
std::string ItemText(int iNo, const QByteArray& name)
{
    return QJsonDocument::fromJson(ItemJson(iNo, name)).toJson().toStdString();
}

template <class TRef> std::vector<nolvek::ID> IdsOf(const std::vector<TRef>& vecElements)
{
    std::vector<nolvek::ID> vecIds;
    for (const TRef& sr : vecElements)
        vecIds.push_back(sr->GetID());
    return vecIds;
}
template <class TRef> Numbers NumbersOf(const std::vector<TRef>& vecElements)
{
    Numbers numbers;
    for (const TRef& sr : vecElements)
        numbers << sr->GetNo();
    return numbers;
}

std::vector<CCorvaneDevice::AreaRef> Areas(const CCorvaneDevice& panel)
{
    std::vector<CCorvaneDevice::AreaRef> vec;
    panel.CopyAreas(vec);
    return vec;
}
std::vector<CCorvaneDevice::ZoneRef> Zones(const CCorvaneDevice& panel)
{
    std::vector<CCorvaneDevice::ZoneRef> vec;
    panel.CopyZones(vec);
    return vec;
}
std::vector<CCorvaneDevice::OutputRef> Outputs(const CCorvaneDevice& panel)
{
    std::vector<CCorvaneDevice::OutputRef> vec;
    panel.CopyOutputs(vec);
    return vec;
}

std::vector<ZoneEventInfo> LinkageRows(int iZoneID)
{
    std::vector<ZoneEventInfo> vecRows;
    ZoneEventSession::Query(iZoneID, vecRows);
    return vecRows;
}

// The kinds told with an element ID, as (kind, ID) pairs, in order.
std::vector<std::pair<int, int>> ElementKinds(CDeviceRecorder& recorder)
{
    std::vector<std::pair<int, int>> vec;
    for (const IObserver::Param& param : recorder.Params())
        if (param.iKind >= IObserver::kAreaAdded && param.iKind <= IObserver::kOutputRemoved)
            vec.emplace_back(param.iKind, param.iElementID);
    return vec;
}

// SQLite's file change counter (header bytes 24 to 27): one more for every write transaction
// committed, whatever it wrote.
quint32 ChangeCounter(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    if (header.size() < 28)
        return 0;
    return (quint32(quint8(header[24])) << 24) | (quint32(quint8(header[25])) << 16) |
           (quint32(quint8(header[26])) << 8) | quint32(quint8(header[27]));
}

} // namespace

class tst_PanelPass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QtMessageRecorder::Install("corvane.trace");
        qRegisterMetaType<HomeControl::events>();
        qRegisterMetaType<HomeControl::Progress>();
        m_pCloud = CloudFixture::StartCloud();
        QVERIFY(m_pCloud);
    }
    void cleanupTestCase()
    {
        m_pCloud.reset();
        QVERIFY(Base::CMessageLoopForNotify::DrainAndShutdown());
        QtMessageRecorder::Uninstall();
    }
    void init()
    {
        CloudFixture::ResetForCase(m_pCloud->Url());
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
    }
    void cleanup()
    {
        QLoggingCategory::setFilterRules(QString());
        QtMessageRecorder::TakeCategoryLines();
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        QCoreApplication::processEvents();
        m_pHome.reset();
        const QStringList warnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The first pass of a new panel: two areas, three zones and one output with consecutive IDs
    // per table, their rows (each zone with its one 6500 linkage row) and texts, the kinds in
    // order, online, synchronised, and the switch to the event stream after the first-pass pause.
    void firstPassCreatesTheElements()
    {
        PanelRef srPanel = NewPanel();
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        DeliverAll(*srPanel, FirstPass());

        QCOMPARE(recorder.Kinds(), (std::vector<int>{0, 8, 8, 10, 10, 10, 12}));
        QCOMPARE(ElementKinds(recorder),
                 (std::vector<std::pair<int, int>>{{8, 1}, {8, 2}, {10, 1}, {10, 2}, {10, 3}, {12, 1}}));
        QCOMPARE(IdsOf(Areas(*srPanel)), (std::vector<nolvek::ID>{1, 2}));
        QCOMPARE(IdsOf(Zones(*srPanel)), (std::vector<nolvek::ID>{1, 2, 3}));
        QCOMPARE(NumbersOf(Zones(*srPanel)), (Numbers{1, 2, 5}));
        QCOMPARE(IdsOf(Outputs(*srPanel)), (std::vector<nolvek::ID>{1}));
        QCOMPARE(srPanel->GetPanelText(), std::string("Home panel"));

        const CCorvaneDevice::ZoneRef srZone5 = srPanel->FindZoneByNo(5);
        QVERIFY(srZone5);
        QCOMPARE(srZone5->GetName(), std::string("input5"));
        QCOMPARE(srZone5->GetPanelText(), ItemText(5, "input5"));
        QVERIFY(srZone5->GetState());
        QVERIFY(srPanel->FindAreaByNo(2)->GetState());
        QVERIFY(srPanel->FindAreaByNo(2)->IsVisible());
        QCOMPARE(srPanel->FindOutputByNo(1)->GetPanelText(), ItemText(1, "output1"));

        const std::vector<SubSystemInfo> vecAreaRows = AreaRows(kPanelID);
        QCOMPARE(vecAreaRows.size(), size_t(2));
        QCOMPARE(FieldToString(vecAreaRows[1].Name), std::string("area2"));
        QCOMPARE(vecAreaRows[1].No, 2);
        QVERIFY(vecAreaRows[1].Visible);
        const std::vector<ZoneInfo> vecZoneRows = ZoneRows(kPanelID);
        QCOMPARE(vecZoneRows.size(), size_t(3));
        QCOMPARE(vecZoneRows[2].ID, 3);
        QCOMPARE(vecZoneRows[2].No, 5);
        QCOMPARE(OutputRows(kPanelID).size(), size_t(1));
        for (int iZoneID : {1, 2, 3})
        {
            const std::vector<ZoneEventInfo> vecLinkage = LinkageRows(iZoneID);
            QCOMPARE(vecLinkage.size(), size_t(1));
            QCOMPARE(vecLinkage[0].ID, iZoneID);
            QCOMPARE(vecLinkage[0].EventType, 6500);
        }
        nolvek::ZoneEventConfig config;
        QVERIFY(srZone5->GetEventConfig(config, 6500));
        QVERIFY(config.TriggerAlarmSound && config.TriggerTVWall);
        QCOMPARE(config.AlarmSoundID, 6);

        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(srPanel->IsSynchronised());
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        QVERIFY(srPanel->GetFirstPassDelay()->isActive());
        QVERIFY(!srPanel->GetEventStreamDelay()->isActive());
        Fire(srPanel->GetFirstPassDelay());
        QVERIFY(srPanel->GetEventStreamDelay()->isActive());
        srPanel->GetEventStreamDelay()->stop();

        srPanel->RemoveObserverAndWait(&recorder);
    }

    // The same pass again: nothing created or removed, kind 0 only, the same IDs. It answers no
    // command, so it switches to the event stream as the first pass did (the command timer is for
    // a command's answer only).
    void samePassAgainCreatesNothing()
    {
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        Fire(srPanel->GetFirstPassDelay());
        srPanel->GetEventStreamDelay()->stop();
        const std::vector<nolvek::ID> vecZoneIds = IdsOf(Zones(*srPanel));
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop())); // what the first pass told goes first
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);

        DeliverAll(*srPanel, FirstPass());
        QCOMPARE(recorder.Kinds(), std::vector<int>{0});
        QCOMPARE(IdsOf(Zones(*srPanel)), vecZoneIds);
        QCOMPARE(IdsOf(Areas(*srPanel)), (std::vector<nolvek::ID>{1, 2}));
        QCOMPARE(IdsOf(Outputs(*srPanel)), (std::vector<nolvek::ID>{1}));
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(3));
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent"), 3);
        QVERIFY(!srPanel->GetCommandTimer()->isActive());
        QVERIFY(srPanel->GetFirstPassDelay()->isActive());
        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        srPanel->GetFirstPassDelay()->stop();

        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A repeated full list gives each element the text of its item as it is now: a changed item
    // changes its element's text (and back again), an unchanged one keeps its text.
    void repeatedListTakesChangedTexts()
    {
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        const CCorvaneDevice::ZoneRef srZone5 = srPanel->FindZoneByNo(5);
        const CCorvaneDevice::ZoneRef srZone1 = srPanel->FindZoneByNo(1);
        const QByteArray changed = R"({"N":"input5","R":5,"S":"Omitted","B":[1,{"x":-0.5}]})";

        Deliver(*srPanel, R"({"msg":"data","type":"input","isnew":1,"Detail":[)" + ItemJson(1, "input1") +
                              "," + ItemJson(2, "input2") + "," + changed + "]}");
        QCOMPARE(srZone5->GetPanelText(), QJsonDocument::fromJson(changed).toJson().toStdString());
        QCOMPARE(srZone1->GetPanelText(), ItemText(1, "input1"));

        DeliverAll(*srPanel, FirstPass());
        QCOMPARE(srZone5->GetPanelText(), ItemText(5, "input5"));
        QCOMPARE(srZone1->GetPanelText(), ItemText(1, "input1"));
        QCOMPARE(NumbersOf(Zones(*srPanel)), (Numbers{1, 2, 5}));
    }

    // Areas beyond a count that is a number go from the end of the panel's order, each with kind 9
    // and its row; anything that is not a whole number from 0 up removes nothing.
    void areaCount_data()
    {
        QTest::addColumn<QByteArray>("areas");
        QTest::addColumn<Numbers>("kept"); // area numbers left
        QTest::newRow("1 of 3") << QByteArray("1") << Numbers{1};
        QTest::newRow("0 removes all") << QByteArray("0") << Numbers{};
        QTest::newRow("3 of 3") << QByteArray("3") << Numbers{1, 2, 3};
        QTest::newRow("more than stored") << QByteArray("7") << Numbers{1, 2, 3};
        QTest::newRow("a string") << QByteArray("\"1\"") << Numbers{1, 2, 3};
        QTest::newRow("negative") << QByteArray("-1") << Numbers{1, 2, 3};
        QTest::newRow("a fraction") << QByteArray("1.5") << Numbers{1, 2, 3};
        QTest::newRow("null") << QByteArray("null") << Numbers{1, 2, 3};
    }
    void areaCount()
    {
        QFETCH(QByteArray, areas);
        QFETCH(Numbers, kept);
        QVERIFY(InsertArea(1, kPanelID, "House", 1));
        QVERIFY(InsertArea(2, kPanelID, "Garage", 2));
        QVERIFY(InsertArea(3, kPanelID, "Shed", 3));
        PanelRef srPanel = StoredPanel();
        const std::vector<CCorvaneDevice::AreaRef> vecBefore = Areas(*srPanel);
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);

        Deliver(*srPanel, PanelMessage(areas));
        QCOMPARE(NumbersOf(Areas(*srPanel)), kept);
        QCOMPARE(int(AreaRows(kPanelID).size()), kept.size());
        std::vector<int> vecKinds;
        std::vector<std::pair<int, int>> vecRemoved;
        for (int i = kept.size(); i < 3; ++i)
        {
            vecKinds.push_back(IObserver::kAreaRemoved);
            vecRemoved.emplace_back(IObserver::kAreaRemoved, i + 1);
            QVERIFY(!vecBefore[size_t(i)]->IsValid());
            QVERIFY(!vecBefore[size_t(i)]->HasDevice());
            QVERIFY(!srPanel->FindArea(nolvek::ID(i + 1)));
        }
        vecKinds.push_back(IObserver::kPanelData);
        QCOMPARE(recorder.Kinds(), vecKinds);
        QCOMPARE(ElementKinds(recorder), vecRemoved);
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // An update of the inputs changes the text of the zone it names (kind 2 to that zone's
    // observers) and nothing else: no zone created or removed, no state changed, no panel kind.
    void inputUpdateChangesOneText()
    {
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        const CCorvaneDevice::ZoneRef srZone5 = srPanel->FindZoneByNo(5);
        const CCorvaneDevice::ZoneRef srZone1 = srPanel->FindZoneByNo(1);
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        CRegionRecorder zone5Recorder;
        CRegionRecorder zone1Recorder;
        srZone5->AddObserver(&zone5Recorder);
        srZone1->AddObserver(&zone1Recorder);
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);

        const QByteArray update =
            R"({"msg":"data","type":"input","isnew":0,"Detail":[{"N":"Kitchen","R":5,"S":"Omitted"},{"N":"Attic","R":9}]})";
        Deliver(*srPanel, update);
        QCOMPARE(
            srZone5->GetPanelText(),
            QJsonDocument(QJsonDocument::fromJson(update).object().value("Detail").toArray().at(0).toObject())
                .toJson()
                .toStdString());
        QCOMPARE(srZone5->GetName(), std::string("input5")); // the text only
        QCOMPARE(srZone1->GetPanelText(), ItemText(1, "input1"));
        QCOMPARE(zone5Recorder.Kinds(), std::vector<int>{2});
        QCOMPARE(zone5Recorder.Params()[0].strName, std::string("input5"));
        QCOMPARE(zone1Recorder.Kinds(), std::vector<int>{});
        QCOMPARE(recorder.Kinds(), std::vector<int>{});
        QCOMPARE(NumbersOf(Zones(*srPanel)), (Numbers{1, 2, 5}));
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(3));
        QVERIFY(!srPanel->FindZoneByNo(9));

        srZone5->RemoveObserverAndWait(&zone5Recorder);
        srZone1->RemoveObserverAndWait(&zone1Recorder);
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A zone that the full "input" list leaves out stays until the full "output" list arrives,
    // then goes with its row, its linkage rows and its cameras; kind 11 with its ID.
    void absentZoneGoesAtTheOutputList()
    {
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        const CCorvaneDevice::ZoneRef srZone5 = srPanel->FindZoneByNo(5);
        const int iZone5 = int(srZone5->GetID());
        nolvek::ZoneEventConfig config;
        QVERIFY(srZone5->GetEventConfig(config, 6500));
        config.CameraIDs = {4, 2};
        QVERIFY(srZone5->SetEventConfig(6500, config));
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEventTriggerCamera"), 1);
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);

        DeliverAll(*srPanel, {PanelMessage(), List("area", 1, {1, 2}), List("input", 1, {1, 2})});
        QCOMPARE(srPanel->FindZoneByNo(5), srZone5);
        QVERIFY(srZone5->IsValid());
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(3));

        Deliver(*srPanel, List("output", 1, {1}));
        QVERIFY(!srPanel->FindZoneByNo(5));
        QVERIFY(!srPanel->FindZone(nolvek::ID(iZone5)));
        QVERIFY(!srZone5->IsValid());
        QVERIFY(!srZone5->HasDevice());
        QCOMPARE(NumbersOf(Zones(*srPanel)), (Numbers{1, 2}));
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(2));
        QVERIFY(LinkageRows(iZone5).empty());
        QCOMPARE(LinkageRows(1).size(), size_t(1));
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEventTriggerCamera"), 0);
        QCOMPARE(ElementKinds(recorder), (std::vector<std::pair<int, int>>{{11, iZone5}}));

        Deliver(*srPanel, kUser);
        QCOMPARE(recorder.Kinds(), (std::vector<int>{0, 11}));
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // Zones are reconciled only in a pass whose full "input" list arrived, outputs only in one
    // whose full "output" list arrived; the last rows show that full lists do remove.
    void listsThatDidNotArriveRemoveNothing_data()
    {
        QTest::addColumn<QList<QByteArray>>("pass");
        QTest::addColumn<Numbers>("zones");
        QTest::addColumn<Numbers>("outputs");
        const QByteArray area = List("area", 1, {1, 2});
        const QByteArray outputs = List("output", 1, {1});
        const QByteArray inputs = List("input", 1, {1, 2, 5});
        QTest::newRow("no input list")
            << QList<QByteArray>{PanelMessage(), area, outputs, kUser} << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("an input update only")
            << QList<QByteArray>{PanelMessage(), area, List("input", 0, {1}), outputs, kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("input Detail not a list")
            << QList<QByteArray>{PanelMessage(), area,
                                 R"({"type":"input","isnew":1,"Detail":{"N":"x","R":1}})", outputs, kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("input isnew a string")
            << QList<QByteArray>{PanelMessage(), area, R"({"type":"input","isnew":"1","Detail":[]})", outputs,
                                 kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("no output list")
            << QList<QByteArray>{PanelMessage(), area, List("input", 1, {1, 2}), kUser} << Numbers{1, 2, 5}
            << Numbers{1};
        QTest::newRow("an output update only")
            << QList<QByteArray>{PanelMessage(), area, inputs, List("output", 0, {}), kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("input list of the pass before")
            << QList<QByteArray>{PanelMessage(), area, List("output", 1, {}), kUser} << Numbers{1, 2, 5}
            << Numbers{};
        QTest::newRow("input item without a number")
            << QList<
                   QByteArray>{PanelMessage(), area,
                               R"({"type":"input","isnew":1,"Detail":[{"N":"a","R":1},{"N":"bad"},{"N":"b","R":2}]})",
                               outputs, kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("input item not an object")
            << QList<QByteArray>{PanelMessage(), area,
                                 R"({"type":"input","isnew":1,"Detail":[{"N":"a","R":1},7]})", outputs, kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("a spoilt input list after a whole one")
            << QList<QByteArray>{PanelMessage(),
                                 area,
                                 List("input", 1, {2}),
                                 R"({"type":"input","isnew":1,"Detail":[{"R":2.5}]})",
                                 outputs,
                                 kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("output item with a negative number")
            << QList<QByteArray>{PanelMessage(), area, inputs,
                                 R"({"type":"output","isnew":1,"Detail":[{"N":"o","R":-1}]})", kUser}
            << Numbers{1, 2, 5} << Numbers{1};
        QTest::newRow("full lists, some left out")
            << QList<QByteArray>{PanelMessage(), area, List("input", 1, {2}), List("output", 1, {}), kUser}
            << Numbers{2} << Numbers{};
        QTest::newRow("full empty lists")
            << QList<QByteArray>{PanelMessage(), area, List("input", 1, {}), List("output", 1, {}), kUser}
            << Numbers{} << Numbers{};
    }
    void listsThatDidNotArriveRemoveNothing()
    {
        QFETCH(QList<QByteArray>, pass);
        QFETCH(Numbers, zones);
        QFETCH(Numbers, outputs);
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        DeliverAll(*srPanel, pass);
        QCOMPARE(NumbersOf(Zones(*srPanel)), zones);
        QCOMPARE(NumbersOf(Outputs(*srPanel)), outputs);
        QCOMPARE(int(ZoneRows(kPanelID).size()), zones.size());
        QCOMPARE(int(OutputRows(kPanelID).size()), outputs.size());
    }

    // Items that name no element create nothing (no element 0), and a number given twice in one
    // list makes one element; a name longer than its row keeps is cut there in memory too, so a
    // rename to that name changes nothing.
    void listItemsCreateOneElementEach()
    {
        const QByteArray longName(100, 'n');
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, {PanelMessage(),
                              R"({"type":"area","isnew":1,"Detail":[{"N":"A","R":1},"x",{"N":"A2","R":1}]})",
                              R"({"type":"input","isnew":1,"Detail":[{"N":")" + longName +
                                  R"(","R":3},{"N":"again","R":3},{"N":"none"}]})",
                              R"({"type":"output","isnew":1,"Detail":[{"N":"O","R":4.5},null]})", kUser});
        QCOMPARE(NumbersOf(Areas(*srPanel)), (Numbers{1}));
        QCOMPARE(NumbersOf(Zones(*srPanel)), (Numbers{3}));
        QCOMPARE(NumbersOf(Outputs(*srPanel)), (Numbers{}));
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(1));
        QCOMPARE(OutputRows(kPanelID).size(), size_t(0));
        QCOMPARE(Areas(*srPanel)[0]->GetName(), std::string("A"));
        const CCorvaneDevice::ZoneRef srZone = srPanel->FindZoneByNo(3);
        QCOMPARE(srZone->GetName(), std::string(63, 'n'));
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        CRegionRecorder recorder;
        srZone->AddObserver(&recorder);
        QVERIFY(srZone->Modify(longName.toStdString(), 3));
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        QVERIFY(recorder.Kinds().empty());
        srZone->RemoveObserverAndWait(&recorder);
    }

    // Elements whose rows are not stored are not kept: a zone whose row is refused is not made,
    // and when the message's transaction is lost (rolled back, as a full disk does) every element
    // it made goes again, reported removed; the next pass makes them, rows and all.
    void elementsWithoutRowsAreNotKept_data()
    {
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<Numbers>("kept");
        QTest::newRow("one row refused")
            << QByteArray("BEFORE INSERT ON Zone WHEN NEW.No = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            << Numbers{1, 5};
        QTest::newRow("transaction lost")
            << QByteArray("BEFORE INSERT ON ZoneEvent BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END")
            << Numbers{};
    }
    void elementsWithoutRowsAreNotKept()
    {
        QFETCH(QByteArray, trigger);
        QFETCH(Numbers, kept);
        PanelRef srPanel = NewPanel();
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER spoil " + trigger.toStdString()));
        DeliverAll(*srPanel, {PanelMessage(), List("area", 1, {1, 2}), List("input", 1, {1, 2, 5})});
        QCOMPARE(NumbersOf(Zones(*srPanel)), kept);
        QCOMPARE(int(ZoneRows(kPanelID).size()), kept.size());
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        int iAdded = 0;
        int iRemoved = 0;
        for (const auto& kind : ElementKinds(recorder))
        {
            iAdded += kind.first == IObserver::kZoneAdded;
            iRemoved += kind.first == IObserver::kZoneRemoved;
        }
        QCOMPARE(iAdded - iRemoved, kept.size());

        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER spoil"));
        DeliverAll(*srPanel, FirstPass());
        QCOMPARE(NumbersOf(Zones(*srPanel)).size(), 3);
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(3));
        for (const CCorvaneDevice::ZoneRef& srZone : Zones(*srPanel))
            QCOMPARE(LinkageRows(int(srZone->GetID())).size(), size_t(1));
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // The log: one kind-16 notification with the entries as one text.
    void logText()
    {
        PanelRef srPanel = NewPanel();
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        Deliver(*srPanel, R"({"msg":"data","type":"log","Detail":[{"D":"23/12/26 18:59:05","I":"Armed"},)"
                          R"({"D":"01/02/03 04:05:06","I":"Zone 5 alarm"}]})");
        Deliver(*srPanel, R"({"type":"log"})");
        const std::vector<IObserver::Param> vecParams = recorder.Params();
        QCOMPARE(vecParams.size(), size_t(2));
        QCOMPARE(vecParams[0].iKind, int(IObserver::kEventLog));
        QCOMPARE(vecParams[0].strText,
                 std::string("2026-12-23 18:59:05##Armed@@2003-02-01 04:05:06##Zone 5 alarm"));
        QCOMPARE(vecParams[1].iKind, int(IObserver::kEventLog));
        QCOMPARE(vecParams[1].strText, std::string());
        QVERIFY(!srPanel->GetFirstPassDelay()->isActive());
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A message without a type, with one that is not a string or not known, or that does not
    // parse, changes nothing; only the ones without a type (data that does not parse included)
    // say so in the trace.
    void messagesWithoutAType_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("bUndefinedLine");
        QTest::newRow("absent") << QByteArray(R"({"Panel":"Other","Areas":0})") << true;
        QTest::newRow("not JSON") << QByteArray("type: panel") << true;
        QTest::newRow("a number") << QByteArray(R"({"type":5,"Panel":"Other","Areas":0})") << false;
        QTest::newRow("null") << QByteArray(R"({"type":null,"Panel":"Other","Areas":0})") << false;
        QTest::newRow("unknown") << QByteArray(R"({"type":"Panel","Panel":"Other","Areas":0})") << false;
    }
    void messagesWithoutAType()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, bUndefinedLine);
        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.trace.debug=true"));
        Deliver(*srPanel, data);
        QLoggingCategory::setFilterRules(QString());

        QStringList lines{
            QStringLiteral("[kelvo]ID:AB12CD34  OnHomeControlData---%1----").arg(QString::fromUtf8(data))};
        if (bUndefinedLine)
            lines << QStringLiteral("[kelvo]ID:AB12CD34  OnHomeControlData isUndefined");
        QCOMPARE(QtMessageRecorder::TakeCategoryLines(), lines);
        QCOMPARE(recorder.Kinds(), std::vector<int>{});
        QCOMPARE(Areas(*srPanel).size(), size_t(2));
        QCOMPARE(srPanel->GetPanelText(), std::string("Home panel"));
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // "SetAreas" and "UnsetAreas" name areas by their number on the panel (not their ID) and set
    // status bit 0 or 1; a number of no area, a value that is not a number, and a position past the
    // end of bits the host shortened are skipped.
    void areaStatusByNumber()
    {
        QVERIFY(InsertArea(7, kPanelID, "House", 1));
        QVERIFY(InsertArea(8, kPanelID, "Garage", 2));
        QVERIFY(InsertArea(9, kPanelID, "Shed", 3));
        PanelRef srPanel = StoredPanel();
        const CCorvaneDevice::AreaRef srHouse = srPanel->FindAreaByNo(1);
        const CCorvaneDevice::AreaRef srGarage = srPanel->FindAreaByNo(2);
        const CCorvaneDevice::AreaRef srShed = srPanel->FindAreaByNo(3);
        srHouse->SetStatusBits({false, false});
        srGarage->SetStatusBits({false, false});
        srShed->SetStatusBits({false});
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop())); // those told before the recorder listens
        CElementRecorder shedRecorder;
        srShed->AddObserver(&shedRecorder);

        Deliver(*srPanel, R"({"type":"user","SetAreas":{"R":[1,9,"3"]},"UnsetAreas":{"R":[2,3,8]}})");
        QCOMPARE(srHouse->GetStatusBits(), (std::vector<bool>{true, false}));
        QCOMPARE(srGarage->GetStatusBits(), (std::vector<bool>{false, true}));
        QCOMPARE(srShed->GetStatusBits(), std::vector<bool>{false});
        QCOMPARE(shedRecorder.Kinds(), std::vector<int>{});
        srShed->RemoveObserverAndWait(&shedRecorder);
    }

    // Linkage rows an older version left under the IDs that new zones take are cleared first: each
    // new zone has exactly its default row and no camera.
    void oldLinkageRowsAreCleared()
    {
        ZoneEventInfo row = CZoneEvent::DefaultRow(1, 40);
        row.TriggerAlarmSound = false;
        row.AlarmSoundID = 2;
        ZoneEventInfo row2 = CZoneEvent::DefaultRow(2, 41);
        QVERIFY(ZoneEventSession::Insert({row, row2}));
        QVERIFY(ZoneEventTriggerCameraSession::Insert({40, {5, 6}}));

        PanelRef srPanel = NewPanel();
        DeliverAll(*srPanel, FirstPass());
        for (int iZoneID : {1, 2, 3})
        {
            const std::vector<ZoneEventInfo> vecRows = LinkageRows(iZoneID);
            QCOMPARE(vecRows.size(), size_t(1));
            QVERIFY(vecRows[0].TriggerAlarmSound);
            QCOMPARE(vecRows[0].AlarmSoundID, 6);
        }
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEventTriggerCamera"), 0);
        nolvek::ZoneEventConfig config;
        QVERIFY(srPanel->FindZone(1)->GetEventConfig(config, 6500));
        QVERIFY(config.CameraIDs.empty());
        QVERIFY(config.TriggerAlarmSound);
    }

    // A new element's ID is above every row of its table and every element in memory: this
    // panel's zone whose row is gone, and another registered panel's.
    void newIdsAboveEveryIdInUse()
    {
        QVERIFY(InsertZone(9, kPanelID, "Hall", 7));
        PanelRef srPanel = StoredPanel();
        QVERIFY(ZoneSession::DeleteByID(9));
        DeliverAll(*srPanel, {PanelMessage(), List("input", 1, {7, 8})});
        QCOMPARE(IdsOf(Zones(*srPanel)), (std::vector<nolvek::ID>{9, 10}));

        CCorvaneDeviceManager& manager = *CCorvaneDeviceManager::Instance();
        QVERIFY(manager.Load());
        CCorvaneDeviceManager::DeviceRef srOther;
        QVERIFY(manager.CreateDevice(srOther, "Cottage", Settings("CD56EF78")));
        DeliverAll(*srOther, {PanelMessage(), List("input", 1, {1, 2}), List("output", 1, {1})});
        QCOMPARE(IdsOf(Zones(*srOther)), (std::vector<nolvek::ID>{11, 12}));
        QVERIFY(ZoneSession::DeleteByDevice(int(srOther->GetID())));
        QVERIFY(AlarmOutputSession::DeleteByDevice(int(srOther->GetID())));

        PanelRef srThird = NewPanel(60, "GH90IJ12");
        DeliverAll(*srThird, {PanelMessage(), List("input", 1, {1}), List("output", 1, {1})});
        QCOMPARE(IdsOf(Zones(*srThird)), std::vector<nolvek::ID>{13});
        QCOMPARE(IdsOf(Outputs(*srThird)), std::vector<nolvek::ID>{2});
        manager.Unload();
    }

    // The writes of one message are one transaction: a list of forty new zones (forty zone rows,
    // forty linkage rows, the clean-up) commits once.
    void oneTransactionPerMessage()
    {
        PanelRef srPanel = NewPanel();
        Deliver(*srPanel, PanelMessage());
        Numbers numbers;
        for (int i = 1; i <= 40; ++i)
            numbers << i;
        const quint32 uBefore = ChangeCounter(m_pHome->DatabasePath());
        Deliver(*srPanel, List("input", 1, numbers));
        QCOMPARE(ZoneRows(kPanelID).size(), size_t(40));
        QCOMPARE(ChangeCounter(m_pHome->DatabasePath()) - uBefore, quint32(1));
    }

    // The trace: each message as it came, and where zone IDs are counted from, also when no zone is
    // new.
    void traceLines()
    {
        PanelRef srPanel = NewPanel();
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.trace.debug=true"));
        const QByteArray inputs = List("input", 1, {1, 2});
        Deliver(*srPanel, inputs);
        Deliver(*srPanel, inputs);
        QLoggingCategory::setFilterRules(QString());
        const QString strData =
            QStringLiteral("[kelvo]ID:AB12CD34  OnHomeControlData---%1----").arg(QString::fromUtf8(inputs));
        QCOMPARE(QtMessageRecorder::TakeCategoryLines(),
                 (QStringList{strData, QStringLiteral("MAX Zone:0"), strData, QStringLiteral("MAX Zone:2")}));
    }

    // A real pass from the simulator: the panel's areas, zones and output created with their rows,
    // the panel imported into the host's groups once (it was connected asking for it), online, and
    // after the pauses on its event stream.
    void passFromTheSimulator()
    {
        NolvekHost::CHostGroupManager groups;
        groups.CreateGroup("Upstairs");
        NolvekHost::CHostGroupImporter importer(groups);
        CPluginContext::Instance()->SetGroupManager(&groups);
        CPluginContext::Instance()->SetGroupImporter(&importer);
        {
            PanelRef srPanel = NewPanel();
            QVERIFY(srPanel->Connect(true));
            QVERIFY(srPanel->IsImportToGroup());
            QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
            QVERIFY(srPanel->IsSynchronised());
            QCOMPARE(NumbersOf(Areas(*srPanel)), (Numbers{1, 2}));
            QCOMPARE(NumbersOf(Zones(*srPanel)), (Numbers{1, 2, 5}));
            QCOMPARE(NumbersOf(Outputs(*srPanel)), Numbers{1});
            QCOMPARE(srPanel->FindZoneByNo(5)->GetName(), std::string("Kitchen"));
            QCOMPARE(srPanel->FindOutputByNo(1)->GetName(), std::string("Siren"));
            QCOMPARE(srPanel->GetPanelText(), std::string("Home"));
            QCOMPARE(ZoneRows(kPanelID).size(), size_t(3));
            QCOMPARE(QueryNumber("SELECT COUNT(*) FROM ZoneEvent"), 3);
            QCOMPARE(AreaRows(kPanelID).size(), size_t(2));
            QCOMPARE(OutputRows(kPanelID).size(), size_t(1));
            QVERIFY(!srPanel->IsImportToGroup());
            QCOMPARE(importer.GetImportedDevices().size(), size_t(1));
            QCOMPARE(importer.GetImportedDevices()[0].idDevice, nolvek::ID(kPanelID));

            QSignalSpy spyEvents(srPanel->GetCloudClient(), &HomeControl::eventsProgress);
            Fire(srPanel->GetFirstPassDelay());
            Fire(srPanel->GetEventStreamDelay());
            QTRY_VERIFY(srPanel->IsEventStreamOpen());
            QCOMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
            srPanel->CloseConnections();
        }
        CPluginContext::Instance()->SetGroupManager(nullptr);
        CPluginContext::Instance()->SetGroupImporter(nullptr);
    }

private:
    std::unique_ptr<CloudSim::CCloudServer> m_pCloud;
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(tst_PanelPass)
#include "tst_panelpass.moc"

// Zones, areas and outputs as their panel loads them from their rows: state changes told once,
// renames writing one row and telling once (and a rename that cannot be stored changing nothing),
// names cut on a character boundary as the row keeps them, the removal told once, an area's status
// bits and its visible flag (written when it changes, so that it survives a restart), and reads
// from host threads while the user-interface thread changes the element.

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"

#include <QtMessageRecorder.h>

#include "logical/DatabaseSession/FixedText.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRefptr.h>

#include <QtTest>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace ElementTest;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;

namespace
{

constexpr int kPanelID = 3;

DeviceLoginSettings Settings()
{
    DeviceLoginSettings settings;
    settings.LoginAddress = "AB12CD34";
    return settings;
}

PanelRef LoadPanel()
{
    return PanelRef(new CCorvaneDevice(kPanelID, "Home", Settings(), {}, ""));
}

std::string ParamID(const nolvek::IAbstractRegionObserver::Param& param)
{
    return param.strRegionID;
}
std::string ParamID(const nolvek::IAbstractCorvaneElementObserver::Param& param)
{
    return std::to_string(param.idElement);
}

// One element kind as the cases need it: its element on the loaded panel, its recorder, its row.
struct ZoneKind
{
    using Recorder = CRegionRecorder;
    static Base::CScopedRefptr<CZone> Find(const CCorvaneDevice& panel) { return panel.FindZoneByNo(2); }
    static bool InsertRow(const std::string& strName, int iNo)
    {
        return InsertZone(1, kPanelID, strName, iNo);
    }
    static bool DeleteRow() { return ZoneSession::DeleteByID(1); }
    static std::vector<ZoneInfo> Rows() { return ZoneRows(kPanelID); }
};
struct AreaKind
{
    using Recorder = CElementRecorder;
    static Base::CScopedRefptr<CSubSystem> Find(const CCorvaneDevice& panel) { return panel.FindAreaByNo(2); }
    static bool InsertRow(const std::string& strName, int iNo)
    {
        return InsertArea(1, kPanelID, strName, iNo);
    }
    static bool DeleteRow() { return SubSystemSession::DeleteByID(1); }
    static std::vector<SubSystemInfo> Rows() { return AreaRows(kPanelID); }
};
struct OutputKind
{
    using Recorder = CElementRecorder;
    static Base::CScopedRefptr<CAlarmOutput> Find(const CCorvaneDevice& panel)
    {
        return panel.FindOutputByNo(2);
    }
    static bool InsertRow(const std::string& strName, int iNo)
    {
        return InsertOutput(1, kPanelID, strName, iNo);
    }
    static bool DeleteRow() { return AlarmOutputSession::DeleteByID(1); }
    static std::vector<AlarmOutputInfo> Rows() { return OutputRows(kPanelID); }
};

template <class Kind> void CheckStates()
{
    QVERIFY(Kind::InsertRow("Hall", 2));
    PanelRef srPanel = LoadPanel();
    auto srElement = Kind::Find(*srPanel);
    QVERIFY(srElement);
    QVERIFY(!srElement->GetState());
    typename Kind::Recorder recorder;
    srElement->AddObserver(&recorder);
    srElement->SetState(false);
    srElement->SetState(true);
    srElement->SetState(true);
    QVERIFY(srElement->GetState());
    srElement->SetState(false);
    srElement->Invalidate();
    srElement->Invalidate();
    QVERIFY(!srElement->IsValid());
    const auto vecParams = recorder.Params();
    QCOMPARE(recorder.Kinds(), (std::vector<int>{0, 1, 1000}));
    for (const auto& param : vecParams)
    {
        QCOMPARE(ParamID(param), std::string("1"));
        QVERIFY(param.strName.empty());
        QCOMPARE(param.iNo, -1);
        QCOMPARE(param.iValue, -1);
    }
    srElement->RemoveObserverAndWait(&recorder);
}

template <class Kind> void CheckRename()
{
    QVERIFY(Kind::InsertRow("Hall", 2));
    PanelRef srPanel = LoadPanel();
    auto srElement = Kind::Find(*srPanel);
    QVERIFY(srElement);
    typename Kind::Recorder recorder;
    srElement->AddObserver(&recorder);

    // Without its row any write would fail: answering true shows that nothing was written.
    QVERIFY(Kind::DeleteRow());
    QVERIFY(srElement->Modify("Hall", 2));
    // A rename that cannot be stored changes nothing.
    QVERIFY(!srElement->Modify("Hallway", 7));
    QCOMPARE(srElement->GetName(), std::string("Hall"));
    QCOMPARE(srElement->GetNo(), 2);
    QVERIFY(recorder.Kinds().empty());

    QVERIFY(Kind::InsertRow("Hall", 2));
    QVERIFY(srElement->Modify("Hallway", 7));
    QVERIFY(srElement->Modify("Hallway", 7));
    QCOMPARE(srElement->GetName(), std::string("Hallway"));
    QCOMPARE(srElement->GetNo(), 7);
    const auto vecRows = Kind::Rows();
    QCOMPARE(vecRows.size(), size_t(1));
    QCOMPARE(FieldToString(vecRows[0].Name), std::string("Hallway"));
    QCOMPARE(vecRows[0].No, 7);
    const auto vecParams = recorder.Params();
    QCOMPARE(vecParams.size(), size_t(1));
    QCOMPARE(vecParams[0].iKind, 2);
    QCOMPARE(ParamID(vecParams[0]), std::string("1"));
    QCOMPARE(vecParams[0].strName, std::string("Hallway"));
    QCOMPARE(vecParams[0].iNo, 7);
    QCOMPARE(vecParams[0].iValue, 0);

    // Cut as the row keeps it, on a character boundary: a name of 62 letters and a two-byte
    // letter is kept as the 62 letters, and renaming to it again is no change.
    const std::string strLong = std::string(62, 'a') + "\xc3\xa9";
    QVERIFY(srElement->Modify(strLong, 7));
    QCOMPARE(srElement->GetName(), std::string(62, 'a'));
    QCOMPARE(FieldToString(Kind::Rows()[0].Name), std::string(62, 'a'));
    QVERIFY(srElement->Modify(strLong, 7));
    QCOMPARE(recorder.Params().size(), size_t(2));
    srElement->RemoveObserverAndWait(&recorder);
}

// A removed element that a delegate still holds writes no row: its ID (and its linkage row IDs) may
// already belong to an element created since, whose row it would overwrite.
template <class Kind> void CheckRemovedWritesNothing()
{
    QVERIFY(Kind::InsertRow("Hall", 2));
    PanelRef srPanel = LoadPanel();
    auto srElement = Kind::Find(*srPanel);
    QVERIFY(srElement);
    srElement->Invalidate();
    Base::Error::SetLastError({0, 0});
    QVERIFY(!srElement->Modify("Someone else's", 9));
    QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
    QCOMPARE(FieldToString(Kind::Rows()[0].Name), std::string("Hall"));
    QCOMPARE(Kind::Rows()[0].No, 2);
    QCOMPARE(srElement->GetName(), std::string("Hall"));
}

} // namespace

class tst_Elements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QtMessageRecorder::Install(); }
    void cleanupTestCase()
    {
        QVERIFY(Base::CMessageLoopForNotify::DrainAndShutdown());
        QtMessageRecorder::Uninstall();
    }
    void init()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
    }
    void cleanup()
    {
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        QCoreApplication::processEvents();
        m_pHome.reset();
        const QStringList warnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The flag is told only when it changes; the removal is told once, also when invalidated twice
    // (removed from its panel, then the panel deleted).
    void states_data()
    {
        QTest::addColumn<int>("iKind");
        QTest::newRow("zone") << 0;
        QTest::newRow("area") << 1;
        QTest::newRow("output") << 2;
    }
    void states()
    {
        QFETCH(int, iKind);
        if (iKind == 0)
            CheckStates<ZoneKind>();
        else if (iKind == 1)
            CheckStates<AreaKind>();
        else
            CheckStates<OutputKind>();
    }

    void rename_data() { states_data(); }
    void rename()
    {
        QFETCH(int, iKind);
        if (iKind == 0)
            CheckRename<ZoneKind>();
        else if (iKind == 1)
            CheckRename<AreaKind>();
        else
            CheckRename<OutputKind>();
    }

    // NotifyInfo refreshes the name and number; the panel text is kept.
    void notifyInfo()
    {
        QVERIFY(InsertZone(1, kPanelID, "Hall", 2));
        PanelRef srPanel = LoadPanel();
        Base::CScopedRefptr<CZone> srZone = srPanel->FindZone(1);
        QVERIFY(srZone);
        QVERIFY(srZone->GetPanelText().empty());
        CRegionRecorder recorder;
        srZone->AddObserver(&recorder);
        srZone->SetPanelText("{\"N\": \"Hall\"}");
        srZone->NotifyInfo();
        QCOMPARE(srZone->GetPanelText(), std::string("{\"N\": \"Hall\"}"));
        const auto vecParams = recorder.Params();
        QCOMPARE(vecParams.size(), size_t(1));
        QCOMPARE(vecParams[0].iKind, 2);
        QCOMPARE(vecParams[0].strName, std::string("Hall"));
        QCOMPARE(vecParams[0].iNo, 2);
        QCOMPARE(vecParams[0].iValue, 0);
        srZone->RemoveObserverAndWait(&recorder);
    }

    // Both bits start set; the same bits again tell nothing; a different length is a change.
    void statusBits()
    {
        QVERIFY(InsertArea(1, kPanelID, "House", 1));
        PanelRef srPanel = LoadPanel();
        Base::CScopedRefptr<CSubSystem> srArea = srPanel->FindAreaByNo(1);
        QVERIFY(srArea);
        QCOMPARE(srArea->GetStatusBits(), (std::vector<bool>{true, true}));
        CElementRecorder recorder;
        srArea->AddObserver(&recorder);
        srArea->SetStatusBits({true, true});
        srArea->SetStatusBits({false, true});
        srArea->SetStatusBits({false, true});
        srArea->SetStatusBits({false});
        QCOMPARE(srArea->GetStatusBits(), (std::vector<bool>{false}));
        const auto vecParams = recorder.Params();
        QCOMPARE(recorder.Kinds(), (std::vector<int>{4, 4}));
        QCOMPARE(vecParams[0].strName, std::string("House"));
        QCOMPARE(vecParams[0].iNo, 1);
        QCOMPARE(vecParams[0].iValue, 0);
        srArea->RemoveObserverAndWait(&recorder);
    }

    // The flag is written when it changes and tells nobody; the next start loads it; a rename
    // keeps it; an unchanged flag writes nothing; a flag that cannot be stored is not taken.
    void removedElementWritesNothing_data() { states_data(); }
    void removedElementWritesNothing()
    {
        QFETCH(int, iKind);
        if (iKind == 0)
            CheckRemovedWritesNothing<ZoneKind>();
        else if (iKind == 1)
            CheckRemovedWritesNothing<AreaKind>();
        else
            CheckRemovedWritesNothing<OutputKind>();
    }

    // The same for the area's visible flag and the zone's linkage.
    void removedElementKeepsFlagsAndLinkage()
    {
        QVERIFY(InsertArea(1, kPanelID, "House", 1));
        QVERIFY(InsertZone(2, kPanelID, "Hall", 1));
        ZoneEventInfo event;
        event.ID = 5;
        event.ZoneID = 2;
        event.EventType = 6500;
        event.AlarmSoundID = 6;
        QVERIFY(ZoneEventSession::Insert({event}));
        PanelRef srPanel = LoadPanel();
        Base::CScopedRefptr<CSubSystem> srArea = srPanel->FindArea(1);
        Base::CScopedRefptr<CZone> srZone = srPanel->FindZone(2);
        QVERIFY(srArea && srZone);
        srArea->Invalidate();
        srZone->Invalidate();
        QVERIFY(!srArea->SetVisible(false));
        QCOMPARE(AreaRows(kPanelID)[0].Visible, true);
        nolvek::ZoneEventConfig record;
        QVERIFY(srZone->GetEventConfig(record, 6500));
        record.TriggerAlarmSound = !record.TriggerAlarmSound;
        record.AlarmSoundID = 9;
        QVERIFY(!srZone->SetEventConfig(6500, record));
        QCOMPARE(QueryNumber("SELECT AlarmSoundID FROM ZoneEvent WHERE ID = 5"), 6);
    }

    void visibleFlagPersists()
    {
        QVERIFY(InsertArea(1, kPanelID, "House", 1));
        {
            PanelRef srPanel = LoadPanel();
            Base::CScopedRefptr<CSubSystem> srArea = srPanel->FindArea(1);
            QVERIFY(srArea->IsVisible());
            CElementRecorder recorder;
            srArea->AddObserver(&recorder);
            QVERIFY(srArea->SetVisible(false));
            QVERIFY(!srArea->IsVisible());
            QCOMPARE(AreaRows(kPanelID)[0].Visible, false);
            QVERIFY(srArea->Modify("Main house", 1));
            QCOMPARE(AreaRows(kPanelID)[0].Visible, false);
            QCOMPARE(recorder.Kinds(), (std::vector<int>{2}));
            srArea->RemoveObserverAndWait(&recorder);
        }
        PanelRef srPanel = LoadPanel();
        Base::CScopedRefptr<CSubSystem> srArea = srPanel->FindArea(1);
        QVERIFY(!srArea->IsVisible());
        QCOMPARE(srArea->GetName(), std::string("Main house"));
        QVERIFY(SubSystemSession::DeleteByID(1));
        QVERIFY(srArea->SetVisible(false));
        QVERIFY(!srArea->SetVisible(true));
        QVERIFY(!srArea->IsVisible());
    }

    // Host threads read names, bits and flags while the user-interface thread changes them (the
    // sanitizer build reports an unguarded field).
    void readsFromAnotherThread()
    {
        QVERIFY(InsertArea(1, kPanelID, "House", 1));
        PanelRef srPanel = LoadPanel();
        Base::CScopedRefptr<CSubSystem> srArea = srPanel->FindArea(1);
        std::atomic<bool> bStop{false};
        std::atomic<int> iReads{0};
        std::thread reader(
            [&]
            {
                while (!bStop.load())
                {
                    const std::string strName = srArea->GetName();
                    const std::vector<bool> vecBits = srArea->GetStatusBits();
                    if (!strName.empty() && !vecBits.empty() && srArea->GetPanelText().size() < 100 &&
                        srArea->GetNo() > 0)
                        ++iReads;
                }
            });
        for (int i = 0; i < 200; ++i)
        {
            QVERIFY(srArea->Modify(i % 2 ? "House" : "Garage", 1 + i % 2));
            srArea->SetStatusBits({i % 2 == 0, true});
            srArea->SetPanelText(std::to_string(i));
            srArea->SetState(i % 2 == 0);
        }
        QTRY_VERIFY(iReads.load() > 0);
        bStop.store(true);
        reader.join();
    }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(tst_Elements)
#include "tst_elements.moc"

// The panel's automatic alarm guard: the switch stored before it acts (and not at all when it
// cannot be stored or the panel is gone), the attempts posted to the worker and their limit, what
// each result does to the channel and what the observers hear of it, the channel closed when the
// panel logs out or is let go, and a guard row that cannot be read left as it is.
//
// The device library never opens a channel for a cloud panel, so results with a channel are made
// here and handed to OnGuard; the attempts themselves run for real, on the worker, and fail as the
// library makes them fail. Panels made outside the registry have their real results dropped by
// the hub, which leaves the crafted ones alone in front of the guard.

#include "GuardTestSupport.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/LogCapture.h>
#include <Base/ScopedRefptr.h>

#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace GuardTest;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;
using ElementTest::CDeviceRecorder;

namespace
{

bool StoredSwitch(nolvek::ID id)
{
    bool bAutoGuard = false;
    return DeviceGuardSession::Query(static_cast<int>(id), bAutoGuard) == EQueryResult::kFound && bAutoGuard;
}

bool RefuseGuardWrites()
{
    return CDatabaseConnection::ExecuteSql(
        "CREATE TRIGGER refuse BEFORE UPDATE ON DeviceGuard BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

// A panel outside the registry: the hub drops the results of its real attempts.
PanelRef LonePanel(nolvek::ID id)
{
    return PanelRef(new CCorvaneDevice(id, "Lone", Settings("lone" + std::to_string(id)), {}));
}

// Lets every attempt posted so far run and its result reach the panel.
void DeliverResults()
{
    QVERIFY(Base::WaitUntilLoopIdle(Worker()));
    QCoreApplication::processEvents();
}

} // namespace

class tst_DeviceAlarmGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fixture.StartSuite(); }
    void init() { QVERIFY(m_fixture.StartCase()); }
    void cleanup()
    {
        const QStringList warnings = m_fixture.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // A change is stored first and survives a restart; the value the switch has already writes
    // nothing and posts nothing (a refusing row would have failed it).
    void switchIsStored()
    {
        PanelRef srPanel = m_fixture.CreatePanel("p1");
        QVERIFY(srPanel);
        QVERIFY(!srPanel->GetAutoGuard());
        QVERIFY(srPanel->SetAutoGuard(true));
        QVERIFY(srPanel->GetAutoGuard());
        QVERIFY(StoredSwitch(srPanel->GetID()));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 1);
        DeliverResults();
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);

        QVERIFY(RefuseGuardWrites());
        QVERIFY(srPanel->SetAutoGuard(true));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER refuse"));

        // A stored panel made again from its rows takes the switch from there.
        PanelRef srAgain(new CCorvaneDevice(srPanel->GetID(), "Again", Settings("again"), {}, ""));
        QVERIFY(srAgain->GetAutoGuard());

        QVERIFY(srPanel->SetAutoGuard(false));
        QVERIFY(!StoredSwitch(srPanel->GetID()));
        QVERIFY(RefuseGuardWrites());
        QVERIFY(srPanel->SetAutoGuard(false));
    }

    // A switch that cannot be stored, or asked of a panel that is gone, changes nothing and posts
    // nothing, and says why.
    void refusedSwitch_data()
    {
        QTest::addColumn<bool>("bInvalidated");
        QTest::addColumn<int>("iErrorCode");
        QTest::newRow("row not written") << false << 1;
        QTest::newRow("panel invalidated") << true << 2;
    }
    void refusedSwitch()
    {
        QFETCH(bool, bInvalidated);
        QFETCH(int, iErrorCode);
        PanelRef srPanel = m_fixture.CreatePanel("p1");
        if (bInvalidated)
            srPanel->InvalidateQuietly();
        else
            QVERIFY(RefuseGuardWrites());
        Base::Error::SetLastError({18, 1001});
        QVERIFY(!srPanel->SetAutoGuard(true));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, iErrorCode}));
        QVERIFY(!srPanel->GetAutoGuard());
        QVERIFY(!StoredSwitch(srPanel->GetID()));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
    }

    // Three switch-ons with no result yet (off in between) post three attempts; a fourth posts
    // none, and exactly three results come back. Once they have, a switch-on posts again.
    void atMostThreeAttempts()
    {
        PanelRef srPanel = m_fixture.CreatePanel("p1");
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        for (int i = 0; i < 4; ++i)
        {
            QVERIFY(srPanel->SetAutoGuard(true));
            QVERIFY(srPanel->SetAutoGuard(false));
        }
        QVERIFY(srPanel->SetAutoGuard(true));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 3);
        DeliverResults();
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
        const ChannelNote failed = FailedNote(VEXNET_ERROR_NOT_LOGGED_IN);
        QCOMPARE(ChannelNotes(recorder), (std::vector<ChannelNote>{failed, failed, failed}));

        QVERIFY(srPanel->SetAutoGuard(false));
        QVERIFY(srPanel->SetAutoGuard(true));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 1);
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A worker that is not running takes no attempt: the switch is stored all the same, nothing is
    // counted, nothing comes back.
    void stoppedWorkerPostsNothing()
    {
        PanelRef srPanel = m_fixture.CreatePanel("p1");
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        Worker().Stop();
        QVERIFY(srPanel->SetAutoGuard(true));
        QVERIFY(StoredSwitch(srPanel->GetID()));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
        QCoreApplication::processEvents();
        QVERIFY(ChannelNotes(recorder).empty());
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A cloud panel has no device login: its attempt runs on the worker, fails in the library,
    // and the panel's observers hear kind 15 with error kind 1 and the library's code.
    void cloudPanelFails()
    {
        PanelRef srPanel = m_fixture.CreatePanel("p1");
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        QVERIFY(srPanel->SetAutoGuard(true));
        QTRY_COMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), -1);
        QCOMPARE(srPanel->GetAlarmGuard().GetLastGuardError(), int(VEXNET_ERROR_NOT_LOGGED_IN));
        QCOMPARE(ChannelNotes(recorder), std::vector<ChannelNote>{FailedNote(VEXNET_ERROR_NOT_LOGGED_IN)});
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // One result arriving at a panel in a given state: the channel kept or closed, and what the
    // observers hear. The guard keeps one channel, only while the switch is on, tells "opened"
    // only for the channel it keeps and "failed" only when no channel is kept, and never asks the
    // library to close a handle that is no channel.
    void result_data()
    {
        QTest::addColumn<bool>("bSwitchOn");
        QTest::addColumn<int>("iKeptBefore"); // -1: none
        QTest::addColumn<DeviceGuard>("result");
        QTest::addColumn<int>("iHandleAfter");
        QTest::addColumn<bool>("bOpenedTold");
        QTest::addColumn<int>("iFailedTold"); // the code told with kind 15, -1: not told
        QTest::addColumn<bool>("bCloseTried");
        QTest::newRow("success kept") << true << -1 << Opened(5) << 5 << true << -1 << false;
        QTest::newRow("handle 0 is a channel") << true << -1 << Opened(0) << 0 << true << -1 << false;
        QTest::newRow("failure told") << true << -1 << Failed(7) << -1 << false << 7 << false;
        QTest::newRow("late success after switch-off closed")
            << false << -1 << Opened(5) << -1 << false << -1 << true;
        QTest::newRow("failure after switch-off told")
            << false << -1 << Failed(7) << -1 << false << 7 << false;
        QTest::newRow("second channel closed, first kept")
            << true << 5 << Opened(9) << 5 << false << -1 << true;
        QTest::newRow("failure beside a kept channel not told")
            << true << 5 << Failed(7) << 5 << false << -1 << false;
        DeviceGuard negative = Failed(7);
        negative.iHandle = -2;
        QTest::newRow("negative handle no channel") << true << -1 << negative << -1 << false << 7 << false;
    }
    void result()
    {
        QFETCH(bool, bSwitchOn);
        QFETCH(int, iKeptBefore);
        QFETCH(DeviceGuard, result);
        QFETCH(int, iHandleAfter);
        QFETCH(bool, bOpenedTold);
        QFETCH(int, iFailedTold);
        QFETCH(bool, bCloseTried);
        PanelRef srPanel = LonePanel(50);
        QVERIFY(srPanel->SetAutoGuard(true)); // an attempt outstanding
        if (iKeptBefore != -1)
            srPanel->OnGuard(Opened(iKeptBefore));
        if (!bSwitchOn)
            QVERIFY(srPanel->SetAutoGuard(false));
        const int iAttempts = srPanel->GetAlarmGuard().GetAttempts();
        QVERIFY(Base::WaitUntilLoopIdle(ElementTest::NotifyLoop())); // what the set-up told is out
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);

        const CCloseWitness witness;
        srPanel->OnGuard(result);
        QCOMPARE(witness.CloseTried(), bCloseTried);
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), iHandleAfter);
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), std::max(iAttempts - 1, 0));
        QCOMPARE(srPanel->GetAlarmGuard().GetLastGuardError(), result.iErrorCode);
        std::vector<ChannelNote> vecTold;
        if (bOpenedTold)
            vecTold.push_back(kOpenedNote);
        if (iFailedTold != -1)
            vecTold.push_back(FailedNote(iFailedTold));
        QCOMPARE(ChannelNotes(recorder), vecTold);
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // Switched off while an attempt is out: the channel it opens is closed on arrival, the handle
    // stays -1, and the attempt is counted back.
    void switchOffWhileAttemptOut()
    {
        PanelRef srPanel = LonePanel(50);
        QVERIFY(srPanel->SetAutoGuard(true));
        QVERIFY(srPanel->SetAutoGuard(false));
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 1);
        const CCloseWitness witness;
        srPanel->OnGuard(Opened(5));
        QVERIFY(witness.CloseTried());
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), -1);
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
    }

    // A kept channel is closed when the panel logs out, is let go by the registry, or goes; the
    // switch stays as the host set it. A success arriving after the logout is not kept.
    void channelClosed_data()
    {
        QTest::addColumn<QString>("strHow");
        QTest::newRow("Disconnect") << QStringLiteral("Disconnect");
        QTest::newRow("CloseConnections") << QStringLiteral("CloseConnections");
        QTest::newRow("destruction") << QStringLiteral("destruction");
    }
    void channelClosed()
    {
        QFETCH(QString, strHow);
        PanelRef srPanel = LonePanel(50);
        QVERIFY(srPanel->SetAutoGuard(true));
        QVERIFY(srPanel->SetAutoGuard(false));
        QVERIFY(srPanel->SetAutoGuard(true));
        srPanel->OnGuard(Opened(5));
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), 5);

        CCloseWitness witness;
        if (strHow == QLatin1String("destruction"))
        {
            srPanel.reset(); // its last reference, on the user-interface thread: deleted now
            QVERIFY(witness.CloseTried());
            return;
        }
        if (strHow == QLatin1String("Disconnect"))
            srPanel->Disconnect();
        else
            srPanel->CloseConnections();
        QVERIFY(witness.CloseTried());
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), -1);
        QVERIFY(srPanel->GetAutoGuard());
        if (strHow == QLatin1String("Disconnect"))
        {
            const CCloseWitness late;
            srPanel->OnGuard(Opened(6));
            QVERIFY(late.CloseTried());
            QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), -1);
        }
    }

    // An invalidated panel (its ID may be a new panel's by now) counts its attempt back and closes
    // a channel it is handed, and tells nobody of either kind of result.
    void invalidatedPanelTellsNobody()
    {
        PanelRef srPanel = LonePanel(50);
        QVERIFY(srPanel->SetAutoGuard(true));
        QVERIFY(srPanel->SetAutoGuard(false));
        QVERIFY(srPanel->SetAutoGuard(true));
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        srPanel->InvalidateQuietly();

        const CCloseWitness witness;
        srPanel->OnGuard(Opened(5));
        QVERIFY(witness.CloseTried());
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), -1);
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 1);
        const CCloseWitness failedWitness;
        srPanel->OnGuard(Failed(7));
        QVERIFY(!failedWitness.CloseTried());
        QCOMPARE(srPanel->GetAlarmGuard().GetAttempts(), 0);
        QVERIFY(recorder.Params().empty());
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A guard row that cannot be read may still hold the switch: the panel starts with the guard
    // off, says so in the log, and writes no fresh row over it (the only row it could write says
    // "off"). Here the table is gone, so a write would fail and be logged as well.
    void unreadableGuardRowKept()
    {
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TABLE DeviceGuard"));
        Base::test::CLogCapture capture("vbk");
        PanelRef srPanel = LonePanel(50);
        QVERIFY(!srPanel->GetAutoGuard());
        bool bReadFailure = false;
        bool bGuardNote = false;
        for (const auto& entry : capture.Entries())
        {
            QVERIFY2(entry.message.find("INSERT INTO DeviceGuard") == std::string::npos,
                     entry.message.c_str());
            bReadFailure =
                bReadFailure || entry.message.find("SELECT * FROM DeviceGuard") != std::string::npos;
            bGuardNote = bGuardNote || entry.message.find("automatic guard starts off") != std::string::npos;
        }
        QVERIFY(bReadFailure);
        QVERIFY(bGuardNote);
    }

private:
    CGuardFixture m_fixture;
};

QTEST_GUILESS_MAIN(tst_DeviceAlarmGuard)
#include "tst_devicealarmguard.moc"

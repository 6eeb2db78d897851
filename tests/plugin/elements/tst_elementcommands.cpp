// The element commands through the real cloud client to the simulator on loopback, over TLS:
// what reaches the cloud (the area as one byte, the mode only with arming, the host's values
// unchanged), the 60 s command timer restarted by every command, also one that fails, the
// client's refusal as last error (18, code + 1000), area numbers that do not fit a byte refused,
// and an element whose panel is gone answering (0, 2).

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "PanelTestSuite.h"

#include <QtMessageRecorder.h>

#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRefptr.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace CorvaneDevicePlugin;
using namespace ElementTest;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;
using ErrorCode = Base::Error::ErrorCode;

namespace
{

constexpr int kPanelID = 3;

DeviceLoginSettings Settings()
{
    DeviceLoginSettings settings;
    settings.LoginAddress = CloudFixture::kPanel;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

// Area 3, zone 5 and output 1 of the panel, and an area whose number does not fit a byte.
bool InsertElements()
{
    return InsertArea(1, kPanelID, "House", 3) && InsertArea(2, kPanelID, "Shed", 260) &&
           InsertZone(1, kPanelID, "Kitchen", 5) && InsertOutput(1, kPanelID, "Siren", 1);
}

PanelRef LoadPanel()
{
    return PanelRef(new CCorvaneDevice(kPanelID, "Home", Settings(), {}, ""));
}

// Runs the named command on the panel's element: "arm", "disarm", "omit", "output".
bool RunCommand(const CCorvaneDevice& panel, const QString& strCommand)
{
    if (strCommand == "arm")
        return panel.FindAreaByNo(3)->Arm(true, 1);
    if (strCommand == "disarm")
        return panel.FindAreaByNo(3)->Arm(false, 1);
    if (strCommand == "omit")
        return panel.FindZoneByNo(5)->Bypass(1);
    return panel.FindOutputByNo(1)->SwitchOutput(0);
}

void VerifyTimerRestarted(const CCorvaneDevice& panel)
{
    const QTimer* pTimer = panel.GetCommandTimer();
    QVERIFY(pTimer->isActive());
    QVERIFY(pTimer->isSingleShot());
    QCOMPARE(pTimer->interval(), 60000);
}

void AddCommandRows()
{
    QTest::addColumn<QString>("strCommand");
    QTest::newRow("arm") << "arm";
    QTest::newRow("disarm") << "disarm";
    QTest::newRow("omit") << "omit";
    QTest::newRow("output") << "output";
}

} // namespace

class tst_ElementCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite(nullptr)); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QVERIFY(InsertElements());
    }
    void cleanup()
    {
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // What the cloud receives: area 3 as the one byte 3 with the host's mode, disarming without a
    // mode, the zone's and the output's numbers with the host's values.
    void commandsReachTheCloud_data()
    {
        QTest::addColumn<QString>("strCommand");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("arm area 3") << "arm" << QJsonObject{{"areas", QJsonArray{3}}, {"mode", true}};
        QTest::newRow("disarm area 3") << "disarm" << QJsonObject{{"areas", QJsonArray{3}}};
        QTest::newRow("omit zone 5") << "omit" << QJsonObject{{"input", 5}, {"value", 1}};
        QTest::newRow("switch output 1") << "output" << QJsonObject{{"output", 1}, {"value", 0}};
    }
    void commandsReachTheCloud()
    {
        QFETCH(QString, strCommand);
        QFETCH(QJsonObject, expected);
        PanelRef srPanel = LoadPanel();
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);
        QVERIFY(!srPanel->GetCommandTimer()->isActive());

        QVERIFY(RunCommand(*srPanel, strCommand));
        VerifyTimerRestarted(*srPanel);
        QTRY_COMPARE(spyCommands.count(), 1);
        const QJsonObject command = spyCommands.at(0).at(1).toJsonObject();
        QCOMPARE(command.value("command").toString(), strCommand);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(command.value(it.key()), it.value());
        if (strCommand == "disarm")
            QVERIFY(!command.contains("mode"));
    }

    // A panel that was never connected: the client refuses at once, the last error carries its
    // code + 1000, and the timer has been restarted all the same.
    void refusedByTheClient_data() { AddCommandRows(); }
    void refusedByTheClient()
    {
        QFETCH(QString, strCommand);
        PanelRef srPanel = LoadPanel();
        Base::Error::SetLastError({0, 0});
        QVERIFY(!RunCommand(*srPanel, strCommand));
        QCOMPARE(Base::Error::GetLastError(), (ErrorCode{18, 1000 + HomeControl::NotConnected}));
        VerifyTimerRestarted(*srPanel);
    }

    // An area number that does not fit the byte is refused instead of arming the area that shares
    // its low byte (260 would be area 4): nothing reaches the cloud before the next command.
    void areaNumberAboveAByteRefused()
    {
        PanelRef srPanel = LoadPanel();
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);
        Base::Error::SetLastError({0, 0});
        QVERIFY(!srPanel->FindAreaByNo(260)->Arm(true, 0));
        QCOMPARE(Base::Error::GetLastError(), (ErrorCode{18, 1000 + HomeControl::InvalidArgument}));
        VerifyTimerRestarted(*srPanel);
        QVERIFY(!srPanel->SendAreaCommand(-1, false, 0));
        QVERIFY(!srPanel->SendAreaCommand(256, false, 0));

        QVERIFY(srPanel->FindAreaByNo(3)->Arm(false, 0));
        QTRY_COMPARE(spyCommands.count(), 1);
        QCOMPARE(spyCommands.at(0).at(1).toJsonObject().value("areas"), QJsonValue(QJsonArray{3}));
    }

    // The panel goes while a delegate still holds its element: the element is detached (it never
    // points to a dead panel) and its command answers (0, 2).
    void elementWithoutPanel_data() { AddCommandRows(); }
    void elementWithoutPanel()
    {
        QFETCH(QString, strCommand);
        PanelRef srPanel = LoadPanel();
        Base::CScopedRefptr<CSubSystem> srArea = srPanel->FindAreaByNo(3);
        Base::CScopedRefptr<CZone> srZone = srPanel->FindZoneByNo(5);
        Base::CScopedRefptr<CAlarmOutput> srOutput = srPanel->FindOutputByNo(1);
        srPanel.reset();
        QVERIFY(!srArea->HasDevice());
        QVERIFY(!srZone->HasDevice());
        QVERIFY(!srOutput->HasDevice());
        Base::Error::SetLastError({0, 0});
        bool bResult = true;
        if (strCommand == "arm" || strCommand == "disarm")
            bResult = srArea->Arm(strCommand == "arm", 1);
        else if (strCommand == "omit")
            bResult = srZone->Bypass(1);
        else
            bResult = srOutput->SwitchOutput(1);
        QVERIFY(!bResult);
        QCOMPARE(Base::Error::GetLastError(), (ErrorCode{0, 2}));
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_GUILESS_MAIN(tst_ElementCommands)
#include "tst_elementcommands.moc"

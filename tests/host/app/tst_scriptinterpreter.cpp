// The script interpreter's answers, against a fake of the host interfaces: panels are found by
// their cloud panel ID and elements by their number on that panel (never by row ID, never by the
// manager's login-ID lookups, which match nothing for a cloud panel), every delegate handed out is
// given back, a refused call answers the calling thread's last error with the host's text, and
// the script's own mistakes answer without touching the plug-in.

#include "AlarmTally.h"
#include "FakeCorvaneHost.h"
#include "ScriptInterpreter.h"

#include <Base/Error.h>

#include <QtTest>

#include <future>

using FakeHost::CFakeManager;
using FakeHost::SFakePanel;
using NolvekHost::CAlarmTally;
using NolvekHost::CScriptInterpreter;

namespace
{

// Two panels whose row IDs, panel IDs, element IDs and numbers all differ, and whose elements
// share numbers across the panels: a lookup by the wrong key, or on the wrong panel, shows.
struct SFixture
{
    SFixture() : shop(manager.AddPanel(20, "P2", "Corner shop")), home(manager.AddPanel(10, "P1", "Home"))
    {
        shop.vecAreas = {{203, 3, "Sales floor"}, {201, 1, "Store", false}};
        shop.vecZones = {{207, 7, "Front door"}, {205, 5, "Till"}};
        shop.vecOutputs = {{202, 2, "Shutter"}};
        home.vecAreas = {{103, 3, "House"}};
        home.vecZones = {{107, 7, "Hall"}};
        home.vecOutputs = {{102, 2, "Siren"}};
    }

    QStringList Run(const QString& strLine)
    {
        lines.clear();
        eResult = interpreter.Execute(strLine);
        return lines;
    }

    CFakeManager manager;
    SFakePanel& shop;
    SFakePanel& home;
    CAlarmTally tally;
    QStringList lines;
    CScriptInterpreter::EResult eResult = CScriptInterpreter::EResult::kContinue;
    CScriptInterpreter interpreter{&manager, nullptr, tally,
                                   [this](const QStringList& listLines) { lines << listLines; }};
};

} // namespace

class tst_ScriptInterpreter : public QObject
{
    Q_OBJECT

private slots:
    void commandsReachTheirObject_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("call");
        QTest::newRow("arm") << "arm P2 3 1"
                             << "arm 203 mode 1";
        QTest::newRow("disarm") << "disarm P2 1"
                                << "disarm 201";
        QTest::newRow("bypass") << "bypass P2 5 1"
                                << "bypass 205 1";
        QTest::newRow("output") << "output P2 2 0"
                                << "output 202 0";
        QTest::newRow("log") << "log P2"
                             << "log 20";
        QTest::newRow("guard on") << "guard P2 on"
                                  << "guard 20 1";
        QTest::newRow("guard off") << "guard P2 off"
                                   << "guard 20 0";
        QTest::newRow("login") << "login P2"
                               << "login 20";
        QTest::newRow("logout") << "logout P2"
                                << "logout 20";
        QTest::newRow("quoted panel ID") << "arm 'P2' 3 0"
                                         << "arm 203 mode 0";
    }
    void commandsReachTheirObject()
    {
        QFETCH(QString, line);
        QFETCH(QString, call);
        SFixture fixture;
        QCOMPARE(fixture.Run(line), QStringList{"ok"});
        QCOMPARE(fixture.shop.listCalls, QStringList{call});
        QVERIFY(fixture.home.listCalls.isEmpty());
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    // The refusal's pair comes from the calling thread's last error, with the host's text for it;
    // an older error of this thread is not taken for the reason of a refusal that set none.
    void refusalAnswersTheLastError()
    {
        SFixture fixture;
        fixture.shop.refusal = Base::Error::ErrorCode{18, 1001};
        QCOMPARE(fixture.Run(QStringLiteral("arm P2 3 0")),
                 QStringList{"error 18 1001 The panel cloud client refused the call: NotConnected (the panel "
                             "has no cloud session yet)."});
        Base::Error::SetLastError({0, 118});
        fixture.shop.refusal.reset();
        fixture.home.bRefuseWithoutReason = true;
        const QStringList listAnswer = fixture.Run(QStringLiteral("log P1"));
        QCOMPARE(listAnswer.size(), 1);
        QVERIFY2(listAnswer.first().startsWith(QLatin1String("error 0 0 ")), qPrintable(listAnswer.first()));
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    void scriptMistakes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answer");
        QTest::newRow("unknown command") << "arn P2 3 0"
                                         << "error unknown-command arn (list, wait-online, ";
        QTest::newRow("too few words") << "arm P2 3"
                                       << "error usage arm <panelId> <areaNumber> <mode>";
        QTest::newRow("too many words") << "log P2 now"
                                        << "error usage log <panelId>";
        QTest::newRow("not a number") << "bypass P2 five 1"
                                      << "error usage bypass <panelId> <zoneNumber> <value>";
        QTest::newRow("guard value") << "guard P2 yes"
                                     << "error usage guard <panelId> on|off";
        QTest::newRow("linkage zone word") << "linkage P2 area 3"
                                           << "error usage linkage <panelId> [zone <zoneNumber>]";
        QTest::newRow("open quote") << "arm 'P2 3 0"
                                    << "error syntax a single quote is not closed";
        // The row ID is not a panel ID.
        QTest::newRow("row ID for panel ID") << "arm 20 3 0"
                                             << "error no-panel 20";
        // An element ID is not its number.
        QTest::newRow("area ID for number") << "arm P2 203 0"
                                            << "error no-area P2 203";
        QTest::newRow("zone number of another panel") << "bypass P1 5 1"
                                                      << "error no-zone P1 5";
        QTest::newRow("output number") << "output P2 7 1"
                                       << "error no-output P2 7";
        QTest::newRow("negative wait") << "wait-alarms 1 -1"
                                       << "error usage wait-alarms <count> <seconds>";
        QTest::newRow("no cloud to control") << "cloud drop P2"
                                             << "error no-cloud ";
    }
    void scriptMistakes()
    {
        QFETCH(QString, line);
        QFETCH(QString, answer);
        SFixture fixture;
        const QStringList listAnswer = fixture.Run(line);
        QCOMPARE(listAnswer.size(), 1);
        QVERIFY2(listAnswer.first().startsWith(answer), qPrintable(listAnswer.first()));
        QVERIFY(fixture.shop.listCalls.isEmpty());
        QVERIFY(fixture.home.listCalls.isEmpty());
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    void blankAndCommentLinesAnswerNothing()
    {
        SFixture fixture;
        QCOMPARE(fixture.Run(QString()), QStringList());
        QCOMPARE(fixture.Run(QStringLiteral("   # a comment")), QStringList());
    }

    // In row ID order, elements after their panel, names that hold blanks quoted.
    void listShowsPanelsAndElements()
    {
        SFixture fixture;
        fixture.home.bOnline = true;
        QCOMPARE(fixture.Run(QStringLiteral("list")), (QStringList{
                                                          "panel 10 P1 Home online",
                                                          "area 103 3 House 1",
                                                          "zone 107 7 Hall 1",
                                                          "output 102 2 Siren 1",
                                                          "panel 20 P2 'Corner shop' offline",
                                                          "area 203 3 'Sales floor' 1",
                                                          "area 201 1 Store 0",
                                                          "zone 207 7 'Front door' 1",
                                                          "zone 205 5 Till 1",
                                                          "output 202 2 Shutter 1",
                                                          "ok",
                                                      }));
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    void linkageShowsWhatAnAlarmSetsOff()
    {
        SFixture fixture;
        nolvek::DeviceEventConfig panelConfig;
        panelConfig.TriggerAlarmSound = false;
        panelConfig.AlarmSoundID = 6;
        panelConfig.TriggerSendEmail = true;
        panelConfig.TriggerVideo = true;
        panelConfig.TriggerCameraID = 12;
        fixture.shop.panelConfig = panelConfig;
        fixture.shop.vecZones[1].zoneConfig.TriggerAlarmSound = true;
        fixture.shop.vecZones[1].zoneConfig.AlarmSoundID = 3;
        fixture.shop.vecZones[1].zoneConfig.TriggerTVWall = true;
        fixture.shop.vecZones[1].zoneConfig.CameraIDs = {3, 1};

        QCOMPARE(fixture.Run(QStringLiteral("linkage P2")),
                 (QStringList{"linkage 2613 sound off email 1 emap 0 video 1 wall 0 cameras 12", "ok"}));
        QCOMPARE(fixture.Run(QStringLiteral("linkage P2 zone 5")),
                 (QStringList{"linkage 6500 sound 3 email 0 emap 0 video 0 wall 1 cameras 3,1", "ok"}));
        // A zone without linkage cameras, and a panel whose linkage the host cannot read.
        QCOMPARE(fixture.Run(QStringLiteral("linkage P1 zone 7")),
                 (QStringList{"linkage 6500 sound off email 0 emap 0 video 0 wall 0 cameras -", "ok"}));
        QCOMPARE(fixture.Run(QStringLiteral("linkage P1")), QStringList{"ok"});
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    // Alarms that came before a wait count for it, and a wait takes what it waited for.
    void waitAlarmsTakesWhatItCounted()
    {
        SFixture fixture;
        fixture.tally.Add();
        fixture.tally.Add();
        QCOMPARE(fixture.Run(QStringLiteral("wait-alarms 2 0")), QStringList{"ok 2 alarms"});
        QCOMPARE(fixture.Run(QStringLiteral("wait-alarms 1 0")), QStringList{"error timeout 0 of 1 alarms"});
        fixture.tally.Add();
        QCOMPARE(fixture.Run(QStringLiteral("wait-alarms 1 0.5")), QStringList{"ok 1 alarms"});
    }

    // A shutdown ends a wait at once, whichever it is.
    void cancelEndsTheWaits_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("sleep") << "sleep 3600000";
        QTest::newRow("wait-alarms") << "wait-alarms 5 3600";
    }
    void cancelEndsTheWaits()
    {
        QFETCH(QString, line);
        SFixture fixture;
        auto waiting = std::async(std::launch::async, [&] { return fixture.Run(line); });
        fixture.interpreter.Cancel();
        QCOMPARE(waiting.get(), QStringList{"error cancelled"});
    }

    void quitEndsTheScript()
    {
        SFixture fixture;
        QCOMPARE(fixture.Run(QStringLiteral("list")).last(), QStringLiteral("ok"));
        QCOMPARE(fixture.eResult, CScriptInterpreter::EResult::kContinue);
        QCOMPARE(fixture.Run(QStringLiteral("quit")), QStringList{"ok"});
        QCOMPARE(fixture.eResult, CScriptInterpreter::EResult::kQuit);
    }

    void withoutDeviceManager()
    {
        CAlarmTally tally;
        QStringList lines;
        CScriptInterpreter interpreter(nullptr, nullptr, tally,
                                       [&](const QStringList& listLines) { lines << listLines; });
        interpreter.Execute(QStringLiteral("list"));
        interpreter.Execute(QStringLiteral("sleep 0"));
        QCOMPARE(lines, (QStringList{"error no-device-manager the plug-in offers no device manager", "ok"}));
    }
};

QTEST_GUILESS_MAIN(tst_ScriptInterpreter)
#include "tst_scriptinterpreter.moc"

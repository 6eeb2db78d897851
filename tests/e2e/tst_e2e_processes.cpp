// The product as a user runs it: the cloud simulator as a process of its own, serving TLS with a
// certificate authority made for the run, and nolvek-host, headless, on that cloud, driven command
// by command over its standard input. Panels are added through the management page (the host's
// "add" operates its dialog), come online, report alarms with their exact texts, take commands,
// are refused, changed and deleted, survive a restart of the host, never trust a cloud that
// another authority signed, and recover from a restart of the cloud.
//
// Each test function has its own data folder, its own simulator and its own host.

#include "CloudSimProcess.h"
#include "HostProcess.h"

#include <DemoCertificates.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{

// The scenario's panels, as tests/e2e/e2e-scenario.json has them.
struct SPanel
{
    const char* szPanelId;
    const char* szAppPassword;
    const char* szUserCode;
};
const SPanel kHouse{"E2E00001", "app-one", "1234"};
const SPanel kShop{"E2E00002", "app-two", "567890"};
const SPanel kCabin{"E2E00003", "app-three", "2468"};

QRegularExpression Exactly(const QString& strLine)
{
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(strLine) + QLatin1Char('$'));
}

// The Unix time of a panel's local time "dd/MM/yy hh:mm:ss", both processes running in UTC.
qint64 UtcSeconds(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond)
{
    return QDateTime(QDate(iYear, iMonth, iDay), QTime(iHour, iMinute, iSecond), Qt::UTC).toSecsSinceEpoch();
}

QStringList AlarmLines(const QStringList& listLines)
{
    QStringList listAlarms;
    std::copy_if(listLines.begin(), listLines.end(), std::back_inserter(listAlarms),
                 [](const QString& strLine) { return strLine.startsWith(QLatin1String("alarm ")); });
    return listAlarms;
}

// A list answer without the parts that change while a panel connects (online, element states), so
// that two lists of the same panels compare on IDs, numbers and names.
QStringList WithoutStates(const QStringList& listAnswer)
{
    QStringList listOut;
    for (const QString& strLine : listAnswer)
        listOut << strLine.section(QLatin1Char(' '), 0, -2);
    return listOut;
}

// The lines of one panel in a list answer: its own, then its elements'.
QStringList PanelBlock(const QStringList& listAnswer, int idPanel)
{
    const QString strPanel = QStringLiteral("panel %1 ").arg(idPanel);
    QStringList listBlock;
    bool bIn = false;
    for (const QString& strLine : listAnswer)
    {
        if (strLine.startsWith(QLatin1String("panel ")) || strLine == QLatin1String("ok"))
            bIn = strLine.startsWith(strPanel);
        if (bIn)
            listBlock << strLine;
    }
    return listBlock;
}

QStringList Sorted(QStringList listLines)
{
    listLines.sort();
    return listLines;
}

} // namespace

class tst_E2EProcesses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addedPanelsComeOnlineAlarmAndObey();
    void pageRefusesChangesAndRemembers();
    void cloudSignedByAnotherAuthorityIsNeverTrusted();
    void panelsRecoverFromACloudRestart();
    void alarmsRaisedWhileDisconnectedArriveOnce();

private:
    // Starts the simulator and the host on it, in the test's data folder; the CA the host trusts
    // is the one that signed the simulator's certificate unless strCaFile names another.
    bool StartCloudAndHost(const QStringList& listEnvironment = {}, const QString& strCaFile = QString());
    bool StartHost(const QStringList& listEnvironment = {}, const QString& strCaFile = QString());
    // "add" through the page; the new panel's row ID, or -1 (the answer then in m_strFailure).
    int Add(const QString& strNickname, const QString& strUserName, const SPanel& panel);
    // Sends "list" until it answers listExpected; false when it did not in iTimeoutMs.
    bool WaitForList(const QStringList& listExpected, int iTimeoutMs = 30000);
    // Writes strLine to the cloud (answered "ok", or "ok queued" while the panel's stream is
    // being replaced) and waits for strAlarm; false with the reason in m_strFailure.
    bool WriteEventAndWait(const QString& strLine, const QString& strAlarm);
    // Both processes' recent output, for a failure message.
    QString Context() const;

    NolvekHost::CDemoCertificates m_certificates;
    // An authority that signed nothing the simulator serves.
    NolvekHost::CDemoCertificates m_otherAuthority;
    std::unique_ptr<QTemporaryDir> m_pDataDir;
    std::unique_ptr<CCloudSimProcess> m_pCloud;
    std::unique_ptr<CHostProcess> m_pHost;
    QString m_strFailure;
};

void tst_E2EProcesses::initTestCase()
{
    for (const char* szProgram : {NOLVEK_HOST_FILE, CLOUDSIM_FILE})
    {
        if (!QFileInfo(QString::fromLocal8Bit(szProgram)).isExecutable())
            QSKIP(qPrintable(
                QStringLiteral("the program %1 is not built").arg(QString::fromLocal8Bit(szProgram))));
    }
    QString strError;
    QVERIFY2(m_certificates.Make(strError), qPrintable(strError));
    QVERIFY2(m_otherAuthority.Make(strError), qPrintable(strError));
}

void tst_E2EProcesses::init()
{
    m_pDataDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDataDir->isValid());
    m_strFailure.clear();
}

void tst_E2EProcesses::cleanup()
{
    // A cloud that took everything the test did ends cleanly when its input closes (under a
    // sanitizer, a report ends it with an exit code of its own).
    if (!QTest::currentTestFailed() && m_pCloud &&
        (!m_pCloud->Process().Finish(30000) || m_pCloud->Process().ExitCode() != 0))
    {
        m_strFailure = QStringLiteral("the simulator did not end cleanly");
        QTest::qFail("the simulator did not end cleanly", __FILE__, __LINE__);
    }
    if (QTest::currentTestFailed())
        qWarning().noquote() << Context();
    // The host first: it would otherwise see its cloud go and start reconnecting.
    m_pHost.reset();
    m_pCloud.reset();
    m_pDataDir.reset();
}

bool tst_E2EProcesses::StartCloudAndHost(const QStringList& listEnvironment, const QString& strCaFile)
{
    m_pCloud = std::make_unique<CCloudSimProcess>();
    if (!m_pCloud->Start(QStringLiteral(CLOUDSIM_FILE), QStringLiteral(E2E_SCENARIO_FILE),
                         m_certificates.ServerCertFile(), m_certificates.ServerKeyFile(), m_strFailure))
        return false;
    return StartHost(listEnvironment, strCaFile);
}

bool tst_E2EProcesses::StartHost(const QStringList& listEnvironment, const QString& strCaFile)
{
    m_pHost = std::make_unique<CHostProcess>();
    return m_pHost->Start(QStringLiteral(NOLVEK_HOST_FILE), m_pDataDir->path(), m_pCloud->Url(),
                          strCaFile.isEmpty() ? m_certificates.CaFile() : strCaFile, listEnvironment,
                          m_strFailure);
}

int tst_E2EProcesses::Add(const QString& strNickname, const QString& strUserName, const SPanel& panel)
{
    const QStringList listAnswer =
        m_pHost->Command(QStringLiteral("add '%1' '%2' %3 %4 %5")
                             .arg(strNickname, strUserName, QLatin1String(panel.szPanelId),
                                  QLatin1String(panel.szAppPassword), QLatin1String(panel.szUserCode)));
    static const QRegularExpression s_added(QStringLiteral("^ok (\\d+)$"));
    const QRegularExpressionMatch match = s_added.match(listAnswer.value(0));
    if (listAnswer.size() != 1 || !match.hasMatch())
    {
        m_strFailure = QStringLiteral("add %1 answered \"%2\"")
                           .arg(QLatin1String(panel.szPanelId), listAnswer.join(QLatin1Char('\n')));
        return -1;
    }
    return match.captured(1).toInt();
}

bool tst_E2EProcesses::WaitForList(const QStringList& listExpected, int iTimeoutMs)
{
    // What a new pass of a panel's data changes the host does not announce: the list is asked
    // again until it shows it.
    const QDeadlineTimer deadline(iTimeoutMs);
    QStringList listAnswer;
    do
    {
        listAnswer = m_pHost->Command(QStringLiteral("list"));
        if (listAnswer == listExpected)
            return true;
    } while (!deadline.hasExpired() && m_pHost->Process().IsRunning());
    m_strFailure = QStringLiteral("the list stayed\n%1\ninstead of\n%2")
                       .arg(listAnswer.join(QLatin1Char('\n')), listExpected.join(QLatin1Char('\n')));
    return false;
}

bool tst_E2EProcesses::WriteEventAndWait(const QString& strLine, const QString& strAlarm)
{
    const int iLines = m_pHost->Lines().size();
    const QString strAnswer = m_pCloud->Control(strLine);
    if (strAnswer != QLatin1String("ok") && strAnswer != QLatin1String("ok queued"))
    {
        m_strFailure = QStringLiteral("\"%1\" was answered \"%2\"").arg(strLine, strAnswer);
        return false;
    }
    if (m_pHost->WaitForLine(Exactly(strAlarm), iLines) < 0)
    {
        m_strFailure = QStringLiteral("no \"%1\" came").arg(strAlarm);
        return false;
    }
    return true;
}

QString tst_E2EProcesses::Context() const
{
    QString strText = m_strFailure;
    if (m_pCloud)
        strText += QLatin1Char('\n') + m_pCloud->Process().Describe();
    if (m_pHost)
        strText += QLatin1Char('\n') + m_pHost->Process().Describe();
    return strText;
}

// Panels added on the page come online with what the cloud has, every event arrives as an alarm
// with its exact text, and the panel's commands reach the cloud and come back.
void tst_E2EProcesses::addedPanelsComeOnlineAlarmAndObey()
{
    const qint64 iStart = QDateTime::currentSecsSinceEpoch();
    QVERIFY2(StartCloudAndHost(), qPrintable(Context()));
    CHostProcess& host = *m_pHost;

    // One after the other, so that the elements' IDs are given out in a known order.
    const int idHouse = Add(QStringLiteral("Home"), QStringLiteral("alice"), kHouse);
    QVERIFY2(idHouse > 0, qPrintable(m_strFailure));
    QCOMPARE(host.Command(QStringLiteral("wait-online E2E00001 60 stream")),
             QStringList{"ok online stream open"});
    const int idShop = Add(QStringLiteral("Corner shop"), QStringLiteral("bob"), kShop);
    QVERIFY2(idShop > 0 && idShop != idHouse, qPrintable(m_strFailure));
    QCOMPARE(host.Command(QStringLiteral("wait-online E2E00002 60 stream")),
             QStringList{"ok online stream open"});

    // Every area, zone and output the cloud has, with the IDs the plug-in gave them, in their
    // tables' order: the house's first, as it came online first. The flag of each says that the
    // panel's latest report holds it.
    const QStringList listExpected{
        QStringLiteral("panel %1 E2E00001 Home online").arg(idHouse),
        QStringLiteral("area 1 1 'Ground floor' 1"),
        QStringLiteral("area 2 2 Garage 1"),
        QStringLiteral("zone 1 1 'Front door' 1"),
        QStringLiteral("zone 2 2 Hall 1"),
        QStringLiteral("zone 3 4 'Back window' 1"),
        QStringLiteral("output 1 1 Siren 1"),
        QStringLiteral("output 2 3 'Yard light' 1"),
        QStringLiteral("panel %1 E2E00002 'Corner shop' online").arg(idShop),
        QStringLiteral("area 3 1 Shop 1"),
        QStringLiteral("zone 4 1 Entrance 1"),
        QStringLiteral("zone 5 7 Till 1"),
        QStringLiteral("output 3 2 Shutter 1"),
        QStringLiteral("ok"),
    };
    QCOMPARE(host.Command(QStringLiteral("list")), listExpected);

    // The scenario's timed events, stamped by the cloud as they fired: a zone's carries the zone's
    // ID, the others -1.
    QStringList listAlarms;
    const QString strAt = QStringLiteral("_(\\d+)$");
    for (const QString& strPattern : {QStringLiteral("^alarm %1_1_2#Alarm_Burglary").arg(idHouse) + strAt,
                                      QStringLiteral("^alarm %1_0_-1#Panic_Keypad 1").arg(idHouse) + strAt,
                                      QStringLiteral("^alarm %1_0_-1#Tamper_Siren box").arg(idShop) + strAt})
    {
        const QRegularExpression pattern(strPattern);
        const int iAt = host.WaitForLine(pattern, 0);
        QVERIFY2(iAt >= 0, qPrintable(strPattern));
        const qint64 iSeconds = pattern.match(host.Lines().at(iAt)).captured(1).toLongLong();
        QVERIFY2(iSeconds >= iStart && iSeconds <= QDateTime::currentSecsSinceEpoch(),
                 qPrintable(host.Lines().at(iAt)));
        listAlarms << host.Lines().at(iAt);
    }

    // Events written to the cloud, with the panel's own time: the text carries its Unix time. An
    // event of a zone the panel does not have is no alarm; a zone number is looked up on its own
    // panel (number 1 is zone 4 on the shop).
    const int iBefore = host.Lines().size();
    for (const char* szLine :
         {R"(event E2E00001 {"dt":"01/02/24 10:11:12","t":"Smoke in hall","input":{"e":"Fire","r":"2"}})",
          R"(event E2E00001 {"dt":"01/02/24 10:11:13","t":"Nowhere","input":{"e":"Alarm","r":"9"}})",
          R"(event E2E00001 {"dt":"29/02/24 23:59:59","t":"Code 5 changed","user":{"e":"CodeChanged"}})",
          R"(event E2E00002 {"dt":"31/12/23 00:00:00","t":"Door opened","input":{"e":"Entry","r":"1"}})"})
        QCOMPARE(m_pCloud->Control(QString::fromUtf8(szLine)), QStringLiteral("ok"));
    const QStringList listWritten{
        QStringLiteral("alarm %1_1_2#Fire_Smoke in hall_%2")
            .arg(idHouse)
            .arg(UtcSeconds(2024, 2, 1, 10, 11, 12)),
        QStringLiteral("alarm %1_0_-1#CodeChanged_Code 5 changed_%2")
            .arg(idHouse)
            .arg(UtcSeconds(2024, 2, 29, 23, 59, 59)),
        QStringLiteral("alarm %1_1_4#Entry_Door opened_%2")
            .arg(idShop)
            .arg(UtcSeconds(2023, 12, 31, 0, 0, 0)),
    };
    for (const QString& strAlarm : listWritten)
        QVERIFY2(host.WaitForLine(Exactly(strAlarm), iBefore) >= 0, qPrintable(strAlarm));
    // Two streams: the panels' alarms keep no order between them.
    QCOMPARE(Sorted(AlarmLines(host.Lines().mid(iBefore))), Sorted(listWritten));
    listAlarms << listWritten;
    QCOMPARE(host.Command(QStringLiteral("wait-alarms 6 30")), QStringList{"ok 6 alarms"});

    // Arming: the command's answer and the area's alarm with the session's user (the user name
    // the panel was added with). The list has no column for an area's set state; the fresh pass
    // that answers the command keeps every element as it was.
    QCOMPARE(host.Command(QStringLiteral("arm E2E00001 1 0")), QStringList{"ok"});
    static const QRegularExpression s_armed(
        QStringLiteral("^alarm %1_0_-1#Armed_alice_(\\d+)$").arg(idHouse));
    const int iArmed = host.WaitForLine(s_armed, iBefore);
    QVERIFY(iArmed >= 0);
    listAlarms << host.Lines().at(iArmed);
    QCOMPARE(host.Command(QStringLiteral("wait-alarms 1 30")), QStringList{"ok 1 alarms"});
    QCOMPARE(host.Command(QStringLiteral("list")), listExpected);

    // The panel's event log arrives as a line of its own after the command's answer.
    const int iBeforeLog = host.Lines().size();
    QCOMPARE(host.Command(QStringLiteral("log E2E00001")), QStringList{"ok"});
    const int iLog = host.WaitForLine(QRegularExpression(QStringLiteral("^log E2E00001 ")), iBeforeLog);
    QVERIFY(iLog >= 0);
    const QString strLog = host.Lines().at(iLog);
    for (const char* szEntry : {"Area 1 (Ground floor) armed by alice", "Smoke in hall", "Burglary"})
        QVERIFY2(strLog.contains(QLatin1String(szEntry)), qPrintable(strLog));
    QVERIFY2(!strLog.contains(QLatin1String("Door opened")), qPrintable(strLog)); // the shop's

    QCOMPARE(host.Command(QStringLiteral("guard E2E00001 on")), QStringList{"ok"});

    // Nothing came twice, and nothing else came.
    QString strError;
    QVERIFY2(host.Quit(strError), qPrintable(strError));
    QCOMPARE(Sorted(AlarmLines(host.Lines())), Sorted(listAlarms));
}

// The page refuses a panel it has already and fields its dialog does not take; a panel is changed
// and deleted there; and a host started again on the same data folder has the same panels and
// elements under the same IDs.
void tst_E2EProcesses::pageRefusesChangesAndRemembers()
{
    QVERIFY2(StartCloudAndHost(), qPrintable(Context()));
    const int idHouse = Add(QStringLiteral("Home"), QStringLiteral("alice"), kHouse);
    QVERIFY2(idHouse > 0, qPrintable(m_strFailure));
    QCOMPARE(m_pHost->Command(QStringLiteral("wait-online E2E00001 60 stream")),
             QStringList{"ok online stream open"});
    const int idShop = Add(QStringLiteral("Shop"), QStringLiteral("bob"), kShop);
    QVERIFY2(idShop > 0, qPrintable(m_strFailure));
    QCOMPARE(m_pHost->Command(QStringLiteral("wait-online E2E00002 60 stream")),
             QStringList{"ok online stream open"});
    const QStringList listTwo = m_pHost->Command(QStringLiteral("list"));

    // The same panel again, under another name: the page's failure window, with its text.
    QCOMPARE(m_pHost->Command(QStringLiteral("add Again alice E2E00001 app-one 1234")),
             QStringList{"error 0 108 A panel with this panel ID exists already."});
    // Fields the dialog does not take: the hint it shows, and what was typed into a hidden field
    // is never repeated.
    const struct
    {
        const char* szCommand;
        const char* szAnswer;
    } refusals[] = {
        {"add '' alice E2E00003 app-three 2468", "error dialog Nickname cannot be empty."},
        {"add Cabin alice E2E00003 app-three 24a8",
         "error dialog the field \"User Code\" does not take what was typed"},
        {"add Cabin alice 'E2E 3' app-three 2468",
         "error dialog the field \"Panel ID\" does not take \"E2E 3\" (it took \"E2E3\")"},
        {"add Cabin alice E2E00003 '' 2468", "error dialog App password cannot be empty."},
    };
    for (const auto& refusal : refusals)
        QCOMPARE(m_pHost->Command(QLatin1String(refusal.szCommand)), QStringList{refusal.szAnswer});
    // Nothing was added.
    QCOMPARE(m_pHost->Command(QStringLiteral("list")), listTwo);

    // The shop's row becomes the cabin under a new name: the same row ID, and once the cabin is
    // online its elements, matched by number (area 1 stays, under the name the user knows it
    // by); what the cabin lacks is gone.
    QCOMPARE(m_pHost->Command(QStringLiteral("modify E2E00002 'Log cabin' carol %1 %2 %3")
                                  .arg(QLatin1String(kCabin.szPanelId), QLatin1String(kCabin.szAppPassword),
                                       QLatin1String(kCabin.szUserCode))),
             QStringList{"ok"});
    // Asked of the list, which reads the panels themselves: wait-online knows a panel by the panel
    // ID that the host's watcher last heard of, and hears of a change only once the panel's
    // notification of it has come through.
    QStringList listChanged = PanelBlock(listTwo, idHouse);
    listChanged << QStringLiteral("panel %1 E2E00003 'Log cabin' online").arg(idShop)
                << QStringLiteral("area 3 1 Shop 1") << QStringLiteral("zone 6 3 Door 1")
                << QStringLiteral("ok");
    QVERIFY2(WaitForList(listChanged), qPrintable(m_strFailure));
    QCOMPARE(m_pHost->Command(QStringLiteral("arm E2E00002 1 0")), QStringList{"error no-panel E2E00002"});

    // Deleted with its elements.
    QCOMPARE(m_pHost->Command(QStringLiteral("delete E2E00001")), QStringList{"ok"});
    const QStringList listBeforeQuit = PanelBlock(listChanged, idShop) << QStringLiteral("ok");
    QCOMPARE(m_pHost->Command(QStringLiteral("list")), listBeforeQuit);
    QCOMPARE(m_pHost->Command(QStringLiteral("delete E2E00001")), QStringList{"error no-panel E2E00001"});

    // Started again on the same folder: the same panel and elements under the same IDs, from
    // the host's own database (before the cloud is reached) and once online again.
    QString strError;
    QVERIFY2(m_pHost->Quit(strError), qPrintable(strError));
    QVERIFY2(StartHost(), qPrintable(Context()));
    QCOMPARE(WithoutStates(m_pHost->Command(QStringLiteral("list"))), WithoutStates(listBeforeQuit));
    QCOMPARE(m_pHost->Command(QStringLiteral("wait-online E2E00003 60 stream")),
             QStringList{"ok online stream open"});
    QCOMPARE(m_pHost->Command(QStringLiteral("list")), listBeforeQuit);
    QVERIFY2(m_pHost->Quit(strError), qPrintable(strError));
}

// A cloud whose certificate an authority the host does not trust signed: the panel never gets
// past TLS, the host tells why, and no event of the cloud ever reaches it.
void tst_E2EProcesses::cloudSignedByAnotherAuthorityIsNeverTrusted()
{
    QVERIFY2(StartCloudAndHost({}, m_otherAuthority.CaFile()), qPrintable(Context()));
    CHostProcess& host = *m_pHost;
    const int idHouse = Add(QStringLiteral("Home"), QStringLiteral("alice"), kHouse);
    QVERIFY2(idHouse > 0, qPrintable(m_strFailure));

    // The host did try, and the handshake is where it ended: the host refused the certificate
    // (the cloud sees the connection closed during its handshake), and the panel's progress
    // turned to its communication error (12), the one a refused certificate maps to.
    QVERIFY(m_pCloud->WaitForDiagnostic(QRegularExpression(QStringLiteral("TLS handshake failed: ")), 0) >=
            0);
    QVERIFY(host.WaitForLine(Exactly(QStringLiteral("state E2E00001 12")), 0) >= 0);
    QCOMPARE(host.Command(QStringLiteral("wait-online E2E00001 10")), QStringList{"error timeout"});

    const QStringList listTimeline = host.Command(QStringLiteral("timeline E2E00001"));
    QVERIFY2(listTimeline.size() >= 2 && listTimeline.last() == QLatin1String("ok"),
             qPrintable(listTimeline.join(QLatin1Char('\n'))));
    static const QRegularExpression s_connectionError(
        QStringLiteral("^timeline \\S+ error progress 12 offline stream closed error 18 12$"));
    QVERIFY2(std::any_of(listTimeline.begin(), listTimeline.end(),
                         [](const QString& strLine) { return s_connectionError.match(strLine).hasMatch(); }),
             qPrintable(listTimeline.join(QLatin1Char('\n'))));
    QVERIFY2(std::none_of(listTimeline.begin(), listTimeline.end(),
                          [](const QString& strLine) { return strLine.contains(QLatin1String(" online ")); }),
             qPrintable(listTimeline.join(QLatin1Char('\n'))));
    QCOMPARE(host.Command(QStringLiteral("list")),
             (QStringList{QStringLiteral("panel %1 E2E00001 Home offline").arg(idHouse), "ok"}));

    // No session, so no stream: the cloud keeps the event for a stream that never comes, and the
    // host saw none.
    QCOMPARE(m_pCloud->Control(QStringLiteral(R"(event E2E00001 {"t":"Test","keypad":{"e":"Panic"}})")),
             QStringLiteral("ok queued"));
    QVERIFY2(std::none_of(m_pCloud->Diagnostics().begin(), m_pCloud->Diagnostics().end(),
                          [](const QString& strLine)
                          { return strLine.contains(QLatin1String("logged in")); }),
             qPrintable(m_pCloud->Diagnostics().join(QLatin1Char('\n'))));
    QString strError;
    QVERIFY2(host.Quit(strError), qPrintable(strError));
    QCOMPARE(AlarmLines(host.Lines()), QStringList());
}

// The cloud restarts under online panels (every connection dropped, every session forgotten):
// with a short reconnection cycle each panel logs in again, reopens its stream, and its events
// arrive again.
void tst_E2EProcesses::panelsRecoverFromACloudRestart()
{
    QVERIFY2(StartCloudAndHost({QStringLiteral("CORVANE_CYCLE_INTERVAL_S=2")}), qPrintable(Context()));
    CHostProcess& host = *m_pHost;
    CCloudSimProcess& cloud = *m_pCloud;
    // One after the other, so that the house's zones have the first IDs.
    const int idHouse = Add(QStringLiteral("Home"), QStringLiteral("alice"), kHouse);
    QVERIFY2(idHouse > 0, qPrintable(m_strFailure));
    QCOMPARE(host.Command(QStringLiteral("wait-online E2E00001 60 stream")),
             QStringList{"ok online stream open"});
    const int idShop = Add(QStringLiteral("Shop"), QStringLiteral("bob"), kShop);
    QVERIFY2(idShop > 0, qPrintable(m_strFailure));
    QCOMPARE(host.Command(QStringLiteral("wait-online E2E00002 60 stream")),
             QStringList{"ok online stream open"});
    // The scenario's timed events all came before the restart, so that every alarm after it is
    // one of the events written below.
    for (const QString& strAlarm : {QStringLiteral("alarm %1_1_2#Alarm_Burglary_").arg(idHouse),
                                    QStringLiteral("alarm %1_0_-1#Panic_Keypad 1_").arg(idHouse),
                                    QStringLiteral("alarm %1_0_-1#Tamper_Siren box_").arg(idShop)})
        QVERIFY2(host.WaitForLine(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(strAlarm)),
                                  0) >= 0,
                 qPrintable(strAlarm));

    const int iMark = cloud.DiagnosticCount();
    QCOMPARE(cloud.Control(QStringLiteral("restart")), QStringLiteral("ok"));
    QVERIFY(cloud.WaitForDiagnostic(QRegularExpression(QStringLiteral("restart: dropping [1-9]")), iMark) >=
            0);
    for (const char* szPanelId : {kHouse.szPanelId, kShop.szPanelId})
    {
        const QString strPanelId = QLatin1String(szPanelId);
        // The old session is gone: a fresh login, then a new stream.
        QVERIFY2(cloud.WaitForDiagnostic(
                     QRegularExpression(QStringLiteral("panel %1 logged in$").arg(strPanelId)), iMark) >= 0,
                 szPanelId);
        QVERIFY2(
            cloud.WaitForDiagnostic(
                QRegularExpression(QStringLiteral("event stream of %1 opened$").arg(strPanelId)), iMark) >= 0,
            szPanelId);
        QCOMPARE(host.Command(QStringLiteral("wait-online %1 60 stream").arg(strPanelId)),
                 QStringList{"ok online stream open"});
    }

    // A new event of each panel arrives, once, even while the plug-in replaces the stream that
    // the cloud client reopened by itself with one of its own: the new stream resumes after the
    // last event the old one delivered.
    const int iBefore = host.Lines().size();
    const QStringList listWritten{QStringLiteral("alarm %1_1_1#Alarm_After restart_%2")
                                      .arg(idHouse)
                                      .arg(UtcSeconds(2024, 6, 5, 7, 8, 9)),
                                  QStringLiteral("alarm %1_0_-1#Panic_After restart_%2")
                                      .arg(idShop)
                                      .arg(UtcSeconds(2024, 6, 5, 7, 8, 10))};
    QVERIFY2(
        WriteEventAndWait(
            R"(event E2E00001 {"dt":"05/06/24 07:08:09","t":"After restart","input":{"e":"Alarm","r":"1"}})",
            listWritten.at(0)),
        qPrintable(m_strFailure));
    QVERIFY2(WriteEventAndWait(
                 R"(event E2E00002 {"dt":"05/06/24 07:08:10","t":"After restart","keypad":{"e":"Panic"}})",
                 listWritten.at(1)),
             qPrintable(m_strFailure));
    QString strError;
    QVERIFY2(host.Quit(strError), qPrintable(strError));
    // No alarm came twice, and none came that was not written.
    QCOMPARE(Sorted(AlarmLines(host.Lines().mid(iBefore))), Sorted(listWritten));
}

// No alarm is lost while a panel's stream is down: three alarms raised after the cloud dropped
// the panel arrive with the next cycle, once and in order, with the times they were raised; two
// raised while the host was closed arrive when it starts again, and nothing comes twice.
void tst_E2EProcesses::alarmsRaisedWhileDisconnectedArriveOnce()
{
    const QStringList listEnvironment{QStringLiteral("CORVANE_CYCLE_INTERVAL_S=1")};
    QVERIFY2(StartCloudAndHost(listEnvironment), qPrintable(Context()));
    const int idHouse = Add(QStringLiteral("Home"), QStringLiteral("alice"), kHouse);
    QVERIFY2(idHouse > 0, qPrintable(m_strFailure));
    QCOMPARE(m_pHost->Command(QStringLiteral("wait-online E2E00001 60 stream")),
             QStringList{"ok online stream open"});
    // The scenario's own two events first, so that every later alarm is one written below.
    QCOMPARE(m_pHost->Command(QStringLiteral("wait-alarms 2 30")), QStringList{"ok 2 alarms"});

    const int iBefore = m_pHost->Lines().size();
    QCOMPARE(m_pCloud->Control(QStringLiteral("drop E2E00001")), QStringLiteral("ok"));
    QStringList listExpected;
    // The house's zones 1, 2 and 4 have the IDs 1, 2 and 3.
    const int kZones[][2] = {{1, 1}, {2, 2}, {4, 3}};
    for (int i = 0; i < 3; ++i)
    {
        QCOMPARE(
            m_pCloud->Control(QStringLiteral(R"(event E2E00001 {"dt":"07/08/24 09:10:1%1","t":"While down",)"
                                             R"("input":{"e":"Alarm","r":"%2"}})")
                                  .arg(i)
                                  .arg(kZones[i][0])),
            QStringLiteral("ok queued"));
        listExpected << QStringLiteral("alarm %1_1_%2#Alarm_While down_%3")
                            .arg(idHouse)
                            .arg(kZones[i][1])
                            .arg(UtcSeconds(2024, 8, 7, 9, 10, 10 + i));
    }
    QVERIFY2(m_pHost->WaitForLine(Exactly(listExpected.last()), iBefore) >= 0, qPrintable(Context()));
    QCOMPARE(m_pHost->Command(QStringLiteral("wait-online E2E00001 60 stream")),
             QStringList{"ok online stream open"});
    QCOMPARE(AlarmLines(m_pHost->Lines().mid(iBefore)), listExpected);

    // Closed: the cloud keeps what the panel raises meanwhile.
    QString strError;
    const int iMark = m_pCloud->DiagnosticCount();
    QVERIFY2(m_pHost->Quit(strError), qPrintable(strError));
    QVERIFY(m_pCloud->WaitForDiagnostic(
                QRegularExpression(QStringLiteral("event stream of E2E00001 closed$")), iMark) >= 0);
    QStringList listWhileClosed;
    for (int i = 1; i <= 2; ++i)
    {
        QCOMPARE(m_pCloud->Control(QStringLiteral(R"(event E2E00001 {"dt":"07/08/24 11:00:0%1",)"
                                                  R"("t":"While closed","keypad":{"e":"Panic"}})")
                                       .arg(i)),
                 QStringLiteral("ok queued"));
        listWhileClosed << QStringLiteral("alarm %1_0_-1#Panic_While closed_%2")
                               .arg(idHouse)
                               .arg(UtcSeconds(2024, 8, 7, 11, 0, i));
    }
    QVERIFY2(StartHost(listEnvironment), qPrintable(Context()));
    QVERIFY2(m_pHost->WaitForLine(Exactly(listWhileClosed.last()), 0) >= 0, qPrintable(Context()));
    QVERIFY2(
        WriteEventAndWait(
            R"(event E2E00001 {"dt":"07/08/24 12:00:00","t":"Live","keypad":{"e":"Panic"}})",
            QStringLiteral("alarm %1_0_-1#Panic_Live_%2").arg(idHouse).arg(UtcSeconds(2024, 8, 7, 12, 0, 0))),
        qPrintable(m_strFailure));
    QVERIFY2(m_pHost->Quit(strError), qPrintable(strError));
    QCOMPARE(AlarmLines(m_pHost->Lines()),
             listWhileClosed + QStringList{QStringLiteral("alarm %1_0_-1#Panic_Live_%2")
                                               .arg(idHouse)
                                               .arg(UtcSeconds(2024, 8, 7, 12, 0, 0))});
}

QTEST_GUILESS_MAIN(tst_E2EProcesses)
#include "tst_e2e_processes.moc"

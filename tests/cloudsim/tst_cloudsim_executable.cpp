// corvane-cloudsim as a process: the "listening" line, control lines over standard input, the
// ways it ends, and the start-up refusals.

#include "SimClient.h"
#include "TestScenario.h"

#include <TestCertificates.h>
#include <TestHome.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Runs the simulator program as a child process and checks it from outside, through its pipes, its
// exit code and real client connections. Before each row init() writes a new scenario file, then
// the test launches the program with Start() and takes its output line by line with ReadLine().
// Tests that connect get the URL from the first line read, because the port is not known until the
// process has bound it. After that, each control line sent is matched by one ReadLine(), since an
// answer left unread would be taken for the next one.
class tst_CloudSimExecutable : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void servesAndAnswersControlLines_data();
    void servesAndAnswersControlLines();
    void terminateEndsCleanly();
    void overlongControlLineIsSkipped_data();
    void overlongControlLineIsSkipped();
    void restartDropsEveryConnection();
    void eventBacklogOption_data();
    void eventBacklogOption();
    void startRefusals_data();
    void startRefusals();

private:
    std::unique_ptr<QProcess> Start(const QStringList& listArguments);
    QString ReadLine(QProcess& process);

    // Replaced by init() before every row, so m_strScenario has to be set again each time to point
    // into the current home.
    std::unique_ptr<CTestHome> m_pHome;
    QString m_strScenario;
};

// Qt Test calls this before every data row, and a failed check here keeps that row's test from
// running.
void tst_CloudSimExecutable::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_strScenario = m_pHome->FilePath("scenario.json");
    QFile file(m_strScenario);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes reach the disk when file is destroyed at the end of init(), which is before any
    // test starts the process that reads them.
    file.write(TestScenario::Json());
}

// Returns without waiting for the launch, so a program that cannot start shows up in the caller's
// first wait or read. The caller owns the process: if a failed check leaves the test early, the
// QProcess destructor kills a child that is still running.
std::unique_ptr<QProcess> tst_CloudSimExecutable::Start(const QStringList& listArguments)
{
    auto pProcess = std::make_unique<QProcess>();
    pProcess->setProgram(CORVANE_CLOUDSIM_EXECUTABLE);
    pProcess->setArguments(listArguments);
    pProcess->start();
    return pProcess;
}

// Waits with the event loop running, so client sockets in this test process are still served
// meanwhile. An exit of the child ends the wait early, and a line it left behind is still
// returned. The newline is trimmed off.
QString tst_CloudSimExecutable::ReadLine(QProcess& process)
{
    // An empty answer tells the caller that no line came.
    (void)QTest::qWaitFor([&]() { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                          10000);
    return QString::fromUtf8(process.readLine()).trimmed();
}

void tst_CloudSimExecutable::servesAndAnswersControlLines_data()
{
    QTest::addColumn<bool>("bTls");
    QTest::newRow("plain ws") << false;
    QTest::newRow("tls") << true;
}

void tst_CloudSimExecutable::servesAndAnswersControlLines()
{
    QFETCH(bool, bTls);
    // Port 0 lets the system pick a free port, so runs side by side do not collide.
    QStringList listArguments{"--scenario", m_strScenario, "--listen", "127.0.0.1:0"};
    if (bTls)
        listArguments << "--cert" << CORVANE_TEST_SERVER_CERT << "--key" << CORVANE_TEST_SERVER_KEY;
    auto pProcess = Start(listArguments);
    QVERIFY(pProcess->waitForStarted());

    const QString strListening = ReadLine(*pProcess);
    const QRegularExpressionMatch match = QRegularExpression(bTls ? "^listening (wss://localhost:\\d+)$"
                                                                  : "^listening (ws://127\\.0\\.0\\.1:\\d+)$")
                                              .match(strListening);
    QVERIFY2(match.hasMatch(), qPrintable(strListening + " / " + pProcess->readAllStandardError()));
    const QUrl url(match.captured(1));
    // The pattern would also accept the requested port 0, so this checks that the port really
    // bound is announced.
    QVERIFY(url.port() > 0);

    CSimClient panel(bTls ? CORVANE_TEST_CA : QString());
    const QString strToken = TestScenario::Login(panel, url);
    // The login and the event stream use separate connections; the token from the first admits the
    // second.
    QVERIFY(!strToken.isEmpty());
    CSimClient stream(bTls ? CORVANE_TEST_CA : QString());
    QVERIFY(stream.Subscribe(url, "AB12CD34", strToken));

    pProcess->write("event AB12CD34 {\"t\":\"Test\",\"keypad\":{\"e\":\"Panic\"}}\n");
    QCOMPARE(ReadLine(*pProcess), QString("ok"));
    // Two messages belong to the subscription itself, so the event is the third, at index 2.
    QVERIFY(stream.WaitForMessages(3));
    QCOMPARE(stream.Messages().at(2).value("count").toInt(), 1);
    // Answers come one line per line, in order, errors included.
    pProcess->write("no-such-command\nhealth AB12CD34 busy\n");
    // Both commands went out in a single write, so this also shows that input is split at newlines
    // and that a refused command does not stop the one after it.
    QVERIFY(ReadLine(*pProcess).startsWith("error "));
    QCOMPARE(ReadLine(*pProcess), QString("ok"));

    // End of standard input is the regular way to stop the process, and it must also close the
    // connections still open.
    pProcess->closeWriteChannel();
    QVERIFY(pProcess->waitForFinished(10000));
    QCOMPARE(pProcess->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pProcess->exitCode(), 0);
    QVERIFY(stream.WaitForClosed());
    // Nothing on standard output beyond the listening line and the answers.
    QCOMPARE(pProcess->readAllStandardOutput(), QByteArray());
}

void tst_CloudSimExecutable::terminateEndsCleanly()
{
    auto pProcess = Start({"--scenario", m_strScenario});
    // Without --listen the server takes plain ws on the loopback address.
    QVERIFY(ReadLine(*pProcess).startsWith("listening ws://127.0.0.1:"));
    pProcess->terminate(); // SIGTERM, with standard input still open
    QVERIFY(pProcess->waitForFinished(10000));
    // A process killed by the signal's default action would report CrashExit, so NormalExit shows
    // that SIGTERM is handled.
    QCOMPARE(pProcess->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pProcess->exitCode(), 0);
}

void tst_CloudSimExecutable::startRefusals_data()
{
    QTest::addColumn<QStringList>("listArguments"); // "SCENARIO" stands for the scenario file
    QTest::addColumn<int>("iExitCode");
    QTest::addColumn<QString>("strErrorPart");

    QTest::newRow("non-loopback without TLS")
        << QStringList{"--scenario", "SCENARIO", "--listen", "0.0.0.0:0"} << 2 << "loopback";
    QTest::newRow("no scenario") << QStringList{} << 2 << "--scenario";
    QTest::newRow("listen without port")
        << QStringList{"--scenario", "SCENARIO", "--listen", "127.0.0.1"} << 2 << "HOST:PORT";
    QTest::newRow("certificate without key")
        << QStringList{"--scenario", "SCENARIO", "--cert", CORVANE_TEST_SERVER_CERT} << 2 << "--key";
    QTest::newRow("missing scenario file")
        << QStringList{"--scenario", "/nonexistent/s.json"} << 1 << "/nonexistent/s.json";
    // Its usage promises 2 for every bad command line; an unknown option was 1 like a failed start.
    QTest::newRow("unknown option") << QStringList{"--scenario", "SCENARIO", "--bogus"} << 2 << "bogus";
    QTest::newRow("stray argument") << QStringList{"--scenario", "SCENARIO", "extra"} << 2 << "extra";
    QTest::newRow("connection cap of 0")
        << QStringList{"--scenario", "SCENARIO", "--max-connections", "0"} << 2 << "--max-connections";
    QTest::newRow("negative token grace")
        << QStringList{"--scenario", "SCENARIO", "--token-grace-ms", "-1"} << 2 << "--token-grace-ms";
    for (const char* pszBacklog : {"-1", "many", "1.5", ""})
        QTest::addRow("event backlog \"%s\"", pszBacklog)
            << QStringList{"--scenario", "SCENARIO", "--event-backlog", pszBacklog} << 2
            << "--event-backlog wants a whole number from 0";
    // The command line is well formed and only the contents of the files clash, so the code is 1,
    // as for the missing scenario file.
    QTest::newRow("key of another certificate") << QStringList{"--scenario", "SCENARIO",
                                                               "--cert",     CORVANE_TEST_SERVER_CERT,
                                                               "--key",      CORVANE_TEST_OTHER_SERVER_KEY}
                                                << 1 << "does not belong";
}

void tst_CloudSimExecutable::startRefusals()
{
    QFETCH(QStringList, listArguments);
    QFETCH(int, iExitCode);
    QFETCH(QString, strErrorPart);
    // The rows are built before init() has made the scenario file, so they carry a placeholder.
    // The anchors limit the replacement to an argument that is exactly that word.
    listArguments.replaceInStrings(QRegularExpression("^SCENARIO$"), m_strScenario);

    auto pProcess = Start(listArguments);
    // A process that wrongly began to serve would not exit by itself and would fail here after 10
    // seconds.
    QVERIFY(pProcess->waitForFinished(10000));
    QCOMPARE(pProcess->exitCode(), iExitCode);
    QCOMPARE(pProcess->readAllStandardOutput(), QByteArray()); // never claims to listen
    const QString strError = QString::fromUtf8(pProcess->readAllStandardError());
    QVERIFY2(strError.contains(strErrorPart), qPrintable(strError));
}

void tst_CloudSimExecutable::overlongControlLineIsSkipped_data()
{
    QTest::addColumn<int>("iBytes"); // of the text after "raw-data AB12CD34 "
    QTest::addColumn<QString>("strAnswer");

    // Just under the limit a line is carried out (no connection is open, so it is refused).
    QTest::newRow("just under 2 MiB") << 2 * 1024 * 1024 - 64 << "error no panel-data connection";
    // The command text adds 18 bytes, so this line is 18 bytes over the bound, while the row above
    // stays 46 bytes under it.
    QTest::newRow("just over 2 MiB") << 2 * 1024 * 1024 << "error line longer than";
    // The bound is the line's bytes without its newline, the command and its separators included.
    const int iCommandBytes = int(sizeof "raw-data AB12CD34 ") - 1;
    // sizeof counts the terminating NUL, hence 19 - 1 = 18. With 2097152 - 18 = 2097134 bytes of
    // text the line is exactly 2 MiB and still accepted; the next row adds the one byte that tips
    // it over.
    QTest::newRow("exactly 2 MiB") << 2 * 1024 * 1024 - iCommandBytes << "error no panel-data connection";
    QTest::newRow("2 MiB and one byte") << 2 * 1024 * 1024 - iCommandBytes + 1 << "error line longer than";
    QTest::newRow("16 MB") << 16 * 1000 * 1000 << "error line longer than";
}

void tst_CloudSimExecutable::overlongControlLineIsSkipped()
{
    QFETCH(int, iBytes);
    QFETCH(QString, strAnswer);
    auto pProcess = Start({"--scenario", m_strScenario});
    QVERIFY(ReadLine(*pProcess).startsWith("listening "));

    // The second command follows in the same write, so a reader that lost the newline would
    // swallow it or answer the tail of the long line as another command.
    pProcess->write("raw-data AB12CD34 " + QByteArray(iBytes, 'x') + "\nhealth AB12CD34 busy\n");
    const QString strFirst = ReadLine(*pProcess);
    QVERIFY2(strFirst.startsWith(strAnswer), qPrintable(strFirst.left(200)));
    // The next line is read as usual: the reader found its start again at the newline.
    QCOMPARE(ReadLine(*pProcess), QString("ok"));
    pProcess->closeWriteChannel();
    QVERIFY(pProcess->waitForFinished(10000));
    QCOMPARE(pProcess->exitCode(), 0);
}

void tst_CloudSimExecutable::restartDropsEveryConnection()
{
    auto pProcess = Start({"--scenario", m_strScenario});
    const QString strListening = ReadLine(*pProcess);
    QVERIFY(strListening.startsWith("listening "));
    // Everything after the first space is the URL.
    const QUrl url(strListening.section(' ', 1));
    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, url);
    CSimClient stream;
    QVERIFY(stream.Subscribe(url, "AB12CD34", strToken));

    pProcess->write("restart\n");
    QCOMPARE(ReadLine(*pProcess), QString("ok"));
    QVERIFY(panel.WaitForClosed());
    QVERIFY(stream.WaitForClosed());
    CSimClient refused;
    // The token was the latest for its panel, yet it does not survive a restart. The same URL is
    // used again, so the process must still be listening on its old port.
    QVERIFY(refused.SubscribeRefused(url, "AB12CD34", strToken));
    QCOMPARE(refused.Messages().last().value("code").toString(), QString("accessDenied"));
    CSimClient again;
    // A new login works, so only the old sessions are gone.
    QVERIFY(!TestScenario::Login(again, url).isEmpty());
    pProcess->closeWriteChannel();
    QVERIFY(pProcess->waitForFinished(10000));
}

void tst_CloudSimExecutable::eventBacklogOption_data()
{
    QTest::addColumn<QStringList>("listOption");
    QTest::addColumn<QString>("strSubscribed"); // the answer to a subscribe after three queued events
    QTest::addColumn<int>("iReplayed");

    QTest::newRow("default") << QStringList{} << R"({"msg":"subscribed","after":0})" << 3;
    // Three events are queued and two kept: event 1 is dropped and counted as lost, events 2 and 3
    // are replayed. In general lost is 3 minus the backlog, and the field is absent when nothing
    // was dropped.
    QTest::newRow("2") << QStringList{"--event-backlog", "2"} << R"({"msg":"subscribed","after":0,"lost":1})"
                       << 2;
    QTest::newRow("0") << QStringList{"--event-backlog", "0"} << R"({"msg":"subscribed","after":0,"lost":3})"
                       << 0;
}

void tst_CloudSimExecutable::eventBacklogOption()
{
    QFETCH(QStringList, listOption);
    QFETCH(QString, strSubscribed);
    QFETCH(int, iReplayed);
    auto pProcess = Start(QStringList{"--scenario", m_strScenario} + listOption);
    const QString strListening = ReadLine(*pProcess);
    QVERIFY2(strListening.startsWith("listening "), qPrintable(pProcess->readAllStandardError()));
    const QUrl url(strListening.section(' ', 1));

    for (int i = 1; i <= 3; ++i)
    {
        pProcess->write(
            QStringLiteral(R"(event AB12CD34 {"t":"Event %1","keypad":{"e":"Panic"}})").arg(i).toUtf8() +
            '\n');
        // No stream is connected yet, so the answer is "ok queued" where a delivered event gets a
        // plain "ok".
        QCOMPARE(ReadLine(*pProcess), QString("ok queued"));
    }
    CSimClient panel;
    CSimClient stream;
    QVERIFY(stream.Subscribe(url, "AB12CD34", TestScenario::Login(panel, url)));
    QCOMPARE(stream.Messages().at(0), Json(strSubscribed.toUtf8().constData()));
    stream.Send({{"msg", "ping"}}); // answered after the replay
    QVERIFY(stream.WaitUntil([&]() { return stream.Kinds().contains("pong"); }));
    // Two messages come before any replay, so a pong at index 3 means one replay frame and at
    // index 2 none.
    const int iReplayFrames = stream.Kinds().indexOf("pong") - 2;
    // However many events are replayed, they arrive together in one frame.
    QCOMPARE(iReplayFrames, iReplayed > 0 ? 1 : 0);
    if (iReplayed > 0)
    {
        const QJsonArray items = stream.Messages().at(2).value("detail").toArray();
        QCOMPARE(items.size(), iReplayed);
        // Sequence numbers count dropped events too: with a backlog of 2 the last of the two items
        // is still number 3, which shows that the newest are kept.
        QCOMPARE(items.last().toObject().value("seq").toInt(), 3);
    }
    pProcess->closeWriteChannel();
    QVERIFY(pProcess->waitForFinished(10000));
    QCOMPARE(pProcess->exitCode(), 0);
}

// Supplies an application object without a GUI, which gives QProcess and the waits their event
// loop.
QTEST_GUILESS_MAIN(tst_CloudSimExecutable)
#include "tst_cloudsim_executable.moc"

// corvane-cloudsim as a process: the "listening" line, control lines over standard input, the
// ways it ends, and the start-up refusals.

#include "SimClient.h"
#include "TestScenario.h"

#include <TestCertificates.h>
#include <TestHome.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

class tst_CloudSimExecutable : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void servesAndAnswersControlLines_data();
    void servesAndAnswersControlLines();
    void terminateEndsCleanly();
    void startRefusals_data();
    void startRefusals();

private:
    std::unique_ptr<QProcess> Start(const QStringList& listArguments);
    QString ReadLine(QProcess& process);

    std::unique_ptr<CTestHome> m_pHome;
    QString m_strScenario;
};

void tst_CloudSimExecutable::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_strScenario = m_pHome->FilePath("scenario.json");
    QFile file(m_strScenario);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TestScenario::Json());
}

std::unique_ptr<QProcess> tst_CloudSimExecutable::Start(const QStringList& listArguments)
{
    auto pProcess = std::make_unique<QProcess>();
    pProcess->setProgram(CORVANE_CLOUDSIM_EXECUTABLE);
    pProcess->setArguments(listArguments);
    pProcess->start();
    return pProcess;
}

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
    QVERIFY(url.port() > 0);

    CSimClient panel(bTls ? CORVANE_TEST_CA : QString());
    const QString strToken = TestScenario::Login(panel, url);
    QVERIFY(!strToken.isEmpty());
    CSimClient stream(bTls ? CORVANE_TEST_CA : QString());
    QVERIFY(stream.Subscribe(url, "AB12CD34", strToken));

    pProcess->write("event AB12CD34 {\"t\":\"Test\",\"keypad\":{\"e\":\"Panic\"}}\n");
    QCOMPARE(ReadLine(*pProcess), QString("ok"));
    QVERIFY(stream.WaitForMessages(3));
    QCOMPARE(stream.Messages().at(2).value("count").toInt(), 1);
    // Answers come one line per line, in order, errors included.
    pProcess->write("no-such-command\nhealth AB12CD34 busy\n");
    QVERIFY(ReadLine(*pProcess).startsWith("error "));
    QCOMPARE(ReadLine(*pProcess), QString("ok"));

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
    QVERIFY(ReadLine(*pProcess).startsWith("listening ws://127.0.0.1:"));
    pProcess->terminate(); // SIGTERM, with standard input still open
    QVERIFY(pProcess->waitForFinished(10000));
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
}

void tst_CloudSimExecutable::startRefusals()
{
    QFETCH(QStringList, listArguments);
    QFETCH(int, iExitCode);
    QFETCH(QString, strErrorPart);
    listArguments.replaceInStrings(QRegularExpression("^SCENARIO$"), m_strScenario);

    auto pProcess = Start(listArguments);
    QVERIFY(pProcess->waitForFinished(10000));
    QCOMPARE(pProcess->exitCode(), iExitCode);
    QCOMPARE(pProcess->readAllStandardOutput(), QByteArray()); // never claims to listen
    const QString strError = QString::fromUtf8(pProcess->readAllStandardError());
    QVERIFY2(strError.contains(strErrorPart), qPrintable(strError));
}

QTEST_GUILESS_MAIN(tst_CloudSimExecutable)
#include "tst_cloudsim_executable.moc"

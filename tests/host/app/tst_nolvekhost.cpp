// nolvek-host run as a program, the way a user or a script runs it, with the plug-in built next
// to it. Every run gets its own data folder.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <HostScriptAnswers.h>

#include <Base/Encrypt.h>

#include <sqlite3.h>

#include <algorithm>

namespace
{

const char kInterfaceID[] = "com.nolvek.IClientManagerPluginAPI/1.1.3";

struct SRun
{
    bool bFinished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int iExitCode = -1;
    QString strOut;
    QString strErr;
};

// listEnvironment: VAR=value settings on top; the language is English unless they name another.
SRun RunHost(const QStringList& listArguments, const QStringList& listEnvironment = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const QString& strSetting : listEnvironment)
        environment.insert(strSetting.section(QLatin1Char('='), 0, 0),
                           strSetting.section(QLatin1Char('='), 1));
    // The host's data folder comes from --data-dir alone, and no older installation is imported.
    environment.remove(QStringLiteral("NOLVEK_HOME"));
    environment.remove(QStringLiteral("NOLVEK_IMPORT_FROM"));
    // The cloud is the embedded one unless a test names another.
    environment.remove(QStringLiteral("CORVANE_CLOUD_URL"));
    environment.remove(QStringLiteral("CORVANE_CLOUD_CA"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NOLVEK_HOST_FILE), listArguments);
    // A headless host reads its commands from standard input: none here, it ends at once.
    process.closeWriteChannel();

    SRun run;
    run.bFinished = process.waitForFinished(120000);
    run.status = process.exitStatus();
    run.iExitCode = process.exitCode();
    run.strOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.strErr = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString Describe(const SRun& run)
{
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3")
        .arg(run.iExitCode)
        .arg(run.strOut, run.strErr);
}

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Runs one statement on a database file; the error text, empty on success.
QString Execute(const QString& strDatabase, const QString& strSql)
{
    sqlite3* pDatabase = nullptr;
    QString strError;
    if (sqlite3_open_v2(QFile::encodeName(strDatabase).constData(), &pDatabase, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        strError = QStringLiteral("cannot open %1").arg(strDatabase);
    char* szError = nullptr;
    if (strError.isEmpty() &&
        sqlite3_exec(pDatabase, strSql.toUtf8().constData(), nullptr, nullptr, &szError) != SQLITE_OK)
        strError = QString::fromUtf8(szError);
    sqlite3_free(szError);
    sqlite3_close(pDatabase);
    return strError;
}

// "ID|Name|LoginAddress" for every panel row, in ID order.
QStringList PanelRows(const QString& strDatabase)
{
    QStringList listRows;
    sqlite3* pDatabase = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(strDatabase).constData(), &pDatabase, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* pStatement = nullptr;
        if (sqlite3_prepare_v2(pDatabase, "SELECT ID, Name, LoginAddress FROM CorvaneDevice ORDER BY ID", -1,
                               &pStatement, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(pStatement) == SQLITE_ROW)
            {
                listRows << QStringLiteral("%1|%2|%3")
                                .arg(sqlite3_column_int(pStatement, 0))
                                .arg(QString::fromUtf8(
                                         reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 1))),
                                     QString::fromUtf8(
                                         reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 2))));
            }
        }
        sqlite3_finalize(pStatement);
    }
    sqlite3_close(pDatabase);
    return listRows;
}

// A headless nolvek-host driven over standard input, one command at a time, as a user at a terminal
// or a controlling program drives it. Lines that arrive on their own (state, alarm, log) are kept
// apart from the answers.
class CHostSession
{
public:
    explicit CHostSession(const QStringList& listArguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* szName :
             {"NOLVEK_HOME", "NOLVEK_IMPORT_FROM", "CORVANE_CLOUD_URL", "CORVANE_CLOUD_CA"})
            environment.remove(QLatin1String(szName));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(NOLVEK_HOST_FILE), listArguments);
    }
    ~CHostSession()
    {
        if (m_process.state() != QProcess::NotRunning)
        {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Sends the command and answers its answer: the lines up to the one that starts with "ok" or
    // "error"; empty when none came in time.
    QStringList Command(const QString& strLine, int iTimeoutMs = 90000)
    {
        m_process.write((strLine + QLatin1Char('\n')).toUtf8());
        QStringList listAnswer;
        WaitFor([&] { return m_answers.Take(m_listLines, listAnswer); }, iTimeoutMs);
        return listAnswer;
    }
    // Waits for a line, in the whole output so far, that starts with strPrefix; answers it.
    QString WaitForLine(const QString& strPrefix, int iTimeoutMs = 90000)
    {
        QString strFound;
        WaitFor(
            [&]
            {
                for (const QString& strLine : m_listLines)
                {
                    if (strLine.startsWith(strPrefix))
                        strFound = strLine;
                }
                return !strFound.isEmpty();
            },
            iTimeoutMs);
        return strFound;
    }
    // Closes standard input and waits for the exit; false when it did not come in time.
    bool Finish(int iTimeoutMs = 60000)
    {
        m_process.closeWriteChannel();
        const bool bFinished = m_process.waitForFinished(iTimeoutMs);
        Pump();
        m_strErrors += QString::fromLocal8Bit(m_process.readAllStandardError());
        return bFinished && m_process.exitStatus() == QProcess::NormalExit;
    }
    void Terminate() { m_process.terminate(); }
    // The lines so far are no answer (the start-up report).
    void AnswersStartHere() { m_answers.StartAt(m_listLines.size()); }
    int ExitCode() const { return m_process.exitCode(); }
    const QStringList& Lines() const { return m_listLines; }
    QString Errors() const { return m_strErrors; }
    QString Describe() const
    {
        return QStringLiteral("--- stdout\n%1\n--- stderr\n%2")
            .arg(m_listLines.join(QLatin1Char('\n')), m_strErrors);
    }

private:
    void Pump()
    {
        m_pending += m_process.readAllStandardOutput();
        int iEnd = 0;
        while ((iEnd = m_pending.indexOf('\n')) >= 0)
        {
            m_listLines << QString::fromUtf8(m_pending.left(iEnd));
            m_pending.remove(0, iEnd + 1);
        }
    }
    template <class F> void WaitFor(F fnDone, int iTimeoutMs)
    {
        QDeadlineTimer deadline(iTimeoutMs);
        Pump();
        while (!fnDone() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
        {
            m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
            Pump();
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_listLines;
    // The output after the start-up report, split into answers.
    CHostScriptAnswers m_answers;
    QString m_strErrors;
};

} // namespace

class tst_NolvekHost : public QObject
{
    Q_OBJECT

private slots:
    void headlessLoadsThePlugin();
    void translationsForTheUsersLanguage_data();
    void translationsForTheUsersLanguage();
    void windowRunEndsInOrderOnTerminate();
    void refusesWhatIsNotThePlugin_data();
    void refusesWhatIsNotThePlugin();
    void failedInitShowsTheCheckMessage();
    void importCopiesPanels();
    void importRefusals_data();
    void importRefusals();
    void scriptDrivesTheDemoPanels();
    void scriptFileRunsAndTheDemoPanelsComeOnce();
    void scriptOperatesThePage();
    void scriptThatCannotBeReadIsAUsageError();
    void commandRightAtTheStartWaitsForThePanel();
    void demoPanelsNeverReplaceStoredOnes();
    void terminateEndsAScriptInOrder_data();
    void terminateEndsAScriptInOrder();
};

// The host installs the catalogues of the user's language, and none for a language without one.
void tst_NolvekHost::translationsForTheUsersLanguage_data()
{
    QTest::addColumn<QStringList>("listEnvironment");
    QTest::addColumn<QString>("strLine");
    QTest::newRow("German") << QStringList{"LC_ALL=de_DE.UTF-8", "LANGUAGE=de"}
                            << "translations: de_DE (CorvaneDevicePlugin";
    QTest::newRow("a language without a catalogue")
        << QStringList{"LC_ALL=C.UTF-8", "LANGUAGE=sv"} << QString();
}

void tst_NolvekHost::translationsForTheUsersLanguage()
{
    QFETCH(QStringList, listEnvironment);
    QFETCH(QString, strLine);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SRun run =
        RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()}, listEnvironment);
    QVERIFY2(run.bFinished && run.iExitCode == 0, qPrintable(Describe(run)));
    if (strLine.isEmpty())
        QVERIFY2(!run.strOut.contains(QLatin1String("translations:")), qPrintable(run.strOut));
    else
        QVERIFY2(run.strOut.contains(strLine), qPrintable(run.strOut));
}

void tst_NolvekHost::headlessLoadsThePlugin()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A data folder that does not exist yet is made.
    const QString strDataDir = dir.filePath(QStringLiteral("data/host"));

    const SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), strDataDir});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit && run.iExitCode == 0,
             qPrintable(Describe(run)));
    QVERIFY2(run.strOut.contains(QLatin1String("plugin name: CorvaneDevicePlugin\n")),
             qPrintable(Describe(run)));
    QVERIFY(run.strOut.contains(QStringLiteral("interface: %1\n").arg(kInterfaceID)));
    QVERIFY(run.strOut.contains(QLatin1String("init: ok\n")));
    QVERIFY(run.strOut.contains(QLatin1String("databases: CorvaneDevice\n")));
    QVERIFY2(!run.strErr.contains(QLatin1String("warning")), qPrintable(run.strErr));
    QVERIFY(QFile::exists(strDataDir + QStringLiteral("/CorvaneDevice")));
}

void tst_NolvekHost::windowRunEndsInOrderOnTerminate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("NOLVEK_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NOLVEK_HOST_FILE), {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(process.waitForStarted());

    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("window shown\n"), 60000);
    // A polite kill ends the event loop; the plug-in is then taken down and the host exits cleanly.
    process.terminate();
    QVERIFY(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, errors.constData());
    QVERIFY2(!errors.contains("warning"), errors.constData());
}

void tst_NolvekHost::refusesWhatIsNotThePlugin_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << QStringLiteral("/nonexistent/libCorvaneDevicePlugin.so")
                                  << QStringLiteral(
                                         "plug-in file not found: /nonexistent/libCorvaneDevicePlugin.so");
    // Made by the test in its own folder.
    QTest::newRow("text file") << QString()
                               << QStringLiteral("libCorvaneDevicePlugin.so is not a Qt plug-in (");
    QTest::newRow("shared library that is no plug-in")
        << QStringLiteral(NON_PLUGIN_LIBRARY_FILE)
        << QStringLiteral(NON_PLUGIN_LIBRARY_FILE " is not a Qt plug-in (");
    QTest::newRow("plug-in of another kind")
        << QStringLiteral(FOREIGN_PLUGIN_FILE)
        << QStringLiteral(
               "(IID \"com.nolvek.test.ForeignPlugin\") but does not implement the host interface %1")
               .arg(kInterfaceID);
}

void tst_NolvekHost::refusesWhatIsNotThePlugin()
{
    QFETCH(QString, plugin);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (plugin.isEmpty())
    {
        plugin = dir.filePath(QStringLiteral("libCorvaneDevicePlugin.so"));
        QVERIFY(WriteFile(plugin, "#!/bin/sh\necho this is no plug-in\n"));
    }

    const SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path(),
                              QStringLiteral("--plugin"), plugin});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit, qPrintable(Describe(run)));
    QCOMPARE(run.iExitCode, 1);
    QVERIFY2(run.strErr.contains(reason), qPrintable(Describe(run)));
    QVERIFY(!run.strOut.contains(QLatin1String("init:")));
}

void tst_NolvekHost::failedInitShowsTheCheckMessage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("CorvaneDevice")), "no tables here\n"));

    const SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit, qPrintable(Describe(run)));
    QCOMPARE(run.iExitCode, 2);
    QVERIFY(run.strOut.contains(QLatin1String("init: failed\n")));
    QVERIFY2(run.strErr.contains(QLatin1String("Init failed")), qPrintable(Describe(run)));
    // The check's own message reaches standard error through the log, and names the file.
    const int iAt = run.strErr.indexOf(QLatin1String("InitDatabase error, msg: "));
    QVERIFY2(iAt >= 0, qPrintable(Describe(run)));
    const QString strMessage = run.strErr.mid(iAt).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(strMessage.contains(QLatin1String("CorvaneDevice")), qPrintable(strMessage));
}

void tst_NolvekHost::importCopiesPanels()
{
    // An older installation: a data folder whose database holds one panel. It ran on an outside
    // cloud (never reached), so the demo gave it none of its panels.
    QTemporaryDir olderDir;
    QVERIFY(olderDir.isValid());
    SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), olderDir.path(),
                        QStringLiteral("--cloud"), QStringLiteral("wss://127.0.0.1:9")});
    QVERIFY2(run.iExitCode == 0, qPrintable(Describe(run)));
    const QString strOlderFile = olderDir.filePath(QStringLiteral("CorvaneDevice"));
    // Its credentials under its own default key, which the current installation does not share.
    std::string strSealed;
    QVERIFY(Base::Encrypt::Base64AndAESEncode(
        strSealed, "alice", olderDir.filePath(QStringLiteral("credential.key")).toStdString()));
    QCOMPARE(Execute(strOlderFile,
                     QStringLiteral(
                         "INSERT INTO CorvaneDevice (ID, Name, LoginMode, LoginAddress, LoginPort, UserName, "
                         "UserPwd, LoginServerID, SN) VALUES (7, 'Warehouse', 0, 'PANEL-0007', 0, '%1', "
                         "'', '', '')")
                         .arg(QString::fromStdString(strSealed))),
             QString());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    run = RunHost({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--import"), strOlderFile});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit && run.iExitCode == 0,
             qPrintable(Describe(run)));
    QVERIFY(run.strOut.contains(QLatin1String("imported ")));
    QCOMPARE(PanelRows(dir.filePath(QStringLiteral("CorvaneDevice"))),
             QStringList{QStringLiteral("7|Warehouse|PANEL-0007")});
    // Readable under the new installation's key, so the panel loads there.
    sqlite3* pDatabase = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(dir.filePath(QStringLiteral("CorvaneDevice"))).constData(),
                             &pDatabase, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    sqlite3_stmt* pStatement = nullptr;
    QCOMPARE(sqlite3_prepare_v2(pDatabase, "SELECT UserName FROM CorvaneDevice", -1, &pStatement, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(pStatement), SQLITE_ROW);
    const std::string strStored = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0));
    sqlite3_finalize(pStatement);
    sqlite3_close(pDatabase);
    std::string strPlain;
    QVERIFY(Base::Encrypt::AESBase64Decode(strPlain, strStored,
                                           dir.filePath(QStringLiteral("credential.key")).toStdString()));
    QCOMPARE(strPlain, std::string("alice"));
    QVERIFY(!Base::Encrypt::AESBase64Decode(
        strPlain, strStored, olderDir.filePath(QStringLiteral("credential.key")).toStdString()));
}

void tst_NolvekHost::importRefusals_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not the plug-in's file name")
        << QStringLiteral("panels.db") << QByteArray("any")
        << QStringLiteral("imports only its own database files (CorvaneDevice)");
    QTest::newRow("the plug-in's name, but no database")
        << QStringLiteral("CorvaneDevice") << QByteArray("no tables here\n")
        << QStringLiteral("is not an SQLite database");
    QTest::newRow("missing file") << QStringLiteral("CorvaneDevice") << QByteArray()
                                  << QStringLiteral("is not a file");
}

void tst_NolvekHost::importRefusals()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir sourceDir;
    QVERIFY(sourceDir.isValid());
    const QString strSource = sourceDir.filePath(fileName);
    if (!content.isEmpty())
        QVERIFY(WriteFile(strSource, content));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SRun run =
        RunHost({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--import"), strSource});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit, qPrintable(Describe(run)));
    QCOMPARE(run.iExitCode, 3);
    QVERIFY2(run.strErr.contains(reason), qPrintable(Describe(run)));
    QCOMPARE(PanelRows(dir.filePath(QStringLiteral("CorvaneDevice"))), QStringList());
}

// The whole path a real host takes, on the embedded cloud with its demo panels: the script's
// commands reach the panels through the host interfaces, and what comes back (alarms, logs,
// progress) arrives as lines of its own.
void tst_NolvekHost::scriptDrivesTheDemoPanels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CHostSession host({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()});
    QVERIFY2(!host.WaitForLine(QStringLiteral("demo panels: ")).isEmpty(), qPrintable(host.Describe()));
    QVERIFY2(
        host.Lines().contains(QStringLiteral("demo panels: added DEMO0001, DEMO0002, DEMO0003 through the "
                                             "page into %1/")
                                  .arg(dir.path())),
        qPrintable(host.Describe()));
    QVERIFY(host.Lines().contains(QStringLiteral("device manager: yes")));
    host.AnswersStartHere();

    // Alarms, a command's too, come over the event stream, which a panel opens once it is online.
    QCOMPARE(host.Command(QStringLiteral("wait-online DEMO0001 60 stream")),
             QStringList{"ok online stream open"});
    const QStringList listPanels = host.Command(QStringLiteral("list"));
    QVERIFY2(listPanels.size() > 3 && listPanels.first() == QLatin1String("panel 1 DEMO0001 Home online"),
             qPrintable(listPanels.join(QLatin1Char('\n'))));
    for (const char* szLine : {"area 1 1 House 1", "zone 3 3 'Kitchen window' 1",
                               "output 2 2 'Porch light' 1", "panel 3 DEMO0003 Cabin offline"})
        QVERIFY2(listPanels.contains(QLatin1String(szLine)), szLine);
    QCOMPARE(listPanels.last(), QStringLiteral("ok"));
    QVERIFY(host.Lines().contains(QStringLiteral("state DEMO0001 7")));

    QCOMPARE(host.Command(QStringLiteral("arm DEMO0001 1 0")), QStringList{"ok"});
    // Panel 1's area 1 armed by the cloud session's user: the text the plug-in handed over.
    QVERIFY2(!host.WaitForLine(QStringLiteral("alarm 1_0_-1#Armed_demo_")).isEmpty(),
             qPrintable(host.Describe()));
    QCOMPARE(host.Command(QStringLiteral("wait-alarms 1 60")), QStringList{"ok 1 alarms"});

    QCOMPARE(host.Command(QStringLiteral("log DEMO0001")), QStringList{"ok"});
    const QString strLog = host.WaitForLine(QStringLiteral("log DEMO0001 "));
    QVERIFY2(strLog.contains(QLatin1String("##Area 1 (House) armed by demo")), qPrintable(host.Describe()));

    QCOMPARE(host.Command(QStringLiteral("guard DEMO0001 on")), QStringList{"ok"});
    // A new panel's and a new zone's linkage.
    QCOMPARE(host.Command(QStringLiteral("linkage DEMO0001")),
             (QStringList{"linkage 2613 sound 6 email 1 emap 0 video 1 wall 0 cameras -", "ok"}));
    QCOMPARE(host.Command(QStringLiteral("linkage DEMO0001 zone 2")),
             (QStringList{"linkage 6500 sound 6 email 1 emap 1 video 1 wall 1 cameras -", "ok"}));
    QCOMPARE(host.Command(QStringLiteral("bypass DEMO0001 9 1")), QStringList{"error no-zone DEMO0001 9"});

    const QStringList listTimeline = host.Command(QStringLiteral("timeline DEMO0001"));
    QVERIFY2(listTimeline.size() >= 3 &&
                 listTimeline.first().contains(QLatin1String(" start progress 0 offline ")),
             qPrintable(listTimeline.join(QLatin1Char('\n'))));
    QVERIFY(
        std::any_of(listTimeline.begin(), listTimeline.end(),
                    [](const QString& strLine)
                    { return strLine.contains(QLatin1String(" progress 7 online stream open error 0 0")); }));
    // The panel that never comes online tells why: the cloud calls it busy.
    const QStringList listRefused = host.Command(QStringLiteral("timeline DEMO0003"));
    QVERIFY2(listRefused.size() >= 2 && listRefused.at(listRefused.size() - 2)
                                            .endsWith(QLatin1String(" offline stream closed error 18 10")),
             qPrintable(listRefused.join(QLatin1Char('\n'))));

    QCOMPARE(host.Command(QStringLiteral("quit")), QStringList{"ok"});
    QVERIFY2(host.Finish(), qPrintable(host.Describe()));
    QVERIFY2(host.ExitCode() == 0, qPrintable(host.Describe()));
    QVERIFY2(!host.Errors().contains(QLatin1String("warning")), qPrintable(host.Errors()));
}

// A script from a file; a second run on the same data folder finds the demo panels there and
// does not give them again.
void tst_NolvekHost::scriptFileRunsAndTheDemoPanelsComeOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strScript = dir.filePath(QStringLiteral("list.script"));
    QVERIFY(WriteFile(strScript, "# the panels there are\nlist\nquit\nlist\n"));
    const QString strDataDir = dir.filePath(QStringLiteral("data"));
    const QStringList listArguments{QStringLiteral("--headless"), QStringLiteral("--script"), strScript,
                                    QStringLiteral("--data-dir"), strDataDir};
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        const SRun run = RunHost(listArguments);
        QVERIFY2(run.bFinished && run.status == QProcess::NormalExit && run.iExitCode == 0,
                 qPrintable(Describe(run)));
        QCOMPARE(run.strOut.contains(QLatin1String("demo panels: added")), iRun == 0);
        // The script ended at quit: one list, one "ok" for it and one for quit.
        QCOMPARE(run.strOut.count(QLatin1String("\npanel ")), 3);
        QVERIFY(run.strOut.contains(QLatin1String("\npanel 2 DEMO0002 'Corner shop' ")));
        QCOMPARE(run.strOut.count(QLatin1String("\nok\n")), 2);
    }
    QCOMPARE(PanelRows(strDataDir + QStringLiteral("/CorvaneDevice")),
             (QStringList{"1|Home|DEMO0001", "2|Corner shop|DEMO0002", "3|Cabin|DEMO0003"}));
}

// add, modify and delete are done on the page as a user does them: the page's and the dialog's
// refusals come back with the texts they show, and a panel just added can be waited for at once.
void tst_NolvekHost::scriptOperatesThePage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CHostSession host({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()});
    QVERIFY2(!host.WaitForLine(QStringLiteral("demo panels: ")).isEmpty(), qPrintable(host.Describe()));
    host.AnswersStartHere();

    const struct
    {
        const char* szCommand;
        const char* szAnswer;
    } steps[] = {
        {"add Twin demo DEMO0001 demo-app-1 1234", "error 0 108 A panel with this panel ID exists already."},
        {"add '' demo NEW00001 app 1", "error dialog Nickname cannot be empty."},
        {"add Shop demo AB-1 app 1",
         "error dialog the field \"Panel ID\" does not take \"AB-1\" (it took \"AB1\")"},
        // What was typed into a hidden field is never repeated.
        {"add Shop demo AB1 app 12x4", "error dialog the field \"User Code\" does not take what was typed"},
        {"add Shop demo AB1 app 1 sideways",
         "error usage add <nickname> <userName> <panelId> <appPassword> <userCode> [newgroup]"},
        {"modify NOPE Home demo DEMO0001 demo-app-1 1234", "error no-panel NOPE"},
        {"delete NOPE", "error no-panel NOPE"},
        {"delete DEMO0002", "ok"},
        {"modify DEMO0001 'Home 2' demo DEMO0001 demo-app-1 1234", "ok"},
        {"modify DEMO0001 Home demo DEMO0003 demo-app-1 1234",
         "error 0 108 A panel with this panel ID exists already."},
        {"add 'Corner shop' demo DEMO0002 demo-app-2 5678 newgroup", "ok 4"},
        {"wait-online DEMO0002 60", "ok online"},
        // A change of its login reconnects the panel.
        {"wait-online DEMO0001 60", "ok online"},
    };
    for (const auto& step : steps)
        QCOMPARE(host.Command(QLatin1String(step.szCommand)), QStringList{QLatin1String(step.szAnswer)});

    const QStringList listPanels = host.Command(QStringLiteral("list"));
    QVERIFY2(listPanels.contains(QStringLiteral("panel 1 DEMO0001 'Home 2' online")) &&
                 listPanels.contains(QStringLiteral("panel 4 DEMO0002 'Corner shop' online")) &&
                 !listPanels.join(QLatin1Char('\n')).contains(QLatin1String("panel 2 ")),
             qPrintable(listPanels.join(QLatin1Char('\n'))));
    QCOMPARE(host.Command(QStringLiteral("quit")), QStringList{"ok"});
    QVERIFY2(host.Finish(), qPrintable(host.Describe()));
    QVERIFY2(host.ExitCode() == 0, qPrintable(host.Describe()));
    QCOMPARE(PanelRows(dir.filePath(QStringLiteral("CorvaneDevice"))),
             (QStringList{"1|Home 2|DEMO0001", "3|Cabin|DEMO0003", "4|Corner shop|DEMO0002"}));
}

// A script that arms as soon as the host has started, before the panel's first data arrived: the
// command waits for the panel, and the arming's alarm comes over its event stream.
void tst_NolvekHost::commandRightAtTheStartWaitsForThePanel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strScript = dir.filePath(QStringLiteral("arm.script"));
    QVERIFY(WriteFile(strScript, "list\narm DEMO0001 1 0\nwait-alarms 1 30\nquit\n"));
    const SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--script"), strScript,
                              QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data"))});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit && run.iExitCode == 0,
             qPrintable(Describe(run)));
    QVERIFY2(run.strOut.contains(QLatin1String("\nalarm 1_0_-1#Armed_")), qPrintable(run.strOut));
    QVERIFY2(run.strOut.contains(QLatin1String("\nok 1 alarms\n")), qPrintable(run.strOut));
    QVERIFY2(!run.strOut.contains(QLatin1String("error")), qPrintable(run.strOut));
}

void tst_NolvekHost::scriptThatCannotBeReadIsAUsageError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path(),
                              QStringLiteral("--script"), dir.filePath(QStringLiteral("missing.script"))});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit, qPrintable(Describe(run)));
    QCOMPARE(run.iExitCode, 4);
    QVERIFY2(run.strErr.contains(QLatin1String("cannot read the script ")), qPrintable(Describe(run)));
    QVERIFY(!run.strOut.contains(QLatin1String("init:")));
}

// A panel the plug-in stored but could not load (its credentials are sealed under another key) is
// still the user's: the demo's import would replace it, so the demo gives no panels then.
void tst_NolvekHost::demoPanelsNeverReplaceStoredOnes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path(),
                        QStringLiteral("--cloud"), QStringLiteral("wss://127.0.0.1:9")});
    QVERIFY2(run.iExitCode == 0, qPrintable(Describe(run)));
    QTemporaryDir otherDir;
    QVERIFY(otherDir.isValid());
    std::string strSealed;
    std::string strOwnKey;
    QVERIFY(Base::Encrypt::Base64AndAESEncode(
        strSealed, "alice", otherDir.filePath(QStringLiteral("credential.key")).toStdString()));
    // The data folder's own key exists, so the plug-in starts and only this row fails to decode.
    QVERIFY(Base::Encrypt::Base64AndAESEncode(strOwnKey, "x",
                                              dir.filePath(QStringLiteral("credential.key")).toStdString()));
    const QString strDatabase = dir.filePath(QStringLiteral("CorvaneDevice"));
    QCOMPARE(
        Execute(strDatabase, QStringLiteral("INSERT INTO CorvaneDevice (ID, Name, LoginMode, LoginAddress, "
                                            "LoginPort, UserName, UserPwd, LoginServerID, SN) VALUES (4, "
                                            "'Office', 0, 'PANEL-0004', 0, '%1', '', '', '')")
                                 .arg(QString::fromStdString(strSealed))),
        QString());

    run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()});
    QVERIFY2(run.bFinished && run.status == QProcess::NormalExit && run.iExitCode == 0,
             qPrintable(Describe(run)));
    QVERIFY2(run.strErr.contains(
                 QLatin1String("warning: the plug-in loaded none of the 1 panel(s) its database holds")),
             qPrintable(Describe(run)));
    QVERIFY(!run.strOut.contains(QLatin1String("demo panels: added")));
    QCOMPARE(PanelRows(strDatabase), QStringList{QStringLiteral("4|Office|PANEL-0004")});
}

void tst_NolvekHost::terminateEndsAScriptInOrder_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("waiting for input") << QString();
    QTest::newRow("in a wait") << "sleep 3600000";
}

// Ctrl+C or a polite kill while the script waits: the wait ends, and the plug-in goes down in order.
void tst_NolvekHost::terminateEndsAScriptInOrder()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CHostSession host({QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path()});
    QVERIFY2(!host.WaitForLine(QStringLiteral("demo panels: ")).isEmpty(), qPrintable(host.Describe()));
    host.AnswersStartHere();
    if (!command.isEmpty())
        QCOMPARE(host.Command(QStringLiteral("wait-online DEMO0002 60")), QStringList{"ok online"});
    if (!command.isEmpty())
        QVERIFY(host.Command(command, 500).isEmpty());
    host.Terminate();
    QVERIFY2(host.Finish(), qPrintable(host.Describe()));
    QVERIFY2(host.ExitCode() == 0, qPrintable(host.Describe()));
    QVERIFY2(!host.Errors().contains(QLatin1String("warning")), qPrintable(host.Errors()));
    if (!command.isEmpty())
        QVERIFY2(host.Lines().contains(QStringLiteral("error cancelled")), qPrintable(host.Describe()));
}

QTEST_GUILESS_MAIN(tst_NolvekHost)
#include "tst_nolvekhost.moc"

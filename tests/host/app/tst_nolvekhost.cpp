// nolvek-host run as a program, the way a user or a script runs it, with the plug-in built next
// to it. Every run gets its own data folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <Base/Encrypt.h>

#include <sqlite3.h>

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

SRun RunHost(const QStringList& listArguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The host's data folder comes from --data-dir alone, and no older installation is imported.
    environment.remove(QStringLiteral("NOLVEK_HOME"));
    environment.remove(QStringLiteral("NOLVEK_IMPORT_FROM"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NOLVEK_HOST_FILE), listArguments);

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

} // namespace

class tst_NolvekHost : public QObject
{
    Q_OBJECT

private slots:
    void headlessLoadsThePlugin();
    void windowRunEndsInOrderOnTerminate();
    void refusesWhatIsNotThePlugin_data();
    void refusesWhatIsNotThePlugin();
    void failedInitShowsTheCheckMessage();
    void importCopiesPanels();
    void importRefusals_data();
    void importRefusals();
};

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
    // An older installation: a data folder whose database holds one panel.
    QTemporaryDir olderDir;
    QVERIFY(olderDir.isValid());
    SRun run = RunHost({QStringLiteral("--headless"), QStringLiteral("--data-dir"), olderDir.path()});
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

QTEST_GUILESS_MAIN(tst_NolvekHost)
#include "tst_nolvekhost.moc"

// The database check: a missing file made from its template (and filled from an older
// installation when the host names one), a present file accepted or refused with its reason,
// and the check operation's status.

#include "DatabaseFiles.h"

#include <UiDataController/BaseDBCheckImpl.h>
#include <UiDataController/DBCheckImplHelper.h>
#include <UiDataController/DBCheckOperation.h>
#include <UiDataController/DBTemplate.h>

#include <TestHome.h>

#include <QDir>
#include <QtTest>

#include <unistd.h>

using namespace UiDataController;

namespace
{

const std::string kDBName = "CorvaneDevice";

// Exposes the helper's check and records the import calls it makes.
class CRecordingCheck : public CDBCheckImplHelper
{
public:
    bool Run(QString& strErrorMsg, const std::string& strDBName = kDBName)
    {
        return CheckSingleDBExisted(strErrorMsg, strDBName);
    }

    bool ImportData(QString& strErrorMsg, const std::string& strSourcePath,
                    const std::string& strTargetPath) override
    {
        m_vecCalls.emplace_back(strSourcePath, strTargetPath);
        // The new file must already be complete when the import runs.
        m_bTargetReady = DatabaseFiles::Dump(QString::fromStdString(strTargetPath), "SystemMode").size() == 1;
        if (!m_strFailWith.isEmpty())
            strErrorMsg = m_strFailWith;
        return m_strFailWith.isEmpty();
    }

    std::vector<std::pair<std::string, std::string>> m_vecCalls;
    bool m_bTargetReady = false;
    QString m_strFailWith;
};

class CFixedCheck : public CBaseDBCheckImpl
{
public:
    explicit CFixedCheck(int iOutcome) : m_iOutcome(iOutcome) {}
    bool Check() override
    {
        if (m_iOutcome < 0)
            throw std::runtime_error("check broke");
        return m_iOutcome == 1;
    }
    QString GetErrorMsg() const override { return QStringLiteral("fixed"); }

private:
    int m_iOutcome;
};

} // namespace

class tst_DBCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileMadeFromTemplate();
    void presentFileAccepted();
    void brokenFileRefused_data();
    void brokenFileRefused();
    void lockedFileRefused();
    void readOnlyFileRefused();
    void unknownDatabaseRefused();
    void creationFailureReported();
    void missingIndexesAdded();
    void importFromOlderInstallation_data();
    void importFromOlderInstallation();
    void operationStatus_data();
    void operationStatus();

private:
    QString DbPath() const { return m_pHome->FilePath(QString::fromStdString(kDBName)); }

    std::unique_ptr<CTestHome> m_pHome;
};

void tst_DBCheck::init()
{
    qunsetenv("NOLVEK_IMPORT_FROM");
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
}

void tst_DBCheck::cleanup()
{
    qunsetenv("NOLVEK_IMPORT_FROM");
    m_pHome.reset();
}

void tst_DBCheck::missingFileMadeFromTemplate()
{
    CRecordingCheck check;
    QString strError = QStringLiteral("stale");
    QVERIFY(check.Run(strError));
    QVERIFY(strError.isEmpty());
    QVERIFY(check.m_vecCalls.empty());

    // Exactly the one file: no temporary file or journal is left beside it.
    QCOMPARE(QDir(m_pHome->Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"CorvaneDevice"});

    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(DbPath().toStdString(), false, "");
    const CDBTemplate* pTemplate = FindDBTemplate(kDBName);
    QCOMPARE(pTemplate->vecTables.size(), size_t(10));
    for (const CDBTableTemplate& table : pTemplate->vecTables)
    {
        Sqlite3DO::CSQLite3Recordset rs;
        conn.Execute("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid", {table.strName}, rs);
        QCOMPARE(rs.GetRowCount(), table.vecColumns.size());
        for (const CDBColumnTemplate& column : table.vecColumns)
        {
            QCOMPARE(rs.GetString(0), column.strName);
            QCOMPARE(rs.GetString(1), column.strType);
            rs.Next();
        }
    }

    // The keys the readers rely on: one row per panel guard, per event camera, per zone camera.
    Sqlite3DO::CSQLite3Recordset rs;
    conn.Execute("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                 "WHERE m.type = 'table' AND p.pk = 1 ORDER BY m.name",
                 rs);
    QStringList lstKeys;
    for (; !rs.IsEOF(); rs.Next())
        lstKeys << QString::fromStdString(rs.GetString(0) + "." + rs.GetString(1));
    QCOMPARE(lstKeys,
             QStringList({"AlarmOutput.ID", "CorvaneDevice.ID", "DeviceEvent.ID",
                          "DeviceEventTriggerCamera.DeviceEventID", "DeviceGuard.DeviceID", "SubSystem.ID",
                          "Zone.ID", "ZoneEvent.ID", "ZoneEventTriggerCamera.ZoneEventID"}));

    // Lookups by panel and by event type are indexed.
    conn.Execute("SELECT tbl_name || '(' || group_concat(name, ',') || ')' FROM "
                 "(SELECT m.tbl_name, i.name FROM sqlite_master AS m, pragma_index_info(m.name) AS i "
                 " WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.tbl_name, i.seqno) "
                 "GROUP BY tbl_name ORDER BY tbl_name",
                 rs);
    QStringList lstIndexes;
    for (; !rs.IsEOF(); rs.Next())
        lstIndexes << QString::fromStdString(rs.GetString(0));
    QCOMPARE(lstIndexes,
             QStringList({"AlarmOutput(DeviceID)", "DeviceEvent(DeviceID,EventType)", "SubSystem(DeviceID)",
                          "Zone(DeviceID)", "ZoneEvent(ZoneID,EventType)"}));

    QCOMPARE(DatabaseFiles::Dump(DbPath(), "SystemMode"), QStringList{"0"});
}

void tst_DBCheck::presentFileAccepted()
{
    qputenv("NOLVEK_IMPORT_FROM", m_pHome->Path().toUtf8()); // ignored for a present file
    DatabaseFiles::MakeFromTemplate(DbPath());
    DatabaseFiles::Run(DbPath(), {"INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (1, 1, 'Hall', 2)",
                                  "DELETE FROM SystemMode"});
    const QByteArray content = DatabaseFiles::Content(DbPath());
    const ino_t inode = DatabaseFiles::Inode(DbPath());

    CRecordingCheck check;
    QString strError;
    QVERIFY2(check.Run(strError), qPrintable(strError));
    QVERIFY(check.m_vecCalls.empty());
    QCOMPARE(DatabaseFiles::Inode(DbPath()), inode);
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
    // Rows are data, not the check's business: an emptied settings table is not refilled.
    QCOMPARE(DatabaseFiles::Dump(DbPath(), "SystemMode"), QStringList());
}

void tst_DBCheck::brokenFileRefused_data()
{
    // What stands at the path: raw bytes (rawContent), a directory, or the template with one
    // table's CREATE statement replaced (an empty statement leaves the table out).
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("rawContent");
    QTest::addColumn<QString>("replacedTable");
    QTest::addColumn<QString>("createSql");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not a database") << "raw" << QByteArray(200, 'x') << QString() << QString()
                                    << "is not an SQLite database";
    QTest::newRow("empty file") << "raw" << QByteArray("") << QString() << QString()
                                << "lacks the table CorvaneDevice";
    QTest::newRow("directory") << "directory" << QByteArray() << QString() << QString() << "cannot be read";
    QTest::newRow("missing table") << "template" << QByteArray() << "DeviceGuard" << QString()
                                   << "lacks the table DeviceGuard";
    QTest::newRow("wrong column order")
        << "template" << QByteArray() << "Zone"
        << "CREATE TABLE Zone (ID INTEGER PRIMARY KEY, Name TEXT, DeviceID INTEGER, No INTEGER)"
        << "table Zone has the columns (ID, Name, DeviceID, No) instead of (ID, DeviceID, Name, No)";
    QTest::newRow("extra column")
        << "template" << QByteArray() << "DeviceGuard"
        << "CREATE TABLE DeviceGuard (DeviceID INTEGER PRIMARY KEY, AutoGuard INTEGER, X)"
        << "table DeviceGuard has the columns (DeviceID, AutoGuard, X)";
    QTest::newRow("missing column")
        << "template" << QByteArray() << "DeviceEventTriggerCamera"
        << "CREATE TABLE DeviceEventTriggerCamera (DeviceEventID INTEGER PRIMARY KEY)"
        << "table DeviceEventTriggerCamera has the columns (DeviceEventID) instead of "
           "(DeviceEventID, CameraID)";
}

void tst_DBCheck::brokenFileRefused()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, rawContent);
    QFETCH(QString, replacedTable);
    QFETCH(QString, createSql);
    QFETCH(QString, expected);

    if (setup == QLatin1String("raw"))
    {
        QFile file(DbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rawContent);
    }
    else if (setup == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(DbPath()));
    else
        DatabaseFiles::MakeFromTemplate(DbPath(), {{replacedTable.toStdString(), createSql.toStdString()}});
    const QByteArray content = DatabaseFiles::Content(DbPath());

    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError));
    QVERIFY2(strError.contains(expected), qPrintable(strError));
    QVERIFY2(strError.contains(DbPath()), qPrintable(strError));
    QVERIFY(!strError.contains(QLatin1Char('\n')));
    // Never repaired or replaced behind the user's back.
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
    QVERIFY(check.m_vecCalls.empty());
}

void tst_DBCheck::lockedFileRefused()
{
    // Another writer keeps the write lock past the busy timeout: a file the check cannot write,
    // whatever the user's rights are.
    DatabaseFiles::MakeFromTemplate(DbPath());
    Sqlite3DO::CSQLite3Conn writer;
    writer.Open(DbPath().toStdString(), false, "");
    writer.Begin();

    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError));
    QVERIFY2(strError.contains(QLatin1String("cannot be written")), qPrintable(strError));
    writer.Rollback();

    QVERIFY2(check.Run(strError), qPrintable(strError));
}

void tst_DBCheck::readOnlyFileRefused()
{
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser; the locked-file case covers writing as root");
    DatabaseFiles::MakeFromTemplate(DbPath());
    QVERIFY(QFile::setPermissions(DbPath(), QFileDevice::ReadOwner));

    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError));
    QVERIFY2(strError.contains(QLatin1String("cannot be written")), qPrintable(strError));
    QVERIFY(QFile::setPermissions(DbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

void tst_DBCheck::unknownDatabaseRefused()
{
    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError, "corvanedevice"));
    QVERIFY2(strError.contains(QLatin1String("corvanedevice")), qPrintable(strError));
    QVERIFY(QDir(m_pHome->Path()).entryList(QDir::Files).isEmpty());
}

void tst_DBCheck::creationFailureReported()
{
    const QString strMissingFolder = m_pHome->FilePath("no/such/folder/");
    qputenv("NOLVEK_HOME", strMissingFolder.toUtf8());

    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError));
    QVERIFY2(strError.startsWith(QLatin1String("Cannot create database file '") + strMissingFolder),
             qPrintable(strError));
    QVERIFY(!QFileInfo::exists(strMissingFolder));
}

void tst_DBCheck::missingIndexesAdded()
{
    DatabaseFiles::MakeFromTemplate(DbPath(), {}, false);
    CRecordingCheck check;
    QString strError;
    QVERIFY2(check.Run(strError), qPrintable(strError));

    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(DbPath().toStdString(), false, "");
    Sqlite3DO::CSQLite3Recordset rs;
    conn.Execute("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", rs);
    QCOMPARE(rs.GetInt(0), 5);
}

void tst_DBCheck::importFromOlderInstallation_data()
{
    QTest::addColumn<QString>("folder");     // relative to the test home; empty: variable unset
    QTest::addColumn<bool>("sourcePresent"); // a CorvaneDevice file in that folder
    QTest::addColumn<QString>("failWith");   // the import's answer
    QTest::addColumn<bool>("expectCall");

    QTest::newRow("no variable") << QString() << false << QString() << false;
    QTest::newRow("older file") << "old/" << true << QString() << true;
    QTest::newRow("folder without separator") << "old" << true << QString() << true;
    QTest::newRow("folder without the file") << "old/" << false << QString() << false;
    QTest::newRow("same folder as the data") << "." << false << QString() << false;
    QTest::newRow("import fails") << "old/" << true << "Import broke: disk full" << true;
}

void tst_DBCheck::importFromOlderInstallation()
{
    QFETCH(QString, folder);
    QFETCH(bool, sourcePresent);
    QFETCH(QString, failWith);
    QFETCH(bool, expectCall);

    const QString strOldFolder = m_pHome->FilePath(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(strOldFolder));
    if (sourcePresent)
        DatabaseFiles::MakeFromTemplate(strOldFolder + "/CorvaneDevice");
    if (folder == QLatin1String("."))
        qputenv("NOLVEK_IMPORT_FROM", m_pHome->Path().toUtf8());
    else if (!folder.isEmpty())
        qputenv("NOLVEK_IMPORT_FROM", m_pHome->FilePath(folder).toUtf8());

    CRecordingCheck check;
    check.m_strFailWith = failWith;
    QString strError;
    QCOMPARE(check.Run(strError), failWith.isEmpty());
    QCOMPARE(strError, failWith);
    QCOMPARE(check.m_vecCalls.size(), size_t(expectCall ? 1 : 0));
    if (expectCall)
    {
        QCOMPARE(QString::fromStdString(check.m_vecCalls[0].first), strOldFolder + "/CorvaneDevice");
        QCOMPARE(QString::fromStdString(check.m_vecCalls[0].second), DbPath());
        QVERIFY(check.m_bTargetReady);
    }
    // The new file stays even when the import failed: the next start checks it as present.
    QVERIFY(QFileInfo::exists(DbPath()));
    const size_t iCalls = check.m_vecCalls.size();
    check.m_strFailWith.clear();
    QVERIFY(check.Run(strError));
    QCOMPARE(check.m_vecCalls.size(), iCalls);
}

void tst_DBCheck::operationStatus_data()
{
    QTest::addColumn<int>("outcome"); // 1 success, 0 failure, -1 throws
    QTest::addColumn<int>("status");
    QTest::newRow("success") << 1 << 0;
    QTest::newRow("failure") << 0 << 1;
    QTest::newRow("throws") << -1 << 1;
}

void tst_DBCheck::operationStatus()
{
    QFETCH(int, outcome);
    QFETCH(int, status);
    auto pCheck = std::make_unique<CFixedCheck>(outcome);
    CBaseDBCheckImpl* pRaw = pCheck.get();
    CDBCheckOperation operation(std::move(pCheck));
    QCOMPARE(operation.Exec(), status);
    QCOMPARE(operation.Impl(), pRaw);

    CDBCheckOperation empty(nullptr);
    QCOMPARE(empty.Exec(), 1);
}

QTEST_GUILESS_MAIN(tst_DBCheck)
#include "tst_dbcheck.moc"

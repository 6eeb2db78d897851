// The database check: a missing file made from its template (and filled from an older
// installation when the host names one) out of sight and linked into place, a present file
// accepted (read only, written only to repair) or refused with its reason, the credential key file
// judged beside it, and the check operation's status.

#include "DatabaseFiles.h"

#include <UiDataController/BaseDBCheckImpl.h>
#include <UiDataController/DBCheckImplHelper.h>
#include <UiDataController/DBCheckOperation.h>
#include <UiDataController/DBTemplate.h>

#include <TestHome.h>

#include <QDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace UiDataController;

namespace
{

// Stands for another process that makes the database file in the instant before the check puts
// its new file in place: armed with a path, the next rename or link onto that path first writes
// g_raceContent there.
std::string g_strRacePath;
std::string g_raceContent;

void RaceAt(const char* szTarget)
{
    if (g_strRacePath.empty() || g_strRacePath != szTarget)
        return;
    g_strRacePath.clear();
    const int iFd = ::open(szTarget, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (iFd >= 0)
    {
        const ssize_t iWritten = ::write(iFd, g_raceContent.data(), g_raceContent.size());
        (void)iWritten;
        ::close(iFd);
    }
}

} // namespace

// The placing calls, seen from the test's executable first (Qt's file rename ends in renameat2).
extern "C" int link(const char* szFrom, const char* szTo) noexcept
{
    RaceAt(szTo);
    using Link = int (*)(const char*, const char*);
    static const Link s_pReal = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    return s_pReal(szFrom, szTo);
}

extern "C" int renameat2(int iFromDir, const char* szFrom, int iToDir, const char* szTo,
                         unsigned int iFlags) noexcept
{
    RaceAt(szTo);
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename s_pReal = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    return s_pReal(iFromDir, szFrom, iToDir, szTo, iFlags);
}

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
        // The new file must already be complete when the import runs, and not yet in place.
        m_bTargetReady = DatabaseFiles::Dump(QString::fromStdString(strTargetPath), "SystemMode").size() == 1;
        m_bPlacedBeforeImport = QFileInfo::exists(m_strFinalPath);
        if (!m_strFailWith.isEmpty())
            strErrorMsg = m_strFailWith;
        return m_strFailWith.isEmpty();
    }

    std::vector<std::pair<std::string, std::string>> m_vecCalls;
    bool m_bTargetReady = false;
    bool m_bPlacedBeforeImport = false;
    QString m_strFinalPath;
    QString m_strFailWith;
};

const char kCredentialRow[] =
    "INSERT INTO CorvaneDevice (ID, Name, LoginMode, LoginAddress, LoginPort, UserName, "
    "UserPwd, LoginServerID, SN) VALUES (1, 'Hall', 0, 'P-1', 0, 'AQIDBA==', '', '', '')";

// Corrupts the data of a real file, leaving its header and schema (page 1) intact: the pages of
// the Zone table's rows are overwritten with bytes that no page type starts with.
bool DamageDataPages(const QString& strPath)
{
    std::vector<std::string> vecRows;
    for (int i = 0; i < 400; ++i)
        vecRows.push_back("INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (" + std::to_string(i + 1) +
                          ", 1, 'zone with a name long enough to fill pages " + std::to_string(i) + "', 1)");
    DatabaseFiles::Run(strPath, vecRows);

    int iPageSize = 0;
    int iRootPage = 0;
    int iPageCount = 0;
    {
        Sqlite3DO::CSQLite3Conn conn;
        conn.Open(strPath.toStdString(), false, "");
        Sqlite3DO::CSQLite3Recordset rs;
        conn.Execute("PRAGMA page_size", rs);
        iPageSize = rs.GetInt(0);
        conn.Execute("PRAGMA page_count", rs);
        iPageCount = rs.GetInt(0);
        conn.Execute("SELECT rootpage FROM sqlite_master WHERE name = 'Zone'", rs);
        iRootPage = rs.GetInt(0);
    }
    if (iPageSize <= 0 || iRootPage < 2 || iPageCount <= iRootPage)
        return false;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The root page of the table (an interior page by now) and the page after it.
    for (int iPage : {iRootPage, iRootPage + 1})
    {
        if (!file.seek(qint64(iPage - 1) * iPageSize) ||
            file.write(QByteArray(iPageSize, '\x6b')) != iPageSize)
            return false;
    }
    return true;
}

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
    void damagedFileRefused();
    void checkReadsBesideAnOpenReader();
    void missingPartsAdded_data();
    void missingPartsAdded();
    void keyFileJudged_data();
    void keyFileJudged();
    void newFileNeverReplacesAnother();
    void importFromOlderInstallation_data();
    void importFromOlderInstallation();
    void operationStatus_data();
    void operationStatus();

private:
    QString DbPath() const { return m_pHome->FilePath(QString::fromStdString(kDBName)); }
    // The folder's entries besides the given ones: the leftovers of creation would show up here.
    QStringList Leftovers(const QStringList& lstExpected) const
    {
        QStringList lstEntries =
            QDir(m_pHome->Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& strName : lstExpected)
            lstEntries.removeAll(strName);
        return lstEntries;
    }

    std::unique_ptr<CTestHome> m_pHome;
};

void tst_DBCheck::init()
{
    qunsetenv("NOLVEK_IMPORT_FROM");
    qunsetenv("NOLVEK_KEY_FILE");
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
    QCOMPARE(pTemplate->vecTables.size(), size_t(11));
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
    QCOMPARE(lstKeys, QStringList({"AlarmOutput.ID", "CorvaneDevice.ID", "DeviceEvent.ID",
                                   "DeviceEventNumber.DeviceID", "DeviceEventTriggerCamera.DeviceEventID",
                                   "DeviceGuard.DeviceID", "SubSystem.ID", "Zone.ID", "ZoneEvent.ID",
                                   "ZoneEventTriggerCamera.ZoneEventID"}));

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
                                  "UPDATE SystemMode SET Mode = 3"});
    const QByteArray content = DatabaseFiles::Content(DbPath());
    const ino_t inode = DatabaseFiles::Inode(DbPath());

    CRecordingCheck check;
    QString strError;
    QVERIFY2(check.Run(strError), qPrintable(strError));
    QVERIFY(check.m_vecCalls.empty());
    // Nothing to repair: not a byte written, and no file made beside it.
    QCOMPARE(DatabaseFiles::Inode(DbPath()), inode);
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
    QCOMPARE(Leftovers({"CorvaneDevice"}), QStringList());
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
    // A table that may be missing from an older file must still be right when it is there.
    QTest::newRow("later table with other columns")
        << "template" << QByteArray() << "DeviceEventNumber"
        << "CREATE TABLE DeviceEventNumber (DeviceID INTEGER PRIMARY KEY, EventNumber INTEGER)"
        << "table DeviceEventNumber has the columns (DeviceID, EventNumber) instead of "
           "(DeviceID, LoginAddress, EventNumber)";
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

void tst_DBCheck::damagedFileRefused()
{
    DatabaseFiles::MakeFromTemplate(DbPath());
    QVERIFY(DamageDataPages(DbPath()));
    const QByteArray content = DatabaseFiles::Content(DbPath());
    // Header and schema still read: the damage is below them.
    QCOMPARE(DatabaseFiles::Dump(DbPath(), "SystemMode"), QStringList{"0"});

    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError));
    QVERIFY2(strError.contains(QLatin1String("is damaged")), qPrintable(strError));
    QVERIFY2(strError.contains(DbPath()), qPrintable(strError));
    QVERIFY(!strError.contains(QLatin1Char('\n')));
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
}

void tst_DBCheck::checkReadsBesideAnOpenReader()
{
    // Another process in the middle of a read: a start that took the write lock to its end would
    // wait for it and fail with "database is locked".
    DatabaseFiles::MakeFromTemplate(DbPath());
    const QByteArray content = DatabaseFiles::Content(DbPath());
    Sqlite3DO::CSQLite3Conn reader;
    reader.Open(DbPath().toStdString(), false, "");
    reader.Execute("BEGIN DEFERRED");
    Sqlite3DO::CSQLite3Recordset rs;
    reader.Execute("SELECT count(*) FROM CorvaneDevice", rs);

    CRecordingCheck check;
    QString strError;
    QVERIFY2(check.Run(strError), qPrintable(strError));
    reader.Execute("COMMIT");
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
}

void tst_DBCheck::missingPartsAdded_data()
{
    QTest::addColumn<bool>("indexes");
    QTest::addColumn<bool>("seedRow");
    QTest::addColumn<bool>("eventNumbers"); // the table that joined the template later
    QTest::newRow("file from before the indexes") << false << true << true;
    QTest::newRow("settings row lost") << true << false << true;
    QTest::newRow("both") << false << false << true;
    QTest::newRow("file from before the event numbers") << true << true << false;
    QTest::newRow("all three") << false << false << false;
}

void tst_DBCheck::missingPartsAdded()
{
    QFETCH(bool, indexes);
    QFETCH(bool, seedRow);
    QFETCH(bool, eventNumbers);
    std::map<std::string, std::string> mapReplaced;
    if (!eventNumbers)
        mapReplaced["DeviceEventNumber"] = "";
    DatabaseFiles::Run(DbPath(), DatabaseFiles::TemplateSql(mapReplaced, indexes, seedRow));
    DatabaseFiles::Run(DbPath(), {"INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (1, 1, 'Hall', 2)",
                                  "INSERT INTO DeviceGuard (DeviceID, AutoGuard) VALUES (1, 1)"});

    CRecordingCheck check;
    QString strError;
    QVERIFY2(check.Run(strError), qPrintable(strError));

    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(DbPath().toStdString(), false, "");
    Sqlite3DO::CSQLite3Recordset rs;
    conn.Execute("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", rs);
    QCOMPARE(rs.GetInt(0), 5);
    QCOMPARE(DatabaseFiles::Dump(DbPath(), "SystemMode"), QStringList{"0"});
    QCOMPARE(DatabaseFiles::Dump(DbPath(), "Zone"), QStringList{"1|1|'Hall'|2"});
    QCOMPARE(DatabaseFiles::Dump(DbPath(), "DeviceGuard"), QStringList{"1|1"});
    // The later table as a new file has it, keyed by panel, and usable.
    conn.Execute("SELECT group_concat(name || ' ' || type || ' ' || pk, ', ') FROM "
                 "(SELECT * FROM pragma_table_info('DeviceEventNumber') ORDER BY cid)",
                 rs);
    QCOMPARE(rs.GetString(0), std::string("DeviceID INTEGER 1, LoginAddress TEXT 0, EventNumber INTEGER 0"));
    DatabaseFiles::Run(DbPath(), {"INSERT INTO DeviceEventNumber VALUES (1, 'P-1', 7)"});

    // Repaired once: the next check writes nothing.
    const QByteArray content = DatabaseFiles::Content(DbPath());
    QVERIFY2(check.Run(strError), qPrintable(strError));
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
}

void tst_DBCheck::keyFileJudged_data()
{
    // The key file: "none", "key" (32 bytes), "short" (16 bytes), "directory"; its mode; whether
    // the database (present, or made now when "fileExists" is false) holds a credential.
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected"); // empty: accepted

    const QString strRestore = QStringLiteral("is missing, but the database file '%1' holds credentials "
                                              "encrypted with it: restore that key file");
    QTest::newRow("key lost under credentials") << true << true << "none" << 0 << strRestore;
    QTest::newRow("no key, no credentials yet") << true << false << "none" << 0 << QString();
    QTest::newRow("no key, new file") << false << false << "none" << 0 << QString();
    QTest::newRow("private key under credentials") << true << true << "key" << 0600 << QString();
    QTest::newRow("key of the wrong size")
        << true << true << "short" << 0600 << "holds 16 bytes instead of the 32";
    QTest::newRow("key of the wrong size, no credentials")
        << true << false << "short" << 0600 << "holds 16 bytes";
    QTest::newRow("key of the wrong size, new file") << false << false << "short" << 0600 << "holds 16 bytes";
    QTest::newRow("key is a directory") << true << true << "directory" << 0700 << "is not a regular file";
    QTest::newRow("key readable by all")
        << true << true << "key" << 0644 << "(mode 0644); make it private with: chmod 600";
    QTest::newRow("key open to all") << true << false << "key" << 0666
                                     << "(mode 0666); make it private with: chmod 600";
    QTest::newRow("key open to all, new file") << false << false << "key" << 0666 << "(mode 0666)";
}

void tst_DBCheck::keyFileJudged()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, credentials);
    QFETCH(QString, key);
    QFETCH(int, mode);
    QFETCH(QString, expected);

    const QString strKeyFile = m_pHome->FilePath(QStringLiteral("credential.key"));
    if (key == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(strKeyFile));
    else if (key != QLatin1String("none"))
    {
        QFile file(strKeyFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(key == QLatin1String("key") ? 32 : 16, 'k'));
    }
    if (key != QLatin1String("none"))
        QCOMPARE(::chmod(QFile::encodeName(strKeyFile).constData(), mode_t(mode)), 0);
    if (fileExists)
    {
        DatabaseFiles::MakeFromTemplate(DbPath(), {}, false); // with a repair due, to see it is not made
        if (credentials)
            DatabaseFiles::Run(DbPath(), {kCredentialRow});
    }
    const QByteArray content = DatabaseFiles::Content(DbPath());

    CRecordingCheck check;
    QString strError;
    QCOMPARE(check.Run(strError), expected.isEmpty());
    if (expected.isEmpty())
    {
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        return;
    }
    QVERIFY2(strError.startsWith("The credential key file '" + strKeyFile + "' "), qPrintable(strError));
    QVERIFY2(strError.contains(expected.arg(DbPath())), qPrintable(strError));
    QVERIFY(!strError.contains(QLatin1Char('\n')));
    // Refused before anything is written: restoring the key restores everything; no file made.
    QCOMPARE(DatabaseFiles::Content(DbPath()), content);
    QCOMPARE(QFileInfo::exists(DbPath()), fileExists);
    if (key == QLatin1String("none"))
    {
        QVERIFY(!QFileInfo::exists(strKeyFile));
        QFile file(strKeyFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(32, 'k'));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY2(check.Run(strError), qPrintable(strError));
    }
    ::chmod(QFile::encodeName(strKeyFile).constData(), 0700);
}

void tst_DBCheck::newFileNeverReplacesAnother()
{
    // Another process makes the file between the check's look and its placing: its file stays as
    // it made it (and is then judged like any present file).
    g_raceContent = "another process's file, not to be touched";
    g_strRacePath = DbPath().toStdString();

    CRecordingCheck check;
    QString strError;
    QVERIFY(!check.Run(strError));
    QVERIFY(g_strRacePath.empty()); // the race happened
    QCOMPARE(DatabaseFiles::Content(DbPath()), QByteArray::fromStdString(g_raceContent));
    QVERIFY2(strError.contains(QLatin1String("is not an SQLite database")), qPrintable(strError));
    QCOMPARE(Leftovers({"CorvaneDevice"}), QStringList());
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
    check.m_strFinalPath = DbPath();
    QString strError;
    QCOMPARE(check.Run(strError), failWith.isEmpty());
    QCOMPARE(strError, failWith);
    QCOMPARE(check.m_vecCalls.size(), size_t(expectCall ? 1 : 0));
    if (expectCall)
    {
        QCOMPARE(QString::fromStdString(check.m_vecCalls[0].first), strOldFolder + "/CorvaneDevice");
        // Into the complete new file, under its own name, before it is in place.
        const QFileInfo target(QString::fromStdString(check.m_vecCalls[0].second));
        QCOMPARE(target.fileName(), QStringLiteral("CorvaneDevice"));
        QVERIFY(target.absoluteFilePath() != DbPath());
        QVERIFY(target.absoluteFilePath().startsWith(m_pHome->Path()));
        QVERIFY(check.m_bTargetReady);
        QVERIFY(!check.m_bPlacedBeforeImport);
    }
    // A failed import leaves no file (nor anything beside it), so the next start imports again.
    QCOMPARE(QFileInfo::exists(DbPath()), failWith.isEmpty());
    QCOMPARE(Leftovers({"CorvaneDevice", "old"}), QStringList());
    const size_t iCalls = check.m_vecCalls.size();
    check.m_strFailWith.clear();
    QVERIFY(check.Run(strError));
    QCOMPARE(check.m_vecCalls.size(), iCalls + (failWith.isEmpty() ? 0 : 1));
    QVERIFY(QFileInfo::exists(DbPath()));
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

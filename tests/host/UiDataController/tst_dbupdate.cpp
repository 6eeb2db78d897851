// Taking over an older installation's data: CDBUpdate copies rows between database files, and
// ImportSingleDB2x imports into the current database of the data folder.

#include "DatabaseFiles.h"

#include <Base/Encrypt.h>
#include <UiDataController/DBImportImplHelper.h>
#include <UiDataController/DBUpdate.h>

#include <TestHome.h>

#include <QDir>
#include <QtTest>

using namespace UiDataController;

namespace
{

// Overrides nothing, so a test that goes through it runs the helper's real import. The caller
// names only the source; the target is the file called strDBName in the data folder, which for the
// default name is TargetPath().
class CImporter : public CDBImportImplHelper
{
public:
    bool Run(QString& strErrorMsg, const QString& strSourcePath,
             const std::string& strDBName = "CorvaneDevice")
    {
        return ImportSingleDB2x(strErrorMsg, strSourcePath, strDBName);
    }
};

// The tables DumpAll() reads, and so the reach of the before-and-after comparisons: a template
// table left out here could lose or gain rows without a test noticing.
const std::vector<std::string> kTables = {"CorvaneDevice",
                                          "Zone",
                                          "SubSystem",
                                          "AlarmOutput",
                                          "SystemMode",
                                          "DeviceEvent",
                                          "DeviceEventTriggerCamera",
                                          "ZoneEvent",
                                          "ZoneEventTriggerCamera",
                                          "DeviceGuard",
                                          "DeviceEventNumber"};

// A credential as the older installation stored it, under its own key file.
std::string Sealed(const std::string& strPlain, const QString& strKeyFile)
{
    std::string strEncoded;
    // The encoding also makes strKeyFile when it does not exist yet: nothing else here creates the
    // older key, yet later tests rename or remove it. A failure becomes a marker text instead of
    // an error, and shows up when the credentials are compared.
    return Base::Encrypt::Base64AndAESEncode(strEncoded, strPlain, strKeyFile.toStdString()) ? strEncoded
                                                                                             : "<failed>";
}

// The three credentials of every panel row of strPath, decoded with the current key.
QStringList Credentials(const QString& strPath)
{
    QStringList lstRows;
    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(strPath.toStdString(), false, "");
    Sqlite3DO::CSQLite3Recordset rs;
    // The fixed order lets callers compare the whole list, and the loop below relies on the three
    // credentials being columns 1 to 3.
    conn.Execute("SELECT ID, UserName, UserPwd, LoginServerID FROM CorvaneDevice ORDER BY ID", rs);
    for (; !rs.IsEOF(); rs.Next())
    {
        QStringList lstValues{QString::number(rs.GetInt(0))};
        for (int i = 1; i <= 3; ++i)
        {
            std::string strPlain;
            const std::string strStored = rs.GetString(i);
            // The empty value is tested before decoding, so a credential that was not set ("-")
            // stays distinct from one the current key cannot open. Panel 4 of FillSource(), which
            // has no password, reads "4|u4|-|a4" after a good import.
            lstValues << (strStored.empty() ? QStringLiteral("-")
                          : Base::Encrypt::AESBase64Decode(strPlain, strStored)
                              ? QString::fromStdString(strPlain)
                              : QStringLiteral("<undecodable>"));
        }
        lstRows << lstValues.join(QLatin1Char('|'));
    }
    return lstRows;
}

} // namespace

// Each test plays the same scene in a test home of its own: the older installation lives in the
// subfolder old, the current one in the home itself. A test fills the source, prepares the target,
// runs CDBUpdate directly or through CImporter, and then compares table dumps, decoded credentials
// or the error text.
class tst_DBUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsReplaceTargetRows();
    void olderLayoutCopiedByName();
    void failureLeavesTargetUnchanged();
    void sourceRefused_data();
    void sourceRefused();
    void credentialsMoveToTheCurrentKey();
    void credentialsRefused_data();
    void credentialsRefused();
    void targetFileNeverReplaced();
    void importCreatesMissingCurrentFile();
    void importOfUnknownDatabaseRefused();

private:
    QString SourcePath() const { return m_pHome->FilePath("old/CorvaneDevice"); }
    QString TargetPath() const { return m_pHome->FilePath("CorvaneDevice"); }
    // The import finds this key without being told, because it lies beside the source database;
    // only a key kept elsewhere has to be passed to ImportData().
    QString OlderKey() const { return m_pHome->FilePath("old/credential.key"); }
    std::map<std::string, QStringList> DumpAll(const QString& strPath) const;
    void FillSource();

    std::unique_ptr<CTestHome> m_pHome;
};

void tst_DBUpdate::init()
{
    // The tests count on the default places of both keys, so a setting from the shell that starts
    // them must not carry over.
    qunsetenv("NOLVEK_KEY_FILE");
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
    // Neither SQLite nor QFile creates missing folders, so the source files and the older key
    // could not be written without this.
    QVERIFY(QDir().mkpath(m_pHome->FilePath("old")));
}

void tst_DBUpdate::cleanup()
{
    m_pHome.reset();
}

// Dumps every table of kTables, keyed by name, so that a single comparison of two maps covers the
// content of a whole database.
std::map<std::string, QStringList> tst_DBUpdate::DumpAll(const QString& strPath) const
{
    std::map<std::string, QStringList> mapTables;
    for (const std::string& strTable : kTables)
        mapTables[strTable] = DatabaseFiles::Dump(strPath, strTable);
    return mapTables;
}

void tst_DBUpdate::FillSource()
{
    DatabaseFiles::MakeFromTemplate(SourcePath());
    // Credentials under the older installation's own key, beside its database file.
    const auto sealed = [this](const char* szPlain) { return "'" + Sealed(szPlain, OlderKey()) + "'"; };
    // The names carry quotes and a piece of SQL, which would break a copy that pasted values into
    // its statements; the doubled quotes are SQL escapes, so the first name is stored as Shop's
    // back door. An empty password and a NULL serial number check that both survive as they are.
    // The UPDATE must come before the stray SystemMode row: having no WHERE, it would otherwise
    // set both rows to 2, and a test could not tell which one was taken.
    DatabaseFiles::Run(SourcePath(),
                       {"INSERT INTO CorvaneDevice VALUES (1, 'Shop''s back door', 0, 'P-100', 0, " +
                            sealed("u1") + ", " + sealed("c1") + ", " + sealed("a1") + ", NULL)",
                        "INSERT INTO CorvaneDevice VALUES (4, 'x''); DROP TABLE Zone; --', 1, 'P-104', 80, " +
                            sealed("u4") + ", '', " + sealed("a4") + ", 'SN4')",
                        "INSERT INTO Zone VALUES (1, 1, 'Hall', 1), (2, 4, 'Door', 3)",
                        "INSERT INTO SubSystem VALUES (1, 1, 'Area 1', 1, 0)",
                        "INSERT INTO AlarmOutput VALUES (1, 4, 'Siren', 1)", "UPDATE SystemMode SET Mode = 2",
                        "INSERT INTO SystemMode VALUES (5)", // an older file with a second, stray row
                        "INSERT INTO DeviceEvent VALUES (1, 1, 3, 1, 0, 7, 0, 1, 0)",
                        "INSERT INTO DeviceEventTriggerCamera VALUES (1, 42)",
                        "INSERT INTO ZoneEvent VALUES (1, 2, 0, 1, 1, 0, 0, 0, 9)",
                        "INSERT INTO ZoneEventTriggerCamera VALUES (1, '12,5,40')",
                        "INSERT INTO DeviceGuard VALUES (1, 1), (4, 0)",
                        "INSERT INTO DeviceEventNumber VALUES (1, 'P-100', 1042), (4, 'P-104', 7)"});
}

void tst_DBUpdate::rowsReplaceTargetRows()
{
    FillSource();
    DatabaseFiles::MakeFromTemplate(TargetPath());
    // Row 9 exists in neither source table, so it must be gone afterwards: the import replaces the
    // rows of a table and does not merge them.
    DatabaseFiles::Run(TargetPath(), {"INSERT INTO CorvaneDevice (ID, Name) VALUES (9, 'current')",
                                      "INSERT INTO Zone VALUES (9, 9, 'current zone', 1)"});
    const std::map<std::string, QStringList> mapSource = DumpAll(SourcePath());
    const QByteArray sourceContent = DatabaseFiles::Content(SourcePath());

    DatabaseUpdate::CDBUpdate update;
    QVERIFY2(update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()),
             qPrintable(update.GetLastErrorMsg()));
    QVERIFY(update.GetLastErrorMsg().isEmpty());

    const std::map<std::string, QStringList> mapTarget = DumpAll(TargetPath());
    for (const std::string& strTable : kTables)
    {
        // These two tables differ from the source by design: the credentials are encrypted anew
        // under the current key, and SystemMode is cut down to one row. Both are checked
        // separately below.
        if (strTable != "SystemMode" && strTable != "CorvaneDevice")
            QCOMPARE(mapTarget.at(strTable), mapSource.at(strTable));
    }
    // The encrypted text cannot be predicted here, so only the plain columns in front of it are
    // compared, up to the quote that opens the user name.
    QVERIFY(mapTarget.at("CorvaneDevice")
                .value(0)
                .startsWith(QStringLiteral("1|'Shop's back door'|0|'P-100'|0|'")));
    // The missing serial number arrives as NULL, not as an empty string.
    QVERIFY(mapTarget.at("CorvaneDevice").value(0).endsWith(QStringLiteral("'|NULL")));
    QCOMPARE(Credentials(TargetPath()), QStringList({"1|u1|c1|a1", "4|u4|-|a4"}));
    // Of the source's rows 2 and 5 only the first is taken over.
    QCOMPARE(mapTarget.at("SystemMode"), QStringList{"2"});
    // The older file is only read.
    QCOMPARE(DatabaseFiles::Content(SourcePath()), sourceContent);
}

void tst_DBUpdate::olderLayoutCopiedByName()
{
    // An older layout: other column order in Zone, no Visible column yet, no DeviceGuard and no
    // DeviceEventNumber table, and an empty settings table.
    DatabaseFiles::MakeFromTemplate(
        SourcePath(),
        {{"Zone", "CREATE TABLE Zone (Name TEXT, No INTEGER, ID INTEGER PRIMARY KEY, DeviceID INTEGER)"},
         {"SubSystem", "CREATE TABLE SubSystem (ID INTEGER PRIMARY KEY, DeviceID, Name, No)"},
         {"DeviceGuard", ""},
         {"DeviceEventNumber", ""}});
    // In this layout the Zone values mean Name 'Hall', No 4, ID 7 and DeviceID 3. A copy by
    // position would put 'Hall' into the ID column.
    DatabaseFiles::Run(SourcePath(),
                       {"INSERT INTO Zone VALUES ('Hall', 4, 7, 3)",
                        "INSERT INTO SubSystem VALUES (2, 3, 'Area', 1)", "DELETE FROM SystemMode"});
    DatabaseFiles::MakeFromTemplate(TargetPath());
    // Marks the target's own rows in the tables the source lacks or holds empty, so that the
    // checks below can see whether they survive.
    DatabaseFiles::Run(TargetPath(), {"INSERT INTO DeviceGuard VALUES (3, 1)",
                                      "INSERT INTO DeviceEventNumber VALUES (3, 'P-3', 9)",
                                      "UPDATE SystemMode SET Mode = 1"});

    DatabaseUpdate::CDBUpdate update;
    QVERIFY2(update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()),
             qPrintable(update.GetLastErrorMsg()));
    // The same row in the template's column order: ID 7, DeviceID 3, Name 'Hall', No 4.
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "Zone"), QStringList{"7|3|'Hall'|4"});
    // The target column that the source does not have is left NULL, and the import still succeeds.
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "SubSystem"), QStringList{"2|3|'Area'|1|NULL"});
    // A table missing from the source leaves the target's rows alone, unlike a table that is
    // present, whose rows replace them.
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "DeviceGuard"), QStringList{"3|1"});
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "DeviceEventNumber"), QStringList{"3|'P-3'|9"});
    // An empty settings table does not clear the target's row either: mode 1 stays, so the current
    // database keeps a setting.
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "SystemMode"), QStringList{"1"});
}

void tst_DBUpdate::failureLeavesTargetUnchanged()
{
    // Keyless Zone rows with a repeated ID cannot go into the keyed table: the copy fails after
    // CorvaneDevice was already replaced inside the transaction.
    DatabaseFiles::MakeFromTemplate(SourcePath(), {{"Zone", "CREATE TABLE Zone (ID, DeviceID, Name, No)"}});
    // Both Zone rows have ID 1. The source accepts them because its table has no key; the target's
    // primary key rejects the second one.
    DatabaseFiles::Run(SourcePath(), {"INSERT INTO CorvaneDevice (ID, Name) VALUES (1, 'old')",
                                      "INSERT INTO Zone VALUES (1, 1, 'a', 1), (1, 1, 'b', 2)"});
    DatabaseFiles::MakeFromTemplate(TargetPath());
    // One row in a table that was already replaced when the copy fails, and one in the table that
    // fails: the comparison with mapBefore holds only if both come back.
    DatabaseFiles::Run(TargetPath(), {"INSERT INTO CorvaneDevice (ID, Name) VALUES (9, 'current')",
                                      "INSERT INTO Zone VALUES (9, 9, 'current zone', 1)"});
    const std::map<std::string, QStringList> mapBefore = DumpAll(TargetPath());

    DatabaseUpdate::CDBUpdate update;
    QVERIFY(!update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()));
    const QString strError = update.GetLastErrorMsg();
    QVERIFY2(strError.contains(QLatin1String("at table Zone")), qPrintable(strError));
    QVERIFY2(strError.contains(SourcePath()), qPrintable(strError));
    QCOMPARE(DumpAll(TargetPath()), mapBefore);

    // A later good import on the same object clears the message.
    DatabaseFiles::Run(SourcePath(), {"DELETE FROM Zone WHERE Name = 'b'"});
    // With row 'b' deleted, each ID is left once and the same source goes through.
    QVERIFY(update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()));
    QVERIFY(update.GetLastErrorMsg().isEmpty());
}

void tst_DBUpdate::sourceRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "missing"
                             << "does not exist";
    QTest::newRow("not a database") << "text"
                                    << "is not an SQLite database";
    QTest::newRow("unrelated database") << "unrelated"
                                        << "holds none of the tables of CorvaneDevice";
    QTest::newRow("the target itself") << "same"
                                       << "both are the same file";
}

// Each kind sets up another unusable source, and the target must come out unchanged. "missing"
// needs no branch, since init() makes only the folder. "same" reaches the target by a detour
// through old/.., so comparing the two paths as text would not be enough to notice it.
void tst_DBUpdate::sourceRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    DatabaseFiles::MakeFromTemplate(TargetPath());
    DatabaseFiles::Run(TargetPath(), {"INSERT INTO CorvaneDevice (ID, Name) VALUES (9, 'current')"});
    QString strSource = SourcePath();
    if (kind == QLatin1String("text"))
    {
        // The file object ends with this branch, which flushes and closes the file before the
        // import opens it.
        QFile file(strSource);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300, 'z'));
    }
    else if (kind == QLatin1String("unrelated"))
        DatabaseFiles::Run(strSource, {"CREATE TABLE Cameras (ID INTEGER PRIMARY KEY)"});
    else if (kind == QLatin1String("same"))
        strSource = m_pHome->Path() + QStringLiteral("old/../CorvaneDevice");
    const std::map<std::string, QStringList> mapBefore = DumpAll(TargetPath());

    DatabaseUpdate::CDBUpdate update;
    QVERIFY(!update.ImportData(strSource.toStdString(), TargetPath().toStdString()));
    QVERIFY2(update.GetLastErrorMsg().contains(expected), qPrintable(update.GetLastErrorMsg()));
    // For the "same" case this also shows that the rows were not deleted before the source was
    // recognised as the target.
    QCOMPARE(DumpAll(TargetPath()), mapBefore);
}

void tst_DBUpdate::credentialsMoveToTheCurrentKey()
{
    // Each installation has its own default key: the older one's beside its file, the current
    // one's in the data folder. Imported credentials read under the current key.
    FillSource();
    DatabaseFiles::MakeFromTemplate(TargetPath());
    // Shows first that the two keys really differ. If the current key could read the source,
    // copying the stored values unchanged would pass the check after the import too.
    QCOMPARE(Credentials(SourcePath()),
             QStringList({"1|<undecodable>|<undecodable>|<undecodable>", "4|<undecodable>|-|<undecodable>"}));

    DatabaseUpdate::CDBUpdate update;
    QVERIFY2(update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()),
             qPrintable(update.GetLastErrorMsg()));
    QCOMPARE(Credentials(TargetPath()), QStringList({"1|u1|c1|a1", "4|u4|-|a4"}));
    QVERIFY(QFileInfo::exists(m_pHome->FilePath("credential.key")));

    // A key kept elsewhere is named by the caller.
    const QString strMoved = m_pHome->FilePath("moved.key");
    // With the key no longer beside the source, the call with two paths has to fail, and only the
    // one that names the moved key can succeed.
    QVERIFY(QFile::rename(OlderKey(), strMoved));
    // Empties the table so that the last comparison can be met only by newly imported rows, not by
    // those of the first import.
    DatabaseFiles::Run(TargetPath(), {"DELETE FROM CorvaneDevice"});
    QVERIFY(!update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()));
    QVERIFY2(
        update.ImportData(SourcePath().toStdString(), TargetPath().toStdString(), strMoved.toStdString()),
        qPrintable(update.GetLastErrorMsg()));
    QCOMPARE(Credentials(TargetPath()), QStringList({"1|u1|c1|a1", "4|u4|-|a4"}));
}

void tst_DBUpdate::credentialsRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("older key missing") << "missing"
                                       << "credential.key' is missing";
    QTest::newRow("older key of the wrong size") << "short"
                                                 << "holds 16 bytes";
    // The message counts rows by position, not by ID: the value is planted in the panel with ID 4,
    // which is the second row.
    QTest::newRow("a value under another key") << "other"
                                               << "column UserPwd of row 2 of table CorvaneDevice";
}

void tst_DBUpdate::credentialsRefused()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    // Must come first: sealing its credentials creates the older key that the branches below
    // remove or shorten.
    FillSource();
    if (fault == QLatin1String("missing"))
        QVERIFY(QFile::remove(OlderKey()));
    else if (fault == QLatin1String("short"))
    {
        QFile file(OlderKey());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(16, 'k'));
    }
    else
    {
        // Properly encrypted, but under a third key. The other values of that row still open with
        // the older key, so the import has to check each value and not just the first.
        const std::string strOther = Sealed("c4", m_pHome->FilePath("other.key"));
        DatabaseFiles::Run(SourcePath(),
                           {"UPDATE CorvaneDevice SET UserPwd = '" + strOther + "' WHERE ID = 4"});
    }
    DatabaseFiles::MakeFromTemplate(TargetPath());
    DatabaseFiles::Run(TargetPath(), {"INSERT INTO CorvaneDevice (ID, Name) VALUES (9, 'current')"});
    const std::map<std::string, QStringList> mapBefore = DumpAll(TargetPath());

    DatabaseUpdate::CDBUpdate update;
    QVERIFY(!update.ImportData(SourcePath().toStdString(), TargetPath().toStdString()));
    QVERIFY2(update.GetLastErrorMsg().contains(expected), qPrintable(update.GetLastErrorMsg()));
    QVERIFY2(update.GetLastErrorMsg().contains(SourcePath()), qPrintable(update.GetLastErrorMsg()));
    // Whichever credential fails, no row of the target may have changed, the panels before the
    // faulty one included.
    QCOMPARE(DumpAll(TargetPath()), mapBefore);
}

void tst_DBUpdate::targetFileNeverReplaced()
{
    FillSource();
    DatabaseFiles::MakeFromTemplate(TargetPath());
    // A file renamed or linked over the path would bring another inode, even with the same
    // content, so an equal number proves that the import wrote into the existing file.
    const ino_t inode = DatabaseFiles::Inode(TargetPath());
    // Two results of 0 would also compare equal later and prove nothing.
    QVERIFY(inode != 0);

    // The plug-in's connection stays open through the import and sees the new rows afterwards.
    Sqlite3DO::CSQLite3Conn open;
    // Opened before the import on purpose: had the file been replaced, this connection would stay
    // with the old one and go on counting 0 zones.
    open.Open(TargetPath().toStdString(), false, "");
    Sqlite3DO::CSQLite3Recordset rs;
    open.Execute("SELECT count(*) FROM Zone", rs);
    QCOMPARE(rs.GetInt(0), 0);

    CImporter importer;
    QString strError;
    QVERIFY2(importer.Run(strError, SourcePath()), qPrintable(strError));
    QCOMPARE(DatabaseFiles::Inode(TargetPath()), inode);
    open.Execute("SELECT count(*) FROM Zone", rs);
    QCOMPARE(rs.GetInt(0), 2);
    open.Execute("SELECT Name FROM CorvaneDevice WHERE ID = ?", {int64_t(4)}, rs);
    // The name arrives letter for letter, and the SQL inside it was not run: the Zone table was
    // still there to be counted above.
    QCOMPARE(rs.GetString(0), std::string("x'); DROP TABLE Zone; --"));
}

void tst_DBUpdate::importCreatesMissingCurrentFile()
{
    // Only the source is prepared. The target is deliberately not made, so the importer has to
    // create it before it can copy.
    FillSource();
    CImporter importer;
    QString strError;
    QVERIFY2(importer.Run(strError, SourcePath()), qPrintable(strError));
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "DeviceGuard"),
             DatabaseFiles::Dump(SourcePath(), "DeviceGuard"));
    // A file fresh from the template holds mode 0, so the 2 can come only from the source.
    QCOMPARE(DatabaseFiles::Dump(TargetPath(), "SystemMode"), QStringList{"2"});
}

void tst_DBUpdate::importOfUnknownDatabaseRefused()
{
    FillSource();
    CImporter importer;
    QString strError;
    QVERIFY(!importer.Run(strError, SourcePath(), "Other"));
    QVERIFY2(strError.contains(QLatin1String("Other")), qPrintable(strError));
    // The name is refused before any file is made for it; the source itself is valid, so the name
    // is the only reason to fail.
    QVERIFY(!QFileInfo::exists(m_pHome->FilePath("Other")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_DBUpdate)
#include "tst_dbupdate.moc"

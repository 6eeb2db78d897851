// The plug-in's database check (CDBCheckImpl) and database operation (CAbstractDBOperation) run
// through the host's real database framework.

#include "DatabaseTestHome.h"

#include "AbstractDBOperation.h"
#include "DBCheckImpl.h"
#include "PluginContext.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SystemModeSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <UiDataController/DBCheckOperation.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace CorvaneDevicePlugin;

namespace
{

// Sets an environment variable for the lifetime of the object.
class CEnvironmentOverride
{
public:
    // Keeps the pointer, not a copy of the name, so the name has to outlive the object; the tests
    // pass string literals, which do.
    CEnvironmentOverride(const char* szName, const QString& strValue) : m_szName(szName)
    {
        qputenv(m_szName, strValue.toUtf8());
    }
    // Removes the variable instead of putting back an earlier value, so overrides of one name do
    // not nest.
    ~CEnvironmentOverride() { qunsetenv(m_szName); }

private:
    const char* m_szName;
};

// An older installation's data folder: a database file made by the check, holding one panel and
// two zones. Its credentials are encoded under that installation's own default key,
// "credential.key" in its folder, as every installation makes its own; the current installation's
// key is another.
class COlderInstallation
{
public:
    // Fills the older folder through the ordinary sessions by pointing NOLVEK_HOME at it for the
    // duration of the constructor. The current home has to be set up before this runs, because its
    // value is what gets put back at the end.
    COlderInstallation()
    {
        const QByteArray strCurrentHome = qgetenv("NOLVEK_HOME");
        qputenv("NOLVEK_HOME", Folder().toUtf8());
        // Drops the shared connection, so that Fill() opens the older folder's file and does not
        // write through a connection to the current one.
        CDatabaseConnection::ResetForTest();
        // Fill() is skipped when the temporary folder could not be made; either failure only shows
        // in IsReady(), which each test checks first.
        m_bReady = m_dir.isValid() && Fill();
        // Lets go of the older file before the environment is switched back, so that the next
        // statement opens the current installation's database.
        CDatabaseConnection::ResetForTest();
        qputenv("NOLVEK_HOME", strCurrentHome);
    }
    bool IsReady() const { return m_bReady; }
    // The trailing slash is needed: DatabasePath() appends the file name directly.
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString DatabasePath() const { return Folder() + QStringLiteral("CorvaneDevice"); }

private:
    // Writes to whichever home is in force, so it is only meaningful between the constructor's two
    // resets. Stops at the first step that fails.
    static bool Fill()
    {
        // The check makes the file and its tables, which the inserts below need.
        CDBCheckImpl check;
        if (!check.Check())
            return false;
        CorvaneDeviceInfo panel;
        panel.ID = 3;
        // The apostrophe would end a quoted SQL literal early, so reading the name back whole
        // shows that it was never pasted into a statement unescaped.
        CopyToField(panel.Name, "Shop's back door");
        CopyToField(panel.LoginAddress, "OLD-PANEL");
        CopyToField(panel.UserName, "old-user");
        CopyToField(panel.UserPwd, "1111");
        CopyToField(panel.LoginServerID, "old-app");
        if (!CorvaneDeviceSession::Insert(panel))
            return false;
        for (int iID : {1, 2})
        {
            ZoneInfo zone;
            zone.ID = iID;
            zone.DeviceID = 3;
            CopyToField(zone.Name, "zone " + std::to_string(iID));
            zone.No = iID;
            if (!ZoneSession::Insert(zone))
                return false;
        }
        // A fresh file holds mode 0, so reading 1 after an import proves that the mode was carried
        // over too.
        return SystemModeSession::Update(1);
    }

    // The folder is deleted with this object, so it has to stay alive until the import has
    // finished.
    QTemporaryDir m_dir;
    bool m_bReady = false;
};

// The result of the read is dropped: an empty list stands for no panels as well as for a failed
// read.
std::vector<CorvaneDeviceInfo> Panels()
{
    std::vector<CorvaneDeviceInfo> vecPanels;
    CorvaneDeviceSession::Query(vecPanels);
    return vecPanels;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the import arrived in the current database as the older installation held it.
bool HoldsOlderRows()
{
    const std::vector<CorvaneDeviceInfo> vecPanels = Panels();
    std::vector<ZoneInfo> vecZones;
    ZoneSession::Query(3, vecZones);
    // The size is tested first, so vecPanels[0] is not touched when nothing was imported. The two
    // installations have different keys, so the password reads "1111" only if the import took it
    // from the older key to the current one.
    return vecPanels.size() == 1 && vecPanels[0].ID == 3 &&
           FieldToString(vecPanels[0].Name) == "Shop's back door" &&
           FieldToString(vecPanels[0].UserPwd) == "1111" && vecZones.size() == 2 &&
           SystemModeSession::Query() == 1;
}

} // namespace

class TestDBCheck : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row. No database file exists at this point; a test
    // that needs one runs the check itself.
    void init()
    {
        // A key file named in the environment could take the place of the per-folder keys that the
        // import tests depend on.
        qunsetenv("NOLVEK_KEY_FILE");
        m_pHome = std::make_unique<CDatabaseTestHome>(CDatabaseTestHome::EDatabase::None);
        QVERIFY(m_pHome->IsReady());
    }
    void cleanup()
    {
        // The flag lives in a process-wide object, and a failing QVERIFY leaves a test before its
        // own reset. Left set, it would make the imports of later tests be refused.
        CPluginContext::Instance()->SetPanelsLoaded(false);
        qunsetenv("NOLVEK_IMPORT_FROM");
        m_pHome.reset();
    }

    // A missing file is made from the template: the sessions find their tables and the mode row.
    void checkCreatesFreshFile()
    {
        UiDataController::CDBCheckOperation op(std::make_unique<CDBCheckImpl>());
        // Exec() answers 0 for an accepted database and 1 for a refused one.
        QCOMPARE(op.Exec(), 0);
        QVERIFY(op.Impl()->GetErrorMsg().isEmpty());
        QVERIFY(QFile::exists(m_pHome->DatabasePath()));
        QCOMPARE(SystemModeSession::Query(), 0);
        // Starts at -1, so the 0 expected below must have been written by GetMaxID.
        int iMaxID = -1;
        QVERIFY(CorvaneDeviceSession::GetMaxID(iMaxID));
        QCOMPARE(iMaxID, 0);
        CorvaneDeviceInfo panel;
        panel.ID = 1;
        QVERIFY(CorvaneDeviceSession::Insert(panel));
        // Makes the second check open the file anew instead of going on with the connection that
        // created it.
        CDatabaseConnection::ResetForTest();

        // Run again on the file just made (with a row in it): accepted as it is.
        UiDataController::CDBCheckOperation again(std::make_unique<CDBCheckImpl>());
        QCOMPARE(again.Exec(), 0);
        // The panel is still there, so the second check did not make the file from the template
        // again.
        QCOMPARE(Panels().size(), size_t(1));
    }

    void checkRefusesBrokenFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "not a database";
        QTest::newRow("table missing") << "table missing";
        QTest::newRow("columns in another order") << "columns in another order";
    }
    // Refused with a message naming the file; the file is left exactly as it was.
    void checkRefusesBrokenFile()
    {
        QFETCH(QString, kind);
        const QString strPath = m_pHome->DatabasePath();
        if (kind == QLatin1String("not a database"))
        {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // An SQLite file begins with a fixed header text; a run of 'j' cannot pass for one.
            file.write(QByteArray(2048, 'j'));
        }
        else
        {
            {
                CDBCheckImpl check;
                QVERIFY(check.Check());
            }
            // Both cases start from a valid file and spoil one thing. The new Zone has ordinary
            // column names but puts DeviceID before ID, so comparing names without their order
            // would not notice it.
            const std::string strSql = kind == QLatin1String("table missing")
                                           ? "DROP TABLE DeviceGuard"
                                           : "ALTER TABLE Zone RENAME TO ZoneOld";
            QVERIFY(CDatabaseConnection::ExecuteSql(strSql));
            if (kind != QLatin1String("table missing"))
                QVERIFY(CDatabaseConnection::ExecuteSql(
                    "CREATE TABLE Zone (DeviceID INTEGER, ID INTEGER PRIMARY KEY, Name TEXT, No INTEGER)"));
            // Closes the connection that did the damage, so the bytes read next are the settled
            // state of the file and the check opens it afresh.
            CDatabaseConnection::ResetForTest();
        }
        const QByteArray bytesBefore = FileBytes(strPath);

        UiDataController::CDBCheckOperation op(std::make_unique<CDBCheckImpl>());
        QCOMPARE(op.Exec(), 1);
        const QString strMessage = op.Impl()->GetErrorMsg();
        QVERIFY2(strMessage.contains(QStringLiteral("CorvaneDevice")), qPrintable(strMessage));
        QVERIFY(!strMessage.contains(QLatin1Char('\n')));
        QCOMPARE(FileBytes(strPath), bytesBefore);
    }

    // A new installation takes the older one's rows through the check's import.
    void checkImportsOlderInstallation()
    {
        // Has to be built before the import variable is set, since its own Fill() runs a check
        // too. Being declared first it is also destroyed last, after the variable is gone.
        COlderInstallation older;
        QVERIFY(older.IsReady());
        CEnvironmentOverride importFrom("NOLVEK_IMPORT_FROM", older.Folder());

        UiDataController::CDBCheckOperation op(std::make_unique<CDBCheckImpl>());
        QCOMPARE(op.Exec(), 0);
        QVERIFY(HoldsOlderRows());
    }

    // An older file that cannot be imported fails the check with the importer's message.
    void checkReportsFailedImport()
    {
        QTemporaryDir olderFolder;
        QVERIFY(olderFolder.isValid());
        QFile junk(olderFolder.filePath(QStringLiteral("CorvaneDevice")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(2048, 'j'));
        // QFile buffers its writes; closing puts the bytes on disk before the check reads them.
        junk.close();
        CEnvironmentOverride importFrom("NOLVEK_IMPORT_FROM", olderFolder.path());

        CDBCheckImpl check;
        QVERIFY(!check.Check());
        QVERIFY(!check.GetErrorMsg().isEmpty());
    }

    // ImportData itself: the importer's answer and message are handed on.
    void importDataHandsOnTheImporter()
    {
        COlderInstallation older;
        QVERIFY(older.IsReady());
        {
            // ImportData is called directly here, so the target file and its tables have to be
            // made first.
            CDBCheckImpl check;
            QVERIFY(check.Check());
        }
        CDBCheckImpl check;
        QString strMessage;
        QVERIFY(check.ImportData(strMessage, older.DatabasePath().toStdString(),
                                 m_pHome->DatabasePath().toStdString()));
        QVERIFY(strMessage.isEmpty());
        QVERIFY(HoldsOlderRows());

        // The message is empty after the successful import above, so text in it now can only come
        // from this second call.
        const std::string strMissing = m_pHome->Home().FilePath(QStringLiteral("nothing-here")).toStdString();
        QVERIFY(!check.ImportData(strMessage, strMissing, m_pHome->DatabasePath().toStdString()));
        QVERIFY(!strMessage.isEmpty());
    }

    // The name has to end in "CorvaneDevice", in exactly that case: "backup-CorvaneDevice" does,
    // while "CorvaneDevice2" and "CorvaneDevice.db" carry on after it.
    void importDbAcceptsOnlyThePluginsFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("imported");
        QTest::newRow("exact name") << "CorvaneDevice" << true;
        QTest::newRow("prefix before the name") << "backup-CorvaneDevice" << true;
        QTest::newRow("lower case") << "corvanedevice" << false;
        QTest::newRow("upper case") << "CORVANEDEVICE" << false;
        QTest::newRow("extension after the name") << "CorvaneDevice.db" << false;
        QTest::newRow("digit after the name") << "CorvaneDevice2" << false;
    }
    // A declined path is a real database too, so false means declined, not a failed import.
    void importDbAcceptsOnlyThePluginsFile()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, imported);
        COlderInstallation older;
        QVERIFY(older.IsReady());
        const QString strSource = QDir(older.Folder()).filePath(fileName);
        // The copy stays in the older folder, beside the "credential.key" its password was encoded
        // under. The exact name needs no copy, as it is the original file.
        if (fileName != QLatin1String("CorvaneDevice"))
            QVERIFY(QFile::copy(older.DatabasePath(), strSource));
        {
            CDBCheckImpl check;
            QVERIFY(check.Check());
        }

        CAbstractDBOperation operation;
        QCOMPARE(operation.ImportDB(strSource), imported);
        QCOMPARE(HoldsOlderRows(), imported);
        if (!imported)
        {
            // Declining leaves no message, which is how a caller tells it from an import that
            // failed.
            QVERIFY(operation.GetErrorMsg().isEmpty());
            QVERIFY(Panels().empty());
        }
    }

    // The file name is an accepted one, so the import is really tried and its failure has to come
    // with a message.
    void importDbReportsFailure()
    {
        QTemporaryDir olderFolder;
        QVERIFY(olderFolder.isValid());
        const QString strSource = olderFolder.filePath(QStringLiteral("CorvaneDevice"));
        QFile junk(strSource);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(2048, 'j'));
        junk.close();

        CAbstractDBOperation operation;
        QVERIFY(!operation.ImportDB(strSource));
        QVERIFY(!operation.GetErrorMsg().isEmpty());
    }

    void getDbNames_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("holding other names") << QStringList{"Host", "CorvaneDevice", "Other"};
    }
    // The list is replaced, not appended to: three names, one of them the plug-in's own, still end
    // as the single entry.
    void getDbNames()
    {
        QFETCH(QStringList, before);
        std::vector<std::string> vecNames;
        for (const QString& strName : before)
            vecNames.push_back(strName.toStdString());
        CAbstractDBOperation operation;
        operation.GetDBNames(vecNames);
        QCOMPARE(vecNames, std::vector<std::string>{"CorvaneDevice"});
    }

    // An import under loaded panels would replace their rows: refused with a message, nothing
    // changed; once they are unloaded the same import goes through.
    void importDbRefusedWhilePanelsLoaded()
    {
        COlderInstallation older;
        QVERIFY(older.IsReady());
        {
            CDBCheckImpl check;
            QVERIFY(check.Check());
        }
        // Set only after both databases are ready, so the loaded panels are the one reason left
        // for a refusal.
        CPluginContext::Instance()->SetPanelsLoaded(true);
        CAbstractDBOperation operation;
        QVERIFY(!operation.ImportDB(older.DatabasePath()));
        QVERIFY2(
            operation.GetErrorMsg().contains(QStringLiteral("refused while the plug-in's panels are loaded")),
            qPrintable(operation.GetErrorMsg()));
        QVERIFY2(operation.GetErrorMsg().contains(older.DatabasePath()), qPrintable(operation.GetErrorMsg()));
        QVERIFY(Panels().empty());

        CPluginContext::Instance()->SetPanelsLoaded(false);
        // The same operation object is used again, so the empty message below also shows that a
        // success clears the text of the earlier refusal.
        QVERIFY2(operation.ImportDB(older.DatabasePath()), qPrintable(operation.GetErrorMsg()));
        QVERIFY(operation.GetErrorMsg().isEmpty());
        QVERIFY(HoldsOlderRows());
    }

private:
    // Held by pointer so that cleanup() can end one home and init() can start the next with
    // nothing left over.
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDBCheck)
#include "tst_dbcheckimpl.moc"

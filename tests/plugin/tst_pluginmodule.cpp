// The plug-in module as a host meets it: loaded from its file with QPluginLoader, reached only
// through its entry points and the host interface.

#include "TestHome.h"

#include <Base/Encrypt.h>
#include <Base/LogCapture.h>
#include <Sqlite3DO/SQLite3Conn.h>
#include <UiDataController/DBCheckImplHelper.h>
#include <UiDataController/DBTemplate.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractDBOperation.h>
#include <nolvek/IAbstractEventManager.h>
#include <nolvek/IAbstractManagerUI.h>
#include <nolvek/IClientManagerPluginAPI.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QtTest>

#include <climits>
#include <memory>

namespace
{

// Must match the ID string the interface is declared with, because qobject_cast passes that string
// to qt_metacast; if the two differ, Api() and the metacast tests no longer agree.
const char kInterfaceID[] = "com.nolvek.IClientManagerPluginAPI/1.1.3";
// These 25 characters count towards the log's 4095-character limit, which leaves 4070 for the
// check's own message.
const char kInitDatabasePrefix[] = "InitDatabase error, msg: ";

using InstanceFunction = QObject* (*)();

// WriteOnly truncates, so a file already at strPath is replaced. A short write makes the sizes
// differ and returns false. The file is closed on return, before the plug-in opens it.
bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that cannot be opened gives an empty array, the same answer as for an empty file.
QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The framework's own verdict on the plug-in's database file, to compare the log entry with.
class CFrameworkCheck : public UiDataController::CDBCheckImplHelper
{
public:
    // An empty string means that the check passed. The check takes a database name and no path, so
    // the file must be in place and NOLVEK_HOME set before this is called.
    QString Verdict()
    {
        QString strMessage;
        return CheckSingleDBExisted(strMessage, "CorvaneDevice") ? QString() : strMessage;
    }
    bool ImportData(QString&, const std::string&, const std::string&) override { return false; }
};

// A database file at strPath holding one panel whose user code is strCode, encoded under the key
// file strKeyFile (an installation's own).
bool MakePanelDatabase(const QString& strPath, const std::string& strCode, const QString& strKeyFile)
{
    std::string strEncoded;
    // The import test passes a path in a fresh temporary folder, so this has to succeed with no
    // key file there beforehand.
    if (!Base::Encrypt::Base64AndAESEncode(strEncoded, strCode, strKeyFile.toStdString()))
        return false;
    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(strPath.toStdString(), true, "");
    // The tables come from the framework's own template, so the file has the schema that the check
    // expects.
    for (const UiDataController::CDBTableTemplate& table :
         UiDataController::FindDBTemplate("CorvaneDevice")->vecTables)
        conn.Execute(table.strCreateSql);
    // The INSERT names no columns, so its nine values must follow the template's column order and
    // count. All three placeholders take the same encoded text, the one UserCodes() later reads
    // back from UserPwd.
    conn.Execute("INSERT INTO CorvaneDevice VALUES (5, 'Shop', 0, 'P-5', 0, ?, ?, ?, '')",
                 {strEncoded, strEncoded, strEncoded});
    return true;
}

// The user codes of the panels in strPath, decoded with the current key.
QStringList UserCodes(const QString& strPath)
{
    // One entry per row, in ID order. A code that does not decode becomes a marker instead of
    // being left out, so a wrong key shows in the comparison and an empty list means that there
    // are no rows.
    QStringList lstCodes;
    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(strPath.toStdString(), false, "");
    Sqlite3DO::CSQLite3Recordset rs;
    conn.Execute("SELECT UserPwd FROM CorvaneDevice ORDER BY ID", rs);
    for (; !rs.IsEOF(); rs.Next())
    {
        std::string strPlain;
        lstCodes << (Base::Encrypt::AESBase64Decode(strPlain, rs.GetString(0))
                         ? QString::fromStdString(strPlain)
                         : QStringLiteral("<undecodable>"));
    }
    return lstCodes;
}

} // namespace

// The module is loaded once and stays loaded for the whole run, while each test gets its own home
// folder and root object. Tests reach the root through Root() or Api() and do not delete it at
// their end: cleanup() does that.
class tst_PluginModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void metaData();
    void exportsTheEntryPoints();
    void instanceIsOnePerProcess();
    void metacast_data();
    void metacast();
    void gettersAreNullBeforeInit();
    void extensionsDoNothing_data();
    void extensionsDoNothing();
    void initFailsOnUnusableDatabase_data();
    void initFailsOnUnusableDatabase();
    void initAndUninit();
    void initRefusesAKeyThatCannotServe_data();
    void initRefusesAKeyThatCannotServe();
    void importOnlyWhileNoPanelsAreLoaded();

private:
    // The entry point hands out the existing root or makes a new one if the last was deleted, so
    // the pointer is good until the next delete. Needs m_pInstance, which initTestCase() resolves.
    QObject* Root() const { return m_pInstance(); }
    // The cast goes through qt_metacast with the interface ID, so the test needs no symbol of the
    // plug-in's class. The result belongs to the root and dies with it.
    nolvek::IClientManagerPluginAPI* Api() const
    {
        return qobject_cast<nolvek::IClientManagerPluginAPI*>(Root());
    }

    QLibrary m_library{QStringLiteral(CORVANE_PLUGIN_FILE)};
    InstanceFunction m_pInstance = nullptr;
    std::unique_ptr<CTestHome> m_pHome;
};

void tst_PluginModule::initTestCase()
{
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    // resolve() returns a generic function pointer; the cast gives it back the signature of Qt's
    // plug-in entry point.
    m_pInstance = reinterpret_cast<InstanceFunction>(m_library.resolve("qt_plugin_instance"));
    QVERIFY(m_pInstance);
}

void tst_PluginModule::init()
{
    // A value inherited from the calling shell must not decide which key is used: the key tests
    // expect credential.key in the home folder.
    qunsetenv("NOLVEK_KEY_FILE");
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
}

void tst_PluginModule::cleanup()
{
    // Each test meets a fresh root object, as a host that deleted the last one would.
    delete Root();
    // The home goes after the root, so the data folder still exists while the root's destructor
    // runs.
    m_pHome.reset();
}

void tst_PluginModule::metaData()
{
    // metaData() reads the data embedded in the file and makes no root object.
    QPluginLoader loader(QStringLiteral(CORVANE_PLUGIN_FILE));
    const QJsonObject meta = loader.metaData();
    // The IID in the metadata is a different string from kInterfaceID, and the class name stands
    // here without its namespace, unlike metaObject()->className().
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("CorvaneDevicePlugin"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("CCorvaneDevicePlugin"));
    // Must read false whatever the build type of the module.
    QVERIFY(meta.value(QStringLiteral("debug")).isBool());
    QCOMPARE(meta.value(QStringLiteral("debug")).toBool(), false);
    // Present, and an empty object: the plug-in has no metadata of its own.
    QVERIFY(meta.contains(QStringLiteral("MetaData")));
    QVERIFY(meta.value(QStringLiteral("MetaData")).isObject());
    QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
    // QT_VERSION has the form 0xMMNNPP; the shift drops the patch byte, so just major and minor
    // must agree.
    QCOMPARE(meta.value(QStringLiteral("version")).toInt() >> 8, QT_VERSION >> 8);
}

// resolve() returns null for a symbol that is not exported. The mangled name below spells out each
// part with its length (19, 14, 8), so a rename of the namespace, class or method must be carried
// into it for the check to keep its meaning.
void tst_PluginModule::exportsTheEntryPoints()
{
    QVERIFY(m_library.resolve("qt_plugin_instance"));
    QVERIFY(m_library.resolve("qt_plugin_query_metadata"));
    // The plug-in's own classes stay inside the module (CPluginContext::Instance()), so they cannot
    // clash with a host symbol of the same name.
    QVERIFY(!m_library.resolve("_ZN19CorvaneDevicePlugin14CPluginContext8InstanceEv"));
}

void tst_PluginModule::instanceIsOnePerProcess()
{
    QObject* pFirst = Root();
    QVERIFY(pFirst);
    QCOMPARE(Root(), pFirst);

    // Becomes null when the object is destroyed, which shows the deletion without touching the
    // dead object.
    QPointer<QObject> pGuard(pFirst);
    delete pFirst;
    QVERIFY(pGuard.isNull());

    // Not compared with pFirst: the allocator may give the new root the old address.
    QObject* pNext = Root();
    QVERIFY(pNext);
    QCOMPARE(QByteArray(pNext->metaObject()->className()),
             QByteArray("CorvaneDevicePlugin::CCorvaneDevicePlugin"));
    QCOMPARE(Root(), pNext);
}

// "object" expects the root's own address, "interface" the address of its interface part, "null" a
// refusal. Names are matched as text, so the qualified spelling of the interface is unknown
// although the bare one is accepted.
void tst_PluginModule::metacast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("own class name") << QByteArray("CorvaneDevicePlugin::CCorvaneDevicePlugin") << "object";
    QTest::newRow("bare interface name") << QByteArray("IClientManagerPluginAPI") << "interface";
    QTest::newRow("interface ID") << QByteArray(kInterfaceID) << "interface";
    QTest::newRow("QObject") << QByteArray("QObject") << "object";
    QTest::newRow("qualified interface name") << QByteArray("nolvek::IClientManagerPluginAPI") << "null";
    // The root hands out such an object through GetDBOperation() but does not implement the
    // interface itself.
    QTest::newRow("unknown") << QByteArray("nolvek::IAbstractDBOperation") << "null";
    QTest::newRow("unqualified class name") << QByteArray("CCorvaneDevicePlugin") << "null";
}

void tst_PluginModule::metacast()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);

    QObject* pRoot = Root();
    // The interface ID's answer, which qobject_cast uses, is the reference interface pointer.
    void* pInterface = pRoot->qt_metacast(kInterfaceID);
    QVERIFY(pInterface);
    // The interface is a second base beside QObject, so its part lies at another address. A void*
    // cast to the interface works just with that address, which the call below confirms.
    QVERIFY(pInterface != static_cast<void*>(pRoot));
    QCOMPARE(static_cast<nolvek::IClientManagerPluginAPI*>(pInterface)->GetPluginName(),
             std::string("CorvaneDevicePlugin"));

    void* pAnswer = pRoot->qt_metacast(name.constData());
    if (expected == QLatin1String("object"))
        QCOMPARE(pAnswer, static_cast<void*>(pRoot));
    else if (expected == QLatin1String("interface"))
        QCOMPARE(pAnswer, pInterface);
    else
        QCOMPARE(pAnswer, nullptr);
}

void tst_PluginModule::gettersAreNullBeforeInit()
{
    nolvek::IClientManagerPluginAPI* pApi = Api();
    // QVERIFY leaves the test function on failure, so the calls below do not run on a null
    // pointer.
    QVERIFY(pApi);
    QCOMPARE(pApi->GetDeviceManager(), nullptr);
    QCOMPARE(pApi->GetEventManager(), nullptr);
    QCOMPARE(pApi->GetDBOperation(), nullptr);
    QCOMPARE(pApi->GetManagerUI(), nullptr);
}

void tst_PluginModule::extensionsDoNothing_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("withData");

    QTest::newRow("zero, no data") << 0 << false;
    QTest::newRow("one, data") << 1 << true;
    QTest::newRow("negative") << -1 << true;
    QTest::newRow("largest") << INT_MAX << false;
    QTest::newRow("smallest") << INT_MIN << true;
}

void tst_PluginModule::extensionsDoNothing()
{
    QFETCH(int, code);
    QFETCH(bool, withData);

    // A known value, compared again at the end to show that the call did not write through the
    // pointer.
    int iData = 42;
    nolvek::IClientManagerPluginAPI* pApi = Api();
    QCOMPARE(pApi->ExtensionCall(code, withData ? &iData : nullptr), 0);
    QCOMPARE(pApi->ExtensionCheck(code), false);
    QCOMPARE(iData, 42);
}

void tst_PluginModule::initFailsOnUnusableDatabase_data()
{
    QTest::addColumn<int>("folderDepth");

    QTest::newRow("file is not a database") << 0;
    // Deep enough that the check's message, which names the file, passes the log's limit.
    QTest::newRow("message longer than the log allows") << 16;
}

void tst_PluginModule::initFailsOnUnusableDatabase()
{
    QFETCH(int, folderDepth);

    QString strFolder = m_pHome->Path();
    // Each level adds 251 letters and a slash, so 16 levels add 4032 characters, while each name
    // stays within the usual 255-byte limit. The first name is appended without a separator, so
    // Path() has to end in a slash. Depth 0 leaves the home folder itself.
    for (int i = 0; i < folderDepth; ++i)
        strFolder += QString(251, QLatin1Char('a' + i)) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(strFolder));
    qputenv("NOLVEK_HOME", QFile::encodeName(strFolder));
    QVERIFY(WriteFile(strFolder + QStringLiteral("CorvaneDevice"),
                      QByteArray("these are not the rows you want\n")));

    // What the check says about this file, to compare the log entry with.
    const std::string strCheckMessage = CFrameworkCheck().Verdict().toStdString();
    QVERIFY(!strCheckMessage.empty());

    nolvek::IClientManagerPluginAPI* pApi = Api();
    // Opened after Verdict(), so that anything logged by the comparison check is not counted as
    // Init's.
    Base::test::CLogCapture capture("vbk");
    QCOMPARE(pApi->Init(), false);

    const std::vector<Base::test::CLogCapture::Entry> vecEntries = capture.Entries();
    QCOMPARE(vecEntries.size(), std::size_t(1));
    const Base::test::CLogCapture::Entry& entry = vecEntries.front();
    QCOMPARE(entry.level, std::string("FATAL"));
    const std::string strFull = kInitDatabasePrefix + strCheckMessage;
    if (folderDepth > 0)
        QVERIFY2(strFull.size() > 4095, "the folder is not deep enough to make the message too long");
    // substr() returns a shorter text whole, so one comparison serves both rows: the full message
    // at depth 0, its first 4095 characters at depth 16.
    QCOMPARE(entry.message, strFull.substr(0, 4095));
    QVERIFY2(QString::fromStdString(entry.file).endsWith(QLatin1String("CorvaneDevicePlugin.cpp")),
             entry.file.c_str());
    QVERIFY2(QString::fromStdString(entry.function).contains(QLatin1String("InitDatabase")),
             entry.function.c_str());
    QVERIFY(entry.line > 0);

    // A failed Init makes nothing.
    QCOMPARE(pApi->GetDeviceManager(), nullptr);
    QCOMPARE(pApi->GetEventManager(), nullptr);
    QCOMPARE(pApi->GetDBOperation(), nullptr);
}

void tst_PluginModule::initAndUninit()
{
    nolvek::IClientManagerPluginAPI* pApi = Api();
    Base::test::CLogCapture capture("vbk");

    QVERIFY(pApi->Init());
    QVERIFY(capture.Entries().empty());
    // The check made the database file in the data folder.
    QVERIFY(QFile::exists(m_pHome->FilePath(QStringLiteral("CorvaneDevice"))));
    nolvek::IAbstractDBOperation* pOperation = pApi->GetDBOperation();
    QVERIFY(pOperation);
    // The entry already in the vector shows that GetDBNames replaces the content instead of
    // appending to it.
    std::vector<std::string> vecNames{"left over"};
    pOperation->GetDBNames(vecNames);
    QCOMPARE(vecNames, std::vector<std::string>{"CorvaneDevice"});
    // The device manager exists from Init to Uninit and answers for the empty registry.
    nolvek::IAbstractCorvaneDeviceManager* pManager = pApi->GetDeviceManager();
    QVERIFY(pManager);
    QCOMPARE(pManager->GetPluginName(), std::string("CorvaneDevicePlugin"));
    // Starts with one element, so that the emptiness below is the call's doing. An empty registry
    // still counts as success.
    std::vector<nolvek::DeviceInfo> vecDevices(1);
    QVERIFY(pManager->GetDeviceInfos(vecDevices));
    QVERIFY(vecDevices.empty());

    pApi->Uninit();
    QCOMPARE(pApi->GetDeviceManager(), nullptr);
    // The operation outlives Uninit (for an import with no panel loaded) until the root goes.
    QCOMPARE(pApi->GetDBOperation(), pOperation);

    // The same object can be set up again on the now existing file.
    QVERIFY(pApi->Init());
    QCOMPARE(pApi->GetDBOperation(), pOperation);
    pApi->Uninit();
    QVERIFY(capture.Entries().empty());
}

// "expected" is the part of the message after the key file's path; its first quote closes the one
// opened before that path. The test puts the database path in place of %1.
void tst_PluginModule::initRefusesAKeyThatCannotServe_data()
{
    QTest::addColumn<QString>("key"); // "none", or the mode of a 32-byte key file
    QTest::addColumn<QString>("expected");
    QTest::newRow("key file lost")
        << "none"
        << "' is missing, but the database file '%1' holds credentials encrypted with "
           "it: restore that key file";
    // The test sets the same permissions for any key other than "none": owner read and write,
    // group read, others read, which is 0644. A row with another mode needs a change there too.
    QTest::newRow("key readable by others") << "0644"
                                            << "(mode 0644); make it private with: chmod 600 '";
}

void tst_PluginModule::initRefusesAKeyThatCannotServe()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString strDatabase = m_pHome->FilePath(QStringLiteral("CorvaneDevice"));
    const QString strKeyFile = m_pHome->FilePath(QStringLiteral("credential.key"));
    QVERIFY(MakePanelDatabase(strDatabase, "1234", strKeyFile));
    // Kept in memory so that the "none" row can put back the very same key after removing the
    // file.
    const QByteArray key32 = ReadFile(strKeyFile);
    if (key == QLatin1String("none"))
        QVERIFY(QFile::remove(strKeyFile)); // a database restored without its key
    else
        QVERIFY(QFile::setPermissions(strKeyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray content = ReadFile(strDatabase);

    nolvek::IClientManagerPluginAPI* pApi = Api();
    Base::test::CLogCapture capture("vbk");
    QCOMPARE(pApi->Init(), false);
    const std::vector<Base::test::CLogCapture::Entry> vecEntries = capture.Entries();
    QCOMPARE(vecEntries.size(), std::size_t(1));
    QCOMPARE(vecEntries.front().level, std::string("FATAL"));
    const QString strMessage = QString::fromStdString(vecEntries.front().message);
    QVERIFY2(
        strMessage.startsWith(QLatin1String(kInitDatabasePrefix) + "The credential key file '" + strKeyFile),
        qPrintable(strMessage));
    QVERIFY2(strMessage.contains(expected.arg(strDatabase)), qPrintable(strMessage));
    QCOMPARE(pApi->GetDBOperation(), nullptr);
    // Nothing changed and no key made: putting the key back brings every panel back.
    QCOMPARE(ReadFile(strDatabase), content);
    // In the "none" row the file must still be absent: a newly made key could not decode the
    // stored codes.
    QCOMPARE(QFile::exists(strKeyFile), key != QLatin1String("none"));

    if (key == QLatin1String("none"))
        QVERIFY(WriteFile(strKeyFile, key32));
    // Needed in both rows: one still has mode 0644, and in the other the rewritten file got its
    // mode from the process's umask.
    QVERIFY(QFile::setPermissions(strKeyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(pApi->Init());
    QCOMPARE(UserCodes(strDatabase), QStringList{"1234"});
    pApi->Uninit();
}

void tst_PluginModule::importOnlyWhileNoPanelsAreLoaded()
{
    // An older installation with its own default key beside its file.
    QTemporaryDir olderDir;
    QVERIFY(olderDir.isValid());
    const QString strOlder = olderDir.filePath(QStringLiteral("CorvaneDevice"));
    QVERIFY(MakePanelDatabase(strOlder, "2468", olderDir.filePath(QStringLiteral("credential.key"))));
    const QString strDatabase = m_pHome->FilePath(QStringLiteral("CorvaneDevice"));

    nolvek::IClientManagerPluginAPI* pApi = Api();
    QVERIFY(pApi->Init());
    nolvek::IAbstractDBOperation* pOperation = pApi->GetDBOperation();
    {
        Base::test::CLogCapture capture("vbk");
        // Refused although the registry holds no panel: what counts is the time between Init and
        // Uninit, not the number of panels.
        QVERIFY(!pOperation->ImportDB(strOlder));
        const std::vector<Base::test::CLogCapture::Entry> vecEntries = capture.Entries();
        QCOMPARE(vecEntries.size(), std::size_t(1));
        QCOMPARE(vecEntries.front().level, std::string("ERROR"));
        QVERIFY2(QString::fromStdString(vecEntries.front().message)
                     .contains(QLatin1String("refused while the plug-in's panels are loaded")),
                 vecEntries.front().message.c_str());
    }
    QCOMPARE(UserCodes(strDatabase), QStringList());

    pApi->Uninit();
    QVERIFY(pOperation->ImportDB(strOlder));
    // The row was encoded under the older folder's key, and UserCodes() decodes with the current
    // one. Reading "2468" instead of the marker shows that the import encoded the code anew.
    QCOMPARE(UserCodes(strDatabase), QStringList{"2468"});
    QVERIFY(pApi->Init());
    pApi->Uninit();
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_PluginModule)
#include "tst_pluginmodule.moc"

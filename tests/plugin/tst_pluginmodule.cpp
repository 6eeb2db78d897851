// The plug-in module as a host meets it: loaded from its file with QPluginLoader, reached only
// through its entry points and the host interface.

#include "DBCheckImpl.h"
#include "TestHome.h"

#include <Base/LogCapture.h>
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

const char kInterfaceID[] = "com.nolvek.IClientManagerPluginAPI/1.1.3";
const char kInitDatabasePrefix[] = "InitDatabase error, msg: ";

using InstanceFunction = QObject* (*)();

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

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

private:
    QObject* Root() const { return m_pInstance(); }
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
    m_pInstance = reinterpret_cast<InstanceFunction>(m_library.resolve("qt_plugin_instance"));
    QVERIFY(m_pInstance);
}

void tst_PluginModule::init()
{
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
}

void tst_PluginModule::cleanup()
{
    // Each test meets a fresh root object, as a host that deleted the last one would.
    delete Root();
    m_pHome.reset();
}

void tst_PluginModule::metaData()
{
    QPluginLoader loader(QStringLiteral(CORVANE_PLUGIN_FILE));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("CorvaneDevicePlugin"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("CCorvaneDevicePlugin"));
    // Must read false whatever the build type of the module.
    QVERIFY(meta.value(QStringLiteral("debug")).isBool());
    QCOMPARE(meta.value(QStringLiteral("debug")).toBool(), false);
    // No metadata file: nothing of the plug-in's own (moc leaves the key out, which reads as an
    // empty object).
    QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
    QCOMPARE(meta.value(QStringLiteral("version")).toInt() >> 8, QT_VERSION >> 8);
}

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

    QPointer<QObject> pGuard(pFirst);
    delete pFirst;
    QVERIFY(pGuard.isNull());

    QObject* pNext = Root();
    QVERIFY(pNext);
    QCOMPARE(QByteArray(pNext->metaObject()->className()),
             QByteArray("CorvaneDevicePlugin::CCorvaneDevicePlugin"));
    QCOMPARE(Root(), pNext);
}

void tst_PluginModule::metacast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("own class name") << QByteArray("CorvaneDevicePlugin::CCorvaneDevicePlugin") << "object";
    QTest::newRow("bare interface name") << QByteArray("IClientManagerPluginAPI") << "interface";
    QTest::newRow("interface ID") << QByteArray(kInterfaceID) << "interface";
    QTest::newRow("QObject") << QByteArray("QObject") << "object";
    QTest::newRow("qualified interface name") << QByteArray("nolvek::IClientManagerPluginAPI") << "null";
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
    for (int i = 0; i < folderDepth; ++i)
        strFolder += QString(251, QLatin1Char('a' + i)) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(strFolder));
    qputenv("NOLVEK_HOME", QFile::encodeName(strFolder));
    QVERIFY(WriteFile(strFolder + QStringLiteral("CorvaneDevice"),
                      QByteArray("these are not the rows you want\n")));

    // What the plug-in's check says about this file, to compare the log entry with.
    CorvaneDevicePlugin::CDBCheckImpl check;
    QVERIFY(!check.Check());
    const std::string strCheckMessage = check.GetErrorMsg().toStdString();
    QVERIFY(!strCheckMessage.empty());

    nolvek::IClientManagerPluginAPI* pApi = Api();
    Base::test::CLogCapture capture("vbk");
    QCOMPARE(pApi->Init(), false);

    const std::vector<Base::test::CLogCapture::Entry> vecEntries = capture.Entries();
    QCOMPARE(vecEntries.size(), std::size_t(1));
    const Base::test::CLogCapture::Entry& entry = vecEntries.front();
    QCOMPARE(entry.level, std::string("FATAL"));
    const std::string strFull = kInitDatabasePrefix + strCheckMessage;
    if (folderDepth > 0)
        QVERIFY2(strFull.size() > 4095, "the folder is not deep enough to make the message too long");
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
    std::vector<std::string> vecNames{"left over"};
    pOperation->GetDBNames(vecNames);
    QCOMPARE(vecNames, std::vector<std::string>{"CorvaneDevice"});

    pApi->Uninit();
    QCOMPARE(pApi->GetDBOperation(), nullptr);

    // The same object can be set up again on the now existing file.
    QVERIFY(pApi->Init());
    QVERIFY(pApi->GetDBOperation());
    pApi->Uninit();
    QVERIFY(capture.Entries().empty());
}

QTEST_GUILESS_MAIN(tst_PluginModule)
#include "tst_pluginmodule.moc"

// A host that re-enters the plug-in from the calls a panel makes into it: the alarm callback and
// the group import delete the panel and then run a nested event loop (as a modal window would).
// The panel, its cloud client and the message being handled stay whole until the panel's own code
// has returned; the panel is silent after the deletion and destroyed later. The group import runs
// outside the plug-in's transaction, so a host that waits there for a statement on another thread
// does not deadlock. Against the simulator on loopback (the import follows a real first pass).

#include "AlarmRecorder.h"
#include "PanelTestSuite.h"
#include "PluginContext.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/ZoneSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/DeleteOnUiThread.h>

#include <nolvek/IHostGroupImport.h>

#include <QEventLoop>
#include <QPointer>
#include <QtTest>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

DeviceRef CreatePanel()
{
    DeviceLoginSettings settings;
    settings.LoginAddress = CloudFixture::kPanel;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    DeviceRef srPanel;
    Manager().CreateDevice(srPanel, "Home", settings);
    return srPanel;
}

// What a host does in a modal window: run events until the deletion handed to this thread could
// have run (the destroy task has had its turn on the notification loop, and this thread's events,
// the deletion among them, are handled in a nested loop).
void RunNestedLoop()
{
    Base::RunDelayTasksNow(CPanelTestSuite::NotifyLoop());
    QVERIFY(Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop()));
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
}

class CTestImporter final : public nolvek::IHostGroupImport
{
public:
    bool CanImport(const std::string&, int) const override { return true; }
    bool ImportDevice(nolvek::ID idDevice, const std::string&, int, int) override
    {
        ++iImports;
        if (fnOnImport)
            fnOnImport(idDevice);
        return true;
    }
    int iImports = 0;
    std::function<void(nolvek::ID)> fnOnImport;
};

} // namespace

class tst_PanelReentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QVERIFY(Manager().Load());
    }
    void cleanup()
    {
        CPluginContext::Instance()->SetGroupImporter(nullptr);
        dal::SetCorvaneAlarmCallBack(nullptr, nullptr);
        Manager().Unload();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        QTRY_COMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 0);
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The first alarm's callback (of an event message, or of the cloud's report of lost events)
    // deletes the panel and runs a nested loop: the panel is still whole there, forwards nothing
    // more, and is destroyed once the slot has returned.
    void deletedInsideTheAlarmCallback_data()
    {
        QTest::addColumn<bool>("bEventsLost");
        QTest::newRow("event message") << false;
        QTest::newRow("events lost") << true;
    }
    void deletedInsideTheAlarmCallback()
    {
        QFETCH(bool, bEventsLost);
        DeviceRef srPanel = CreatePanel();
        CCorvaneDevice* pPanel = srPanel.get();
        const nolvek::ID id = srPanel->GetID();
        QPointer<HomeControl> pClient = srPanel->GetCloudClient();
        srPanel = nullptr; // the registry holds it alone

        CAlarmRecorder recorder;
        bool bWholeAfterNestedLoop = false;
        recorder.fnOnCall = [&]
        {
            if (recorder.vecCalls.size() != 1)
                return;
            QVERIFY(Manager().DeleteDevice(id));
            RunNestedLoop();
            bWholeAfterNestedLoop = !pClient.isNull();
        };
        recorder.Register();
        QByteArray message =
            R"({"count":2,"detail":[{"dt":"01/02/24 10:11:12","t":"Alarm","area":{"e":"A1"}},)"
            R"({"dt":"01/02/24 10:11:13","t":"Alarm","area":{"e":"A2"}}]})";
        if (bEventsLost)
            emit pClient->eventsLost(2);
        else
            pPanel->OnHomeControlEventsData(message);
        QVERIFY(bWholeAfterNestedLoop);
        QCOMPARE(recorder.vecCalls.size(), size_t(1));
        QTRY_VERIFY((Base::RunDelayTasksNow(CPanelTestSuite::NotifyLoop()), pClient.isNull()));
    }

    // The group import, asked once the first pass's "output" message is taken in, finds no
    // transaction open (another thread's statement runs at once), deletes the panel and runs a
    // nested loop: the panel and its client, still emitting that message, stay whole.
    void deletedInsideTheGroupImport()
    {
        CTestImporter importer;
        CPluginContext::Instance()->SetGroupImporter(&importer);
        DeviceRef srPanel = CreatePanel();
        const nolvek::ID idPanel = srPanel->GetID();
        QPointer<HomeControl> pClient = srPanel->GetCloudClient();
        bool bStatementRan = false;
        bool bWholeAfterNestedLoop = false;
        importer.fnOnImport = [&](nolvek::ID idDevice)
        {
            QCOMPARE(idDevice, idPanel);
            // A host that waits here for a thread of its own that reads the database.
            // Detached: were it held up by a transaction of this thread, joining it would hang.
            auto spDone = std::make_shared<std::promise<bool>>();
            std::future<bool> statement = spDone->get_future();
            std::thread(
                [spDone]
                {
                    int iMax = 0;
                    spDone->set_value(ZoneSession::GetMaxID(iMax));
                })
                .detach();
            bStatementRan =
                statement.wait_for(std::chrono::seconds(10)) == std::future_status::ready && statement.get();
            QVERIFY(Manager().DeleteDevice(idDevice));
            RunNestedLoop();
            bWholeAfterNestedLoop = !pClient.isNull();
        };
        QVERIFY(srPanel->Connect(true));
        srPanel = nullptr;
        QTRY_COMPARE(importer.iImports, 1);
        QVERIFY(bStatementRan);
        QVERIFY(bWholeAfterNestedLoop);
        QTRY_VERIFY((Base::RunDelayTasksNow(CPanelTestSuite::NotifyLoop()), pClient.isNull()));
        QCOMPARE(importer.iImports, 1);
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_MAIN(tst_PanelReentry)
#include "tst_panelreentry.moc"

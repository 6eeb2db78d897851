// A device-family plug-in that does nothing but leave, at Uninit, a panel-like object to the
// notification loop, the way a deleted panel is left to its destroy task: the task keeps it until
// nothing else holds it and then lets go on the loop's thread, and the object, which owns a Qt
// timer, must then be destroyed on the user-interface thread while the application object still
// lives. It says where and when that happened, for tst_hostexit.

#include <Base/DeleteOnUiThread.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/Task.h>
#include <nolvek/IClientManagerPluginAPI.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QtPlugin>

#include <cstdio>
#include <memory>

namespace
{

class CPanelStandIn : public Base::CRefCountedThreadSafe<CPanelStandIn, Base::CDeleteOnUiThread>
{
public:
    CPanelStandIn() : m_pTimer(std::make_unique<QTimer>()) { m_pTimer->start(60000); }
    ~CPanelStandIn() override
    {
        QCoreApplication* pApp = QCoreApplication::instance();
        const bool bUiThread = pApp && QThread::currentThread() == pApp->thread();
        m_pTimer.reset();
        std::printf("panel destroyed: %s, %s\n", bUiThread ? "user-interface thread" : "other thread",
                    pApp && !QCoreApplication::closingDown() ? "application alive" : "application gone");
        std::fflush(stdout);
    }

private:
    std::unique_ptr<QTimer> m_pTimer;
};

// Stands for the registry's destroy task: lets go once it alone holds the object, and not at its
// first run (a delegate still held the panel then), so that the end waits for a re-run.
class CDestroyWhenAloneTask : public Base::CDelayTask
{
public:
    explicit CDestroyWhenAloneTask(Base::CScopedRefptr<CPanelStandIn> srPanel) : m_srPanel(std::move(srPanel))
    {
    }
    void Run() override
    {
        if (++m_iRuns > 1 && m_srPanel->HasOneRef())
            SetStillDelay(false);
    }

private:
    Base::CScopedRefptr<CPanelStandIn> m_srPanel;
    int m_iRuns = 0;
};

} // namespace

class CExitOrderPlugin : public QObject, public nolvek::IClientManagerPluginAPI
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.nolvek.test.ExitOrderPlugin")
    Q_INTERFACES(nolvek::IClientManagerPluginAPI)

public:
    std::string GetPluginName() override { return "ExitOrderPlugin"; }
    void SetHostPointerA(void*) override {}
    void SetHostPointerB(void*) override {}
    void AcceptHostValue(intptr_t) override {}
    void SetGroupImporter(nolvek::IHostGroupImport*) override {}
    void SetGroupManager(nolvek::IHostGroupManager*) override {}
    bool Init() override { return true; }
    void Uninit() override
    {
        Base::CScopedRefptr<CPanelStandIn> srPanel(new CPanelStandIn);
        Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostDelayTask(
            new CDestroyWhenAloneTask(srPanel));
    }
    nolvek::IAbstractCorvaneDeviceManager* GetDeviceManager() override { return nullptr; }
    nolvek::IAbstractEventManager* GetEventManager() override { return nullptr; }
    nolvek::IAbstractDBOperation* GetDBOperation() override { return nullptr; }
    void CreateManagerUI() override {}
    void DestroyManagerUI() override {}
    nolvek::IAbstractManagerUI* GetManagerUI() override { return nullptr; }
    int ExtensionCall(int, void*) override { return 0; }
    bool ExtensionCheck(int) override { return false; }
};

#include "ExitOrderPlugin.moc"

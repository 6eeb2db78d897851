#include "CorvaneDevicePlugin.h"

#include "AbstractDBOperation.h"
#include "CarriedCalls.h"
#include "DBCheckImpl.h"
#include "GlobalTimer.h"
#include "NetworkDataHub.h"
#include "PluginContext.h"
#include "WorkerThread.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/delegates/CorvaneDeviceManagerDelegate.h"
#include "logical/delegates/EventManagerDelegate.h"
#include "ui/AbstractManagerUI.h"
#include "ui/CorvaneDeviceMgrFrame.h"

#include <Base/Log.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/Singleton.h>
#include <UiDataController/DBCheckOperation.h>
#include <nolvek/IAbstractManagerUI.h>
#include <nolvek/ID.h>

#include <QString>

namespace CorvaneDevicePlugin
{

namespace
{

const char kLogTag[] = "vbk";
const char kPluginName[] = "CorvaneDevicePlugin";

} // namespace

CCorvaneDevicePlugin::CCorvaneDevicePlugin()
{
    nolvek::RegisterMetaTypes();
}

CCorvaneDevicePlugin::~CCorvaneDevicePlugin() = default;

std::string CCorvaneDevicePlugin::GetPluginName()
{
    return kPluginName;
}

void CCorvaneDevicePlugin::SetHostPointerA(void* pPointer)
{
    m_pHostPointerA = pPointer;
    CPluginContext::Instance()->SetHostPointerA(pPointer);
}

void CCorvaneDevicePlugin::SetHostPointerB(void* pPointer)
{
    m_pHostPointerB = pPointer;
    CPluginContext::Instance()->SetHostPointerB(pPointer);
}

void CCorvaneDevicePlugin::AcceptHostValue(intptr_t /*iValue*/) {}

void CCorvaneDevicePlugin::SetGroupImporter(nolvek::IHostGroupImport* pImporter)
{
    m_pGroupImporter = pImporter;
    CPluginContext::Instance()->SetGroupImporter(pImporter);
}

void CCorvaneDevicePlugin::SetGroupManager(nolvek::IHostGroupManager* pManager)
{
    m_pGroupManager = pManager;
    CPluginContext::Instance()->SetGroupManager(pManager);
}

bool CCorvaneDevicePlugin::Init()
{
    // Nothing else is made when the database cannot be used, so a failed Init leaves the object
    // as it was.
    if (!InitDatabase())
        return false;

    if (!m_pDBOperation)
        m_pDBOperation = std::make_unique<CAbstractDBOperation>();

    // The network data hub is made here, as a Qt child of this object, and its interface stored in
    // the context, before the worker starts: worker tasks emit through it.
    if (!m_pNetworkDataHub)
        m_pNetworkDataHub = std::make_unique<CNetworkDataHub>(this);
    CPluginContext::Instance()->SetNetworkDataHub(m_pNetworkDataHub.get());

    // A worker that cannot start only disables the alarm guard; Init goes on.
    CWorkerThread::Instance()->Start();

    // From here on the panels are loaded, and the database operation refuses to import under
    // them. A registry that could not read them has logged why; the plug-in runs on without them.
    CCorvaneDeviceManager::Instance()->Load();

    // The delegates the host takes.
    m_pDeviceManager = std::make_unique<CCorvaneDeviceManagerDelegate>();
    if (!m_pEventManager)
        m_pEventManager = std::make_unique<CEventManagerDelegate>();

    return true;
}

void CCorvaneDevicePlugin::Uninit()
{
    // The host lets go of the delegates before it uninitialises the plug-in; the objects they
    // handed out hold their panels and elements themselves and may outlive them.
    m_pDeviceManager.reset();
    m_pEventManager.reset();

    // Everything torn down below is used by worker tasks, so the worker stops first; after Stop()
    // returns none of its tasks runs any more. Stopping waits for the task in progress, which may be
    // carrying a call to this thread: this thread serves carried calls until the stop is done.
    CCarriedCalls::WaitServing([] { CWorkerThread::Instance()->Stop(); });

    // No panel is loaded after this.
    CCorvaneDeviceManager::Instance()->Unload();

    // The network data hub is deleted here: no task can emit any more, and results still queued
    // for it are dropped with it (their panels are gone).
    CPluginContext::Instance()->SetNetworkDataHub(nullptr);
    m_pNetworkDataHub.reset();

    // The database operation stays: the host may import now that no panel is loaded. It goes
    // with the root object.
}

nolvek::IAbstractCorvaneDeviceManager* CCorvaneDevicePlugin::GetDeviceManager()
{
    return m_pDeviceManager.get();
}

nolvek::IAbstractEventManager* CCorvaneDevicePlugin::GetEventManager()
{
    return m_pEventManager.get();
}

nolvek::IAbstractDBOperation* CCorvaneDevicePlugin::GetDBOperation()
{
    return m_pDBOperation.get();
}

void CCorvaneDevicePlugin::CreateManagerUI()
{
    // The management page is built here without a Qt parent and wrapped for the host, which
    // embeds the page (and so owns it) and lets go of the wrapper with DestroyManagerUI.
    m_pManagerUI = std::make_unique<CAbstractManagerUI>(new CCorvaneDeviceMgrFrame(nullptr));

    // Its first cycle runs at once, so that every stored panel starts connecting without waiting
    // for the first interval.
    m_pGlobalTimer = std::make_unique<CGlobalTimer>();
    m_pGlobalTimer->Start();
}

void CCorvaneDevicePlugin::DestroyManagerUI()
{
    // First, so that no cycle runs on a page being torn down.
    m_pGlobalTimer.reset();

    // The wrapper only: the page widget belongs to the host's widget tree by now.
    m_pManagerUI.reset();
}

nolvek::IAbstractManagerUI* CCorvaneDevicePlugin::GetManagerUI()
{
    return m_pManagerUI.get();
}

int CCorvaneDevicePlugin::ExtensionCall(int /*iCode*/, void* /*pData*/)
{
    return 0;
}

bool CCorvaneDevicePlugin::ExtensionCheck(int /*iCode*/)
{
    return false;
}

bool CCorvaneDevicePlugin::InitDatabase() const
{
    UiDataController::CDBCheckOperation operation(std::make_unique<CDBCheckImpl>());
    if (operation.Exec() == 0)
        return true;

    // The message names the file and may pass the log's limit; the log cuts it (on a character
    // boundary).
    const QString strMessage = operation.Impl()->GetErrorMsg();
    Base::CSingleton<Base::details::CLog>::Instance()->Fatal(
        kLogTag, "InitDatabase error, msg: " + strMessage.toStdString(), LOG4CXX_LOCATION);
    return false;
}

} // namespace CorvaneDevicePlugin

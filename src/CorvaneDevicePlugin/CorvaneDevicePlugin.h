#pragma once
// CCorvaneDevicePlugin is the plug-in's root object, the only thing the host reaches directly. The
// host gets it from the Qt plug-in entry points (one object per process; a new one after the last
// was deleted), casts it to nolvek::IClientManagerPluginAPI, hands it its group services, and
// calls Init; from then on it takes the device manager, the event manager and the database
// operation from it, and asks it for the management page. Init and Uninit set up and tear down
// the plug-in in a fixed order on which the rest of the plug-in relies (the worker thread is
// stopped before anything its tasks use is torn down).
//
// Thread rules: every operation on the host's user-interface thread (the object is used from one
// thread). The objects it creates there (hub, timer, page) live on that thread.

#include <Base/NonThreadSafe.h>
#include <nolvek/IClientManagerPluginAPI.h>

#include <QObject>

#include <memory>
#include <string>

namespace CorvaneDevicePlugin
{

class CAbstractDBOperation;
class CCorvaneDeviceManagerDelegate;
class CEventManagerDelegate;
class CGlobalTimer;
class CNetworkDataHub;

// moc makes qt_metacast answer every public base by the name written in the base list, and the
// host asks for this interface by its bare name as well as by its interface ID.
using nolvek::IClientManagerPluginAPI;

class CCorvaneDevicePlugin : public QObject, public IClientManagerPluginAPI, private Base::CNonThreadSafe
{
    Q_OBJECT
    // No Q_PLUGIN_METADATA: the metadata block and the entry points are written in
    // PluginMetaData.cpp, because moc leaves an empty "MetaData" object out of the block.
    Q_INTERFACES(nolvek::IClientManagerPluginAPI)

public:
    CCorvaneDevicePlugin();
    // The host calls Uninit and DestroyManagerUI first; what they would have freed is freed here
    // all the same, and the database operation, which outlives Uninit, goes here.
    ~CCorvaneDevicePlugin() override;

    std::string GetPluginName() override;
    void SetHostPointerA(void* pPointer) override;
    void SetHostPointerB(void* pPointer) override;
    void AcceptHostValue(intptr_t iValue) override;
    void SetGroupImporter(nolvek::IHostGroupImport* pImporter) override;
    void SetGroupManager(nolvek::IHostGroupManager* pManager) override;
    bool Init() override;
    void Uninit() override;
    nolvek::IAbstractCorvaneDeviceManager* GetDeviceManager() override;
    nolvek::IAbstractEventManager* GetEventManager() override;
    nolvek::IAbstractDBOperation* GetDBOperation() override;
    void CreateManagerUI() override;
    void DestroyManagerUI() override;
    nolvek::IAbstractManagerUI* GetManagerUI() override;
    int ExtensionCall(int iCode, void* pData) override;
    bool ExtensionCheck(int iCode) override;

    // The reconnection cycle between CreateManagerUI and DestroyManagerUI, else null.
    CGlobalTimer* GetGlobalTimer() const { return m_pGlobalTimer.get(); }

private:
    // Checks the plug-in's database file (creating it when missing); logs the reason when it
    // cannot be used.
    bool InitDatabase() const;

    // The root's own copies of what the host hands over (the host's, not owned); the rest of the
    // plug-in reads them from CPluginContext.
    void* m_pHostPointerA = nullptr;
    void* m_pHostPointerB = nullptr;
    nolvek::IHostGroupImport* m_pGroupImporter = nullptr;
    nolvek::IHostGroupManager* m_pGroupManager = nullptr;
    // Everything below is owned, each in a std::unique_ptr of its own class (the delegates'
    // interfaces have no public destructor), in the order of the plug-in's fields:
    // The page wrapper, built by CreateManagerUI.
    std::unique_ptr<nolvek::IAbstractManagerUI> m_pManagerUI;
    // The event-manager delegate, from Init to Uninit.
    std::unique_ptr<CEventManagerDelegate> m_pEventManager;
    // The network data hub, from Init to Uninit. It is a Qt child of this object too, so that it
    // lives on this thread; when Uninit did not delete it, this pointer does, before Qt would.
    std::unique_ptr<CNetworkDataHub> m_pNetworkDataHub;
    // The device-manager delegate, made by Init.
    std::unique_ptr<CCorvaneDeviceManagerDelegate> m_pDeviceManager;
    // The global cycle timer, made by CreateManagerUI.
    std::unique_ptr<CGlobalTimer> m_pGlobalTimer;
    // The database operation: made by the first Init that passes the check, kept until the root
    // object goes, so that a host can import after Uninit, when no panels are loaded.
    std::unique_ptr<CAbstractDBOperation> m_pDBOperation;
};

} // namespace CorvaneDevicePlugin

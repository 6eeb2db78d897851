#pragma once
// CPluginContext is the plug-in's one record of the host services and shared objects that only the
// root object receives, so that panels, the registry and worker tasks can reach them from anywhere:
//
//   nolvek::IHostGroupManager* pGroups = CPluginContext::Instance()->GetGroupManager();
//
// It points at what others own and never clears the host's services; the hub's pointer is set by
// Init and cleared by Uninit once the worker has stopped (the hub is deleted then). It lives until
// process exit (or until the module is unloaded).
//
// Thread rules: Instance() from any thread; concurrent first calls make one record. The pointer
// fields are written on the user-interface thread before Init (host services) or inside it (the
// hub), before any other plug-in thread starts, and only read afterwards, so they carry no lock.
// The panels-loaded state is written by the registry's Load and Unload and read by the host's calls from any
// thread, so it is atomic.

#include <Base/Singleton.h>

#include <atomic>

namespace nolvek
{
class IHostGroupImport;
class IHostGroupManager;
} // namespace nolvek

namespace CorvaneDevicePlugin
{

class INetworkDataHub;

class CPluginContext
{
public:
    static CPluginContext* Instance();

    CPluginContext(const CPluginContext&) = delete;
    CPluginContext& operator=(const CPluginContext&) = delete;

    void* GetHostPointerA() const { return m_pHostPointerA; }
    void SetHostPointerA(void* pPointer) { m_pHostPointerA = pPointer; }
    void* GetHostPointerB() const { return m_pHostPointerB; }
    void SetHostPointerB(void* pPointer) { m_pHostPointerB = pPointer; }
    nolvek::IHostGroupImport* GetGroupImporter() const { return m_pGroupImporter; }
    void SetGroupImporter(nolvek::IHostGroupImport* pImporter) { m_pGroupImporter = pImporter; }
    nolvek::IHostGroupManager* GetGroupManager() const { return m_pGroupManager; }
    void SetGroupManager(nolvek::IHostGroupManager* pManager) { m_pGroupManager = pManager; }
    INetworkDataHub* GetNetworkDataHub() const { return m_pNetworkDataHub; }
    void SetNetworkDataHub(INetworkDataHub* pHub) { m_pNetworkDataHub = pHub; }
    // True while the stored panels are loaded (from the registry's load in Init to its unload in
    // Uninit). An import replaces the rows under loaded panels, which would then point at other
    // rows, so the database operation refuses to import meanwhile. The registry's Load and Unload
    // drive it.
    bool ArePanelsLoaded() const { return m_bPanelsLoaded.load(); }
    void SetPanelsLoaded(bool bLoaded) { m_bPanelsLoaded.store(bLoaded); }

private:
    friend class Base::CSingleton<CPluginContext>;
    CPluginContext() = default;

    void* m_pHostPointerA = nullptr;
    void* m_pHostPointerB = nullptr;
    nolvek::IHostGroupImport* m_pGroupImporter = nullptr;
    nolvek::IHostGroupManager* m_pGroupManager = nullptr;
    INetworkDataHub* m_pNetworkDataHub = nullptr;
    std::atomic<bool> m_bPanelsLoaded{false};
};

} // namespace CorvaneDevicePlugin

#pragma once
// IClientManagerPluginAPI is the face of a device-family plug-in to the host: the host loads the
// module with QPluginLoader, casts its root object to this interface, hands it its services and
// then takes from it the objects through which it manages the plug-in's devices.
//
//   auto* pApi = qobject_cast<nolvek::IClientManagerPluginAPI*>(loader.instance());
//   pApi->SetGroupImporter(pImporter);
//   pApi->SetGroupManager(pGroups);
//   if (pApi->Init())
//   {
//       pApi->CreateManagerUI();
//       ...
//       pApi->DestroyManagerUI();
//       pApi->Uninit();
//   }
//
// Calling order: the setters before Init (Init loads the stored devices, which register with the
// host's groups at once); Init before any getter; CreateManagerUI only after a successful Init;
// DestroyManagerUI before Uninit; Uninit before the root object is destroyed. A failed Init leaves
// the plug-in as it was; the host then uses it no further. The getters answer null until the
// objects exist; the plug-in owns what they hand out.
//
// The order of the operations is the host's virtual table and must not change; the interface ID
// names its version.
//
// Thread rules: every operation on the host's user-interface thread.

#include <QObject>

#include <cstdint>
#include <string>

namespace nolvek
{

class IAbstractCorvaneDeviceManager;
class IAbstractDBOperation;
class IAbstractEventManager;
class IAbstractManagerUI;
class IHostGroupImport;
class IHostGroupManager;

class IClientManagerPluginAPI
{
public:
    // Destroys the plug-in's root object.
    virtual ~IClientManagerPluginAPI() = default;

    virtual std::string GetPluginName() = 0;
    // Two of the host's own objects; a plug-in may keep them but need not use them.
    virtual void SetHostPointerA(void* pPointer) = 0;
    virtual void SetHostPointerB(void* pPointer) = 0;
    virtual void AcceptHostValue(intptr_t iValue) = 0;
    virtual void SetGroupImporter(IHostGroupImport* pImporter) = 0;
    virtual void SetGroupManager(IHostGroupManager* pManager) = 0;
    // False when the plug-in cannot run (its database is unusable); the reason is in the log.
    virtual bool Init() = 0;
    virtual void Uninit() = 0;
    virtual IAbstractCorvaneDeviceManager* GetDeviceManager() = 0;
    virtual IAbstractEventManager* GetEventManager() = 0;
    virtual IAbstractDBOperation* GetDBOperation() = 0;
    virtual void CreateManagerUI() = 0;
    virtual void DestroyManagerUI() = 0;
    virtual IAbstractManagerUI* GetManagerUI() = 0;
    // Room for later versions of the host: a plug-in that knows no extension answers 0 and false.
    virtual int ExtensionCall(int iCode, void* pData) = 0;
    virtual bool ExtensionCheck(int iCode) = 0;
};

} // namespace nolvek

Q_DECLARE_INTERFACE(nolvek::IClientManagerPluginAPI, "com.nolvek.IClientManagerPluginAPI/1.1.3")

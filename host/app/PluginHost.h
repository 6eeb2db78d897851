#pragma once
// CPluginHost loads one device-family plug-in module and gives its root object as the host's
// plug-in interface, or says in one line why it cannot: the file is missing, it is not a Qt
// plug-in, its root object cannot be made, or it does not implement the interface.
//
//   CPluginHost host;
//   QString strError;
//   if (!host.Load(strPath, strError))
//       ...print strError...
//   host.Api()->Init();
//   ...
//   host.DestroyRoot(); // after Uninit
//
// The module itself stays loaded until the process ends: tasks and process-wide objects of the
// plug-in may still run code from it while the process winds down.
//
// Thread rules: the user-interface thread only.

#include <QPointer>
#include <QString>

#include <memory>

class QObject;
class QPluginLoader;

namespace nolvek
{
class IClientManagerPluginAPI;
}

namespace NolvekHost
{

class CPluginHost
{
public:
    CPluginHost();
    // Destroys the root object if it is still there.
    ~CPluginHost();
    CPluginHost(const CPluginHost&) = delete;
    CPluginHost& operator=(const CPluginHost&) = delete;

    bool Load(const QString& strPath, QString& strError);

    // Null until a Load succeeded, and after DestroyRoot.
    nolvek::IClientManagerPluginAPI* Api() const;
    QString GetFileName() const;
    QString GetInterfaceID() const;

    void DestroyRoot();

private:
    std::unique_ptr<QPluginLoader> m_pLoader;
    QPointer<QObject> m_pRoot;
    nolvek::IClientManagerPluginAPI* m_pApi = nullptr;
};

} // namespace NolvekHost

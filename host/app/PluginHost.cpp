#include "PluginHost.h"

#include <nolvek/IClientManagerPluginAPI.h>

#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace NolvekHost
{

CPluginHost::CPluginHost() = default;

CPluginHost::~CPluginHost()
{
    DestroyRoot();
}

bool CPluginHost::Load(const QString& strPath, QString& strError)
{
    DestroyRoot();
    const QFileInfo file(strPath);
    if (!file.exists())
    {
        strError = QStringLiteral("plug-in file not found: %1").arg(strPath);
        return false;
    }
    if (!file.isFile())
    {
        strError = QStringLiteral("plug-in path is not a file: %1").arg(strPath);
        return false;
    }

    m_pLoader = std::make_unique<QPluginLoader>(file.absoluteFilePath());
    // Reading the metadata opens nothing: a file that is not a Qt plug-in is never loaded.
    if (m_pLoader->metaData().isEmpty())
    {
        strError = QStringLiteral("%1 is not a Qt plug-in (%2)")
                       .arg(file.absoluteFilePath(), m_pLoader->errorString());
        return false;
    }
    if (!m_pLoader->load())
    {
        strError = QStringLiteral("cannot load the plug-in %1: %2")
                       .arg(file.absoluteFilePath(), m_pLoader->errorString());
        return false;
    }
    QObject* pRoot = m_pLoader->instance();
    if (!pRoot)
    {
        strError = QStringLiteral("the plug-in made no root object: %1").arg(m_pLoader->errorString());
        return false;
    }
    auto* pApi = qobject_cast<nolvek::IClientManagerPluginAPI*>(pRoot);
    if (!pApi)
    {
        const QString strIID = m_pLoader->metaData().value(QStringLiteral("IID")).toString();
        strError =
            QStringLiteral("%1 is a Qt plug-in (IID \"%2\") but does not implement the host interface %3")
                .arg(file.absoluteFilePath(), strIID, GetInterfaceID());
        // Not ours to keep: the root object goes at once, the module stays mapped.
        delete pRoot;
        return false;
    }
    m_pRoot = pRoot;
    m_pApi = pApi;
    return true;
}

nolvek::IClientManagerPluginAPI* CPluginHost::Api() const
{
    return m_pRoot ? m_pApi : nullptr;
}

QString CPluginHost::GetFileName() const
{
    return m_pLoader ? m_pLoader->fileName() : QString();
}

QString CPluginHost::GetInterfaceID() const
{
    return QString::fromLatin1(qobject_interface_iid<nolvek::IClientManagerPluginAPI*>());
}

void CPluginHost::DestroyRoot()
{
    // Through the interface's virtual destructor, as a host does; the guarded pointer tells whether
    // the root object is gone already.
    if (m_pRoot)
        delete m_pApi;
    m_pRoot.clear();
    m_pApi = nullptr;
}

} // namespace NolvekHost

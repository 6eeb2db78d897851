/*
 * Builds default paths from the executable's folder, trying what lies beside it before the
 * installed folder. Nothing is cached except that folder's path.
 */
#include "InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace NolvekHost
{

CInstallLayout::CInstallLayout(const QString& strExeFolder) : m_strExeFolder(strExeFolder) {}

QString CInstallLayout::PluginFile() const
{
    const QDir exeFolder(m_strExeFolder);
    const QString strBeside = exeFolder.filePath(PluginFileName());
    if (QFileInfo::exists(strBeside))
        return strBeside;
    // Folds the ".." steps as text: /opt/x/bin with ../lib/p gives /opt/x/lib/p.
    const QString strInstalledFolder = QDir::cleanPath(exeFolder.filePath(RelativePluginFolder()));
    // Tests the folder, not the module, so the returned file may be missing and the caller's load
    // must cope with that.
    if (QFileInfo(strInstalledFolder).isDir())
        return QDir(strInstalledFolder).filePath(PluginFileName());
    return strBeside;
}

QString CInstallLayout::TranslationsFolder() const
{
    const QDir exeFolder(m_strExeFolder);
    const QString strBeside = exeFolder.filePath(QStringLiteral("translations"));
    if (QFileInfo(strBeside).isDir())
        return strBeside;
    return QDir::cleanPath(exeFolder.filePath(RelativeTranslationsFolder()));
}

QString CInstallLayout::PluginFileName()
{
    return QStringLiteral("libCorvaneDevicePlugin.so");
}

// Both come from the install layout of the build (cmake/CorvaneInstallLayout.cmake).
QString CInstallLayout::RelativePluginFolder()
{
    // QStringLiteral needs a literal at compile time, so the build must define this macro as a
    // quoted string.
    return QStringLiteral(NOLVEK_HOST_RELATIVE_PLUGIN_FOLDER);
}

QString CInstallLayout::RelativeTranslationsFolder()
{
    return QStringLiteral(NOLVEK_HOST_RELATIVE_TRANSLATIONS_FOLDER);
}

} // namespace NolvekHost

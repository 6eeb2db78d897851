#pragma once
// CInstallLayout says where nolvek-host finds, by default, the plug-in module and the translation
// catalogues. In the build tree they lie next to the executable (build/bin/); in an installed tree
// they lie in the host's own folders beside bin/ (<prefix>/lib/nolvek-host/plugins/ and
// <prefix>/share/nolvek-host/translations/). The installed folders are paths relative to the
// executable's folder, fixed by the build, so that an installed tree still works after it is moved.
//
//   const CInstallLayout layout(QCoreApplication::applicationDirPath());
//   pluginHost.Load(layout.PluginFile(), strError);
//   InstallTranslations(QLocale(), layout.TranslationsFolder(), qApp);
//
// Thread rules: any thread; each call looks at the file system afresh.

#include <QString>

namespace NolvekHost
{

class CInstallLayout
{
public:
    explicit CInstallLayout(const QString& strExeFolder);

    // The plug-in next to the executable when it is there; else the one in the installed plug-in
    // folder when that folder exists (an installed tree: a missing plug-in is then named there);
    // else the one next to the executable (a build tree whose plug-in is missing).
    QString PluginFile() const;
    // The "translations" folder next to the executable when it is there, else the installed one
    // (which may not exist either: no catalogue is then installed).
    QString TranslationsFolder() const;

    static QString PluginFileName();
    // The installed folders, relative to the executable's folder.
    static QString RelativePluginFolder();
    static QString RelativeTranslationsFolder();

private:
    QString m_strExeFolder;
};

} // namespace NolvekHost

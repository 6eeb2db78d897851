/*
 * Collects the catalogue names in a folder, then loads and installs one translator per name for
 * the locale.
 */
#include "HostTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTranslator>

namespace NolvekHost
{

QStringList InstallTranslations(const QLocale& locale, const QString& strFolder, QObject* pOwner)
{
    QSet<QString> setNames;
    const QStringList listFiles = QDir(strFolder).entryList({QStringLiteral("*_*.qm")}, QDir::Files, QDir::Name);
    // Cut at the first underscore, app_de.qm and app_pt_BR.qm both give "app", which the set keeps
    // once.
    for (const QString& strFile : listFiles)
        setNames.insert(strFile.left(strFile.indexOf(QLatin1Char('_'))));

    QStringList listInstalled;
    QStringList listNames = setNames.values();
    // Qt asks the translator installed last first, so sorting makes the winner for a shared text
    // predictable.
    listNames.sort();
    for (const QString& strName : listNames)
    {
        auto* pTranslator = new QTranslator(pOwner);
        if (pTranslator->load(locale, strName, QStringLiteral("_"), strFolder) &&
            QCoreApplication::installTranslator(pTranslator))
            listInstalled << strName;
        else
            delete pTranslator;
    }
    return listInstalled;
}

} // namespace NolvekHost

#pragma once
// InstallTranslations gives the application the catalogues of the user's language: for every
// catalogue in the folder (files NAME_LANGUAGE.qm, one NAME per component: the plug-in, the
// toolkit...), the best match for the locale's languages is installed, and nothing for a language
// no catalogue has (the texts stay as written).
//
//   const QStringList listNames = InstallTranslations(QLocale(), strExeFolder + "/translations", qApp);
//
// Thread rules: the user-interface thread, once the application object exists.

#include <QLocale>
#include <QString>
#include <QStringList>

class QObject;

namespace NolvekHost
{

// The names of the catalogues installed; the translators are children of pOwner.
QStringList InstallTranslations(const QLocale& locale, const QString& strFolder, QObject* pOwner);

} // namespace NolvekHost

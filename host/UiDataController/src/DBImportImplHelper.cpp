/*
 * Brings the rows of a source database into the database of the given name, which must have a
 * template. Without a target file it builds a new one, imports into its temporary path and only
 * then puts it in place; otherwise the rows go straight into the file that is there. Failures
 * return false with a text, and success clears it.
 */
#include <UiDataController/DBImportImplHelper.h>

#include "DBFileSupport.h"
#include "NewDatabaseFile.h"

#include <UiDataController/DBTemplate.h>
#include <UiDataController/DBUpdate.h>

#include <Base/FileUtil.h>

namespace UiDataController
{

bool CDBImportImplHelper::ImportSingleDB2x(QString& strErrorMsg, const QString& strSourcePath,
                                           const std::string& strDBName)
{
    const CDBTemplate* pTemplate = FindDBTemplate(strDBName);
    if (!pTemplate)
    {
        strErrorMsg = QStringLiteral("Unknown database '%1': there is no template for it")
                          .arg(QString::fromStdString(strDBName));
        return false;
    }

    const std::string strTarget = Base::FileUtil::GetCurExeDirUtf8() + strDBName;
    DatabaseUpdate::CDBUpdate update;
    // A dangling link counts as present, so it takes the direct import below and no new file is
    // built for it.
    if (!detail::PathExists(strTarget))
    {
        // Filled before it is put in place, so that a failed import leaves no file behind.
        detail::CNewDatabaseFile file(strTarget);
        std::string strError;
        if (!file.Build(*pTemplate, strError))
        {
            strErrorMsg = QString::fromStdString(strError);
            return false;
        }
        if (!update.ImportData(strSourcePath.toStdString(), file.TempPath()))
        {
            strErrorMsg = update.GetLastErrorMsg();
            return false;
        }
        // Existing alone leaves the switch: the import then runs again from the source, and the
        // rows in the temporary file are not used.
        switch (file.Place(strError))
        {
        case detail::ECreateResult::Created:
            strErrorMsg.clear();
            return true;
        case detail::ECreateResult::Failed:
            strErrorMsg = QString::fromStdString(strError);
            return false;
        case detail::ECreateResult::Existing:
            break; // made meanwhile: the rows go into that file, as into any present one
        }
    }

    if (!update.ImportData(strSourcePath.toStdString(), strTarget))
    {
        strErrorMsg = update.GetLastErrorMsg();
        return false;
    }
    strErrorMsg.clear();
    return true;
}

} // namespace UiDataController

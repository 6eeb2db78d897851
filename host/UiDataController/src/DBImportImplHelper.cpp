#include <UiDataController/DBImportImplHelper.h>

#include "DBFileSupport.h"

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
    if (!detail::PathExists(strTarget))
    {
        std::string strError;
        if (detail::CreateFromTemplate(*pTemplate, strTarget, strError) == detail::ECreateResult::Failed)
        {
            strErrorMsg = QString::fromStdString(strError);
            return false;
        }
    }

    DatabaseUpdate::CDBUpdate update;
    if (!update.ImportData(strSourcePath.toStdString(), strTarget))
    {
        strErrorMsg = update.GetLastErrorMsg();
        return false;
    }
    strErrorMsg.clear();
    return true;
}

} // namespace UiDataController

/*
 * Binds the framework's database check to the plug-in's own file name and hands row import to a
 * CDBUpdate made for each call.
 */
#include "DBCheckImpl.h"

#include "logical/DatabaseSession/DatabaseConnection.h"

#include <UiDataController/DBUpdate.h>

namespace CorvaneDevicePlugin
{

CDBCheckImpl::CDBCheckImpl() = default;

CDBCheckImpl::~CDBCheckImpl() = default;

bool CDBCheckImpl::Check()
{
    // Passes the member, not a local, because GetErrorMsg is called after the check has returned.
    return CheckSingleDBExisted(m_strErrorMsg, CDatabaseConnection::kDatabaseName);
}

QString CDBCheckImpl::GetErrorMsg() const
{
    return m_strErrorMsg;
}

bool CDBCheckImpl::ImportData(QString& strErrorMsg, const std::string& strSourcePath,
                              const std::string& strTargetPath)
{
    DatabaseUpdate::CDBUpdate update;
    if (update.ImportData(strSourcePath, strTargetPath))
        return true;
    // Written only on failure; after a successful import the caller's string keeps its old
    // content.
    strErrorMsg = update.GetLastErrorMsg();
    return false;
}

} // namespace CorvaneDevicePlugin

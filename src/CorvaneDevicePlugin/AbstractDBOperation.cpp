#include "AbstractDBOperation.h"

#include "logical/DatabaseSession/DatabaseConnection.h"

namespace CorvaneDevicePlugin
{

CAbstractDBOperation::CAbstractDBOperation() = default;

CAbstractDBOperation::~CAbstractDBOperation() = default;

bool CAbstractDBOperation::ImportDB(const QString& strDBPath)
{
    const QString strName = QString::fromLatin1(CDatabaseConnection::kDatabaseName);
    if (!strDBPath.endsWith(strName, Qt::CaseSensitive))
        return false;
    m_strErrorMsg.clear();
    return ImportSingleDB2x(m_strErrorMsg, strDBPath, CDatabaseConnection::kDatabaseName);
}

void CAbstractDBOperation::GetDBNames(std::vector<std::string>& vecNames)
{
    vecNames.clear();
    vecNames.emplace_back(CDatabaseConnection::kDatabaseName);
}

} // namespace CorvaneDevicePlugin

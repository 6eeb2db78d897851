/*
 * Screens an offered path by its ending, then by whether panels are loaded, and leaves the import
 * itself to the inherited ImportSingleDB2x. One constant names the database for all of it.
 */
#include "AbstractDBOperation.h"

#include "PluginContext.h"
#include "logical/DatabaseSession/DatabaseConnection.h"

#include <Base/Log.h>
#include <Base/Singleton.h>

namespace CorvaneDevicePlugin
{

CAbstractDBOperation::CAbstractDBOperation() = default;

CAbstractDBOperation::~CAbstractDBOperation() = default;

bool CAbstractDBOperation::ImportDB(const QString& strDBPath)
{
    const QString strName = QString::fromLatin1(CDatabaseConnection::kDatabaseName);
    // Compares the end of the whole path: "/old/CorvaneDevice" passes, "/old/corvanedevice" does
    // not.
    if (!strDBPath.endsWith(strName, Qt::CaseSensitive))
        return false;
    // Cleared only past the name test, so a declined path keeps the earlier message.
    m_strErrorMsg.clear();
    if (CPluginContext::Instance()->ArePanelsLoaded())
    {
        m_strErrorMsg = QStringLiteral("The import of '%1' is refused while the plug-in's panels are loaded: "
                                       "it would replace the rows under them. Import after Uninit, when no "
                                       "panel is loaded")
                            .arg(strDBPath);
    }
    else if (ImportSingleDB2x(m_strErrorMsg, strDBPath, CDatabaseConnection::kDatabaseName))
        return true;
    // The host's interface carries no message: the log is where the host's user finds it.
    Base::CSingleton<Base::details::CLog>::Instance()->Error(
        "vbk", "ImportDB error, msg: " + m_strErrorMsg.toStdString(), LOG4CXX_LOCATION);
    // Reached by a refusal and a failed import alike; success has returned above.
    return false;
}

void CAbstractDBOperation::GetDBNames(std::vector<std::string>& vecNames)
{
    vecNames.clear();
    vecNames.emplace_back(CDatabaseConnection::kDatabaseName);
}

} // namespace CorvaneDevicePlugin

/*
 * Points NOLVEK_HOME at the temporary folder, then restores the earlier value.
 */
#include "TestHome.h"

#include <QDir>

CTestHome::CTestHome()
{
    m_bHadPrevious = qEnvironmentVariableIsSet("NOLVEK_HOME");
    m_strPrevious = qgetenv("NOLVEK_HOME");
    qputenv("NOLVEK_HOME", Path().toUtf8());
}

CTestHome::~CTestHome()
{
    // A variable that was unset before is removed, not left empty.
    if (m_bHadPrevious)
        qputenv("NOLVEK_HOME", m_strPrevious);
    else
        qunsetenv("NOLVEK_HOME");
}

QString CTestHome::Path() const
{
    // absolutePath() has no trailing slash; FilePath() needs this one to append names directly.
    return QDir(m_dir.path()).absolutePath() + QLatin1Char('/');
}

QString CTestHome::FilePath(const QString& strName) const
{
    return Path() + strName;
}

/*
 * Gives a test its own database file behind the shared connection, and reads that file past the
 * session classes. The constructor stops at the first step that fails and keeps the reason, so
 * m_bReady is set only when it ran to its end. The query helpers go through the shared connection,
 * while DatabaseBytes reads straight from disk.
 */
#include "DatabaseTestHome.h"

#include "DBCheckImpl.h"
#include "logical/DatabaseSession/DatabaseConnection.h"

#include <QFile>

using CorvaneDevicePlugin::CDatabaseConnection;

CDatabaseTestHome::CDatabaseTestHome(EDatabase database)
{
    CDatabaseConnection::ResetForTest();
    if (!m_home.IsValid())
    {
        m_strError = QStringLiteral("no temporary folder");
        return;
    }
    if (database == EDatabase::Checked)
    {
        CorvaneDevicePlugin::CDBCheckImpl check;
        if (!check.Check())
        {
            m_strError = check.GetErrorMsg();
            return;
        }
    }
    m_bReady = true;
}

CDatabaseTestHome::~CDatabaseTestHome()
{
    // This body runs before the members are destroyed, so the connection is reset while the folder
    // object m_home still exists.
    CDatabaseConnection::ResetForTest();
}

int QueryNumber(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql(strSql, params, rs) || rs.IsEOF())
        return -1;
    return rs.GetInt(0);
}

std::string QueryText(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql(strSql, params, rs) || rs.IsEOF())
        return std::string();
    return rs.GetString(0);
}

bool DropKeysAndIndexes(const std::string& strTable)
{
    // WHERE 0 matches no row, so only the columns are copied and the table comes back empty: call
    // this before writing rows. The first statement that fails skips the rest.
    return CDatabaseConnection::ExecuteSql("CREATE TABLE Plain AS SELECT * FROM " + strTable + " WHERE 0") &&
           CDatabaseConnection::ExecuteSql("DROP TABLE " + strTable) &&
           CDatabaseConnection::ExecuteSql("ALTER TABLE Plain RENAME TO " + strTable);
}

QByteArray DatabaseBytes(const QString& strPath)
{
    QByteArray bytes;
    // The empty suffix stands for the database file itself; a file that cannot be opened adds
    // nothing.
    for (const QString& strSuffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
    {
        QFile file(strPath + strSuffix);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

#include "DBFileSupport.h"

#include <Base/StringUtil.h>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>

namespace UiDataController
{
namespace detail
{

namespace
{

std::atomic<unsigned> s_iTempCounter{0};

void RemoveQuietly(const std::string& strPath)
{
    QFile::remove(QString::fromStdString(strPath));
    QFile::remove(QString::fromStdString(strPath + "-journal"));
}

} // namespace

bool PathExists(const std::string& strPath)
{
    // A dangling link counts as present: it must not be created through, nor renamed over.
    const QFileInfo info(QString::fromStdString(strPath));
    return info.exists() || info.isSymLink();
}

bool IsSameFile(const std::string& strPathA, const std::string& strPathB)
{
    const QString strA = QFileInfo(QString::fromStdString(strPathA)).canonicalFilePath();
    return !strA.isEmpty() && strA == QFileInfo(QString::fromStdString(strPathB)).canonicalFilePath();
}

ECreateResult CreateFromTemplate(const CDBTemplate& db, const std::string& strPath, std::string& strError)
{
    const std::string strTemp =
        strPath + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(s_iTempCounter.fetch_add(1));
    RemoveQuietly(strTemp);
    try
    {
        Sqlite3DO::CSQLite3Conn conn;
        conn.Open(strTemp, true, "");
        conn.Begin();
        try
        {
            for (const CDBTableTemplate& table : db.vecTables)
            {
                conn.Execute(table.strCreateSql);
                for (const std::string& strIndex : table.vecIndexSql)
                    conn.Execute(strIndex);
            }
            for (const std::string& strSeed : db.vecSeedSql)
                conn.Execute(strSeed);
            conn.Commit();
        }
        catch (...)
        {
            conn.Rollback();
            throw;
        }
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        RemoveQuietly(strTemp);
        strError = "Cannot create database file '" + strPath + "': " + error.what();
        return ECreateResult::Failed;
    }

    // QFile::rename refuses to replace an existing file.
    if (QFile::rename(QString::fromStdString(strTemp), QString::fromStdString(strPath)))
        return ECreateResult::Created;
    RemoveQuietly(strTemp);
    if (PathExists(strPath))
        return ECreateResult::Existing;
    strError = "Cannot create database file '" + strPath + "': the new file cannot be moved into place";
    return ECreateResult::Failed;
}

std::vector<std::string> ReadColumnNames(Sqlite3DO::CSQLite3Conn& conn, const std::string& strTable)
{
    Sqlite3DO::CSQLite3Recordset rs;
    conn.Execute("SELECT name FROM pragma_table_info(?) ORDER BY cid", {strTable}, rs);
    std::vector<std::string> vecNames;
    vecNames.reserve(rs.GetRowCount());
    for (; !rs.IsEOF(); rs.Next())
        vecNames.push_back(rs.GetString(0));
    return vecNames;
}

std::string QuoteIdentifier(const std::string& strName)
{
    return '"' + Base::StringUtil::StringReplace(strName, "\"", "\"\"") + '"';
}

bool SameIdentifier(const std::string& strA, const std::string& strB)
{
    // SQLite's own comparison of identifiers (ASCII letters only fold), so a match here is a
    // match for SQLite.
    return strA.size() == strB.size() &&
           sqlite3_strnicmp(strA.data(), strB.data(), static_cast<int>(strA.size())) == 0;
}

} // namespace detail
} // namespace UiDataController

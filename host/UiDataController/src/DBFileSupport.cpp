#include "DBFileSupport.h"

#include <QFile>
#include <QFileInfo>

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
    QFile::remove(FromUtf8(strPath));
    QFile::remove(FromUtf8(strPath + "-journal"));
}

} // namespace

QString FromUtf8(const std::string& strText)
{
    return QString::fromUtf8(strText.data(), static_cast<int>(strText.size()));
}

bool PathExists(const std::string& strPath)
{
    // A dangling link counts as present: it must not be created through, nor renamed over.
    const QFileInfo info(FromUtf8(strPath));
    return info.exists() || info.isSymLink();
}

bool IsSameFile(const std::string& strPathA, const std::string& strPathB)
{
    const QString strA = QFileInfo(FromUtf8(strPathA)).canonicalFilePath();
    return !strA.isEmpty() && strA == QFileInfo(FromUtf8(strPathB)).canonicalFilePath();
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
    if (QFile::rename(FromUtf8(strTemp), FromUtf8(strPath)))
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
    std::string strQuoted = "\"";
    for (char c : strName)
    {
        if (c == '"')
            strQuoted += '"';
        strQuoted += c;
    }
    strQuoted += '"';
    return strQuoted;
}

bool SameIdentifier(const std::string& strA, const std::string& strB)
{
    if (strA.size() != strB.size())
        return false;
    for (size_t i = 0; i < strA.size(); ++i)
    {
        char a = strA[i];
        char b = strB[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

} // namespace detail
} // namespace UiDataController

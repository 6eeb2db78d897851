#include "DBFileSupport.h"

#include <Base/StringUtil.h>

#include <QFileInfo>

#include <sqlite3.h>

namespace UiDataController
{
namespace detail
{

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

bool HoldsCredentials(Sqlite3DO::CSQLite3Conn& conn, const CDBTemplate& db)
{
    for (const CDBTableTemplate& table : db.vecTables)
    {
        std::string strCondition;
        for (const CDBColumnTemplate& column : table.vecColumns)
        {
            if (column.bCredential)
                strCondition +=
                    (strCondition.empty() ? "" : " OR ") + QuoteIdentifier(column.strName) + " <> ''";
        }
        // A table that joined the template later may not be there yet: it holds nothing then.
        if (strCondition.empty() || (table.bAddedLater && ReadColumnNames(conn, table.strName).empty()))
            continue;
        Sqlite3DO::CSQLite3Recordset rs;
        conn.Execute("SELECT EXISTS (SELECT 1 FROM " + QuoteIdentifier(table.strName) + " WHERE " +
                         strCondition + ")",
                     rs);
        if (!rs.IsEOF() && rs.GetInt64(0) != 0)
            return true;
    }
    return false;
}

} // namespace detail
} // namespace UiDataController

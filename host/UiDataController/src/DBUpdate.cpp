#include <UiDataController/DBUpdate.h>

#include "DBFileSupport.h"

#include <UiDataController/DBTemplate.h>

#include <Sqlite3DO/SQLite3Conn.h>

#include <sqlite3.h>

namespace DatabaseUpdate
{

namespace
{

using UiDataController::CDBTableTemplate;
using UiDataController::CDBTemplate;
namespace detail = UiDataController::detail;

struct CTableCopy
{
    std::string strName;
    std::vector<std::string> vecColumns; // in the target's order, all present in the source
    bool bSingleRow = false;
};

// Thrown inside ImportData with the text of the message.
struct CImportFailure
{
    std::string strMessage;
};

std::string FileName(const std::string& strPath)
{
    const size_t iSlash = strPath.find_last_of('/');
    return iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1);
}

void OpenOrFail(Sqlite3DO::CSQLite3Conn& conn, const std::string& strPath, const std::string& strRole)
{
    try
    {
        conn.Open(strPath, false, "");
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        if ((error.Code() & 0xff) == SQLITE_NOTADB)
            throw CImportFailure{"The " + strRole + " '" + strPath + "' is not an SQLite database"};
        throw CImportFailure{"The " + strRole + " '" + strPath + "' cannot be opened: " + error.what()};
    }
}

// The tables to copy: those of the target's template, or every table of the target.
std::vector<CTableCopy> TablesOfTarget(Sqlite3DO::CSQLite3Conn& target, const std::string& strTargetPath)
{
    std::vector<CTableCopy> vecTables;
    if (const CDBTemplate* pTemplate = UiDataController::FindDBTemplate(FileName(strTargetPath)))
    {
        for (const CDBTableTemplate& table : pTemplate->vecTables)
            vecTables.push_back(CTableCopy{table.strName, {}, table.bSingleRow});
        return vecTables;
    }
    Sqlite3DO::CSQLite3Recordset rs;
    target.Execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name",
        rs);
    for (; !rs.IsEOF(); rs.Next())
        vecTables.push_back(CTableCopy{rs.GetString(0), {}, false});
    return vecTables;
}

std::string ColumnList(const std::vector<std::string>& vecColumns)
{
    std::string strList;
    for (const std::string& strColumn : vecColumns)
        strList += (strList.empty() ? "" : ", ") + detail::QuoteIdentifier(strColumn);
    return strList;
}

void CopyTable(Sqlite3DO::CSQLite3Conn& source, Sqlite3DO::CSQLite3Conn& target, const CTableCopy& table)
{
    const std::string strTable = detail::QuoteIdentifier(table.strName);
    const std::string strColumns = ColumnList(table.vecColumns);

    Sqlite3DO::CSQLite3Recordset rs;
    source.Execute("SELECT " + strColumns + " FROM " + strTable + (table.bSingleRow ? " LIMIT 1" : ""), rs);
    // A settings row is replaced only by a row: an older file without one keeps the current row.
    if (table.bSingleRow && rs.IsEOF())
        return;

    target.Execute("DELETE FROM " + strTable);
    std::string strInsert = "INSERT INTO " + strTable + " (" + strColumns + ") VALUES (";
    for (size_t i = 0; i < table.vecColumns.size(); ++i)
        strInsert += i == 0 ? "?" : ", ?";
    strInsert += ")";

    Sqlite3DO::CSQLite3Params params(table.vecColumns.size());
    for (; !rs.IsEOF(); rs.Next())
    {
        for (size_t i = 0; i < params.size(); ++i)
            params[i] = rs.GetValue(static_cast<int>(i));
        target.Execute(strInsert, params);
    }
}

} // namespace

CDBUpdate::CDBUpdate() = default;
CDBUpdate::~CDBUpdate() = default;

bool CDBUpdate::ImportData(const std::string& strSourcePath, const std::string& strTargetPath)
{
    m_strLastErrorMsg.clear();
    const std::string strWhat = "Import from '" + strSourcePath + "' into '" + strTargetPath + "'";
    try
    {
        if (detail::IsSameFile(strSourcePath, strTargetPath))
            throw CImportFailure{strWhat + " refused: both are the same file"};
        if (!detail::PathExists(strSourcePath))
            throw CImportFailure{"The import source '" + strSourcePath + "' does not exist"};
        if (!detail::PathExists(strTargetPath))
            throw CImportFailure{"The import target '" + strTargetPath + "' does not exist"};

        Sqlite3DO::CSQLite3Conn source;
        OpenOrFail(source, strSourcePath, "import source");
        Sqlite3DO::CSQLite3Conn target;
        OpenOrFail(target, strTargetPath, "import target");

        std::vector<CTableCopy> vecCopies;
        try
        {
            for (CTableCopy& table : TablesOfTarget(target, strTargetPath))
            {
                const std::vector<std::string> vecSource = detail::ReadColumnNames(source, table.strName);
                const std::vector<std::string> vecTarget = detail::ReadColumnNames(target, table.strName);
                if (vecSource.empty() || vecTarget.empty())
                    continue; // a table the older file did not have yet keeps its rows
                for (const std::string& strColumn : vecTarget)
                {
                    for (const std::string& strSourceColumn : vecSource)
                    {
                        if (detail::SameIdentifier(strColumn, strSourceColumn))
                        {
                            table.vecColumns.push_back(strColumn);
                            break;
                        }
                    }
                }
                if (table.vecColumns.empty())
                {
                    throw CImportFailure{"The import source '" + strSourcePath + "' has a table " +
                                         table.strName + " that shares no column with the target"};
                }
                vecCopies.push_back(std::move(table));
            }
        }
        catch (const Sqlite3DO::CSQlite3Error& error)
        {
            throw CImportFailure{strWhat + " failed reading the tables: " + error.what()};
        }
        if (vecCopies.empty())
        {
            throw CImportFailure{"The import source '" + strSourcePath + "' holds none of the tables of " +
                                 FileName(strTargetPath)};
        }

        // One transaction: the target gets all of the older data or keeps all of its own.
        std::string strTable;
        try
        {
            target.Begin();
            for (const CTableCopy& table : vecCopies)
            {
                strTable = table.strName;
                CopyTable(source, target, table);
            }
            strTable.clear();
            target.Commit();
        }
        catch (const Sqlite3DO::CSQlite3Error& error)
        {
            target.Rollback();
            throw CImportFailure{strWhat + " failed" + (strTable.empty() ? "" : " at table " + strTable) +
                                 ": " + error.what()};
        }
    }
    catch (const CImportFailure& failure)
    {
        m_strLastErrorMsg = QString::fromStdString(failure.strMessage);
        return false;
    }
    return true;
}

} // namespace DatabaseUpdate

#include <UiDataController/DBCheckImplHelper.h>

#include "DBFileSupport.h"

#include <UiDataController/DBTemplate.h>

#include <Base/FileUtil.h>
#include <Sqlite3DO/SQLite3Conn.h>

#include <sqlite3.h>

#include <cstdlib>

namespace UiDataController
{

namespace
{

std::string JoinNames(const std::vector<std::string>& vecNames)
{
    std::string strList;
    for (const std::string& strName : vecNames)
        strList += (strList.empty() ? "" : ", ") + strName;
    return "(" + strList + ")";
}

// The older installation's file of the same name, when the host names one.
std::string ImportSourceFor(const std::string& strDBName)
{
    const char* szFolder = std::getenv("NOLVEK_IMPORT_FROM");
    if (!szFolder || !*szFolder)
        return std::string();
    std::string strFolder(szFolder);
    if (strFolder.back() != '/')
        strFolder += '/';
    return strFolder + strDBName;
}

// Empty when the file at strPath fits db; else what is wrong with it.
std::string VerifyFile(const CDBTemplate& db, const std::string& strPath)
{
    const std::string strFile = "Database file '" + strPath + "'";
    Sqlite3DO::CSQLite3Conn conn;
    try
    {
        conn.Open(strPath, false, "");
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        if ((error.Code() & 0xff) == SQLITE_NOTADB)
            return strFile + " is not an SQLite database";
        return strFile + " cannot be read: " + error.what();
    }

    try
    {
        for (const CDBTableTemplate& table : db.vecTables)
        {
            const std::vector<std::string> vecActual = detail::ReadColumnNames(conn, table.strName);
            if (vecActual.empty())
                return strFile + " lacks the table " + table.strName;

            std::vector<std::string> vecExpected;
            for (const CDBColumnTemplate& column : table.vecColumns)
                vecExpected.push_back(column.strName);
            bool bSame = vecActual.size() == vecExpected.size();
            for (size_t i = 0; bSame && i < vecActual.size(); ++i)
                bSame = detail::SameIdentifier(vecActual[i], vecExpected[i]);
            if (!bSame)
            {
                return strFile + ": table " + table.strName + " has the columns " + JoinNames(vecActual) +
                       " instead of " + JoinNames(vecExpected);
            }
        }
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        return strFile + " cannot be read: " + error.what();
    }

    // Writing must work too, or every change the user makes would be lost without a word. Taking
    // the write lock is not enough (SQLite grants it on a read-only file): rewrite one header
    // value with itself, which needs the journal and the file, and roll back.
    try
    {
        conn.Begin();
        try
        {
            Sqlite3DO::CSQLite3Recordset rs;
            conn.Execute("PRAGMA main.user_version", rs);
            conn.Execute("PRAGMA main.user_version = " + std::to_string(rs.GetInt64(0)));
        }
        catch (...)
        {
            conn.Rollback();
            throw;
        }
        conn.Rollback();
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        return strFile + " cannot be written: " + error.what();
    }

    // Files made before an index joined the template get it now; the lookups of the readers
    // depend on it. Present indexes make these statements no-ops that write nothing.
    try
    {
        conn.Begin();
        try
        {
            for (const CDBTableTemplate& table : db.vecTables)
            {
                for (const std::string& strIndex : table.vecIndexSql)
                    conn.Execute(strIndex);
            }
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
        return strFile + " cannot be brought up to date: " + error.what();
    }
    return std::string();
}

} // namespace

CDBCheckImplHelper::~CDBCheckImplHelper() = default;

bool CDBCheckImplHelper::CheckSingleDBExisted(QString& strErrorMsg, const std::string& strDBName)
{
    const CDBTemplate* pTemplate = FindDBTemplate(strDBName);
    if (!pTemplate)
    {
        strErrorMsg = QStringLiteral("Unknown database '%1': there is no template for it")
                          .arg(QString::fromStdString(strDBName));
        return false;
    }

    const std::string strPath = Base::FileUtil::GetCurExeDirUtf8() + strDBName;
    if (!detail::PathExists(strPath))
    {
        std::string strError;
        switch (detail::CreateFromTemplate(*pTemplate, strPath, strError))
        {
        case detail::ECreateResult::Failed:
            strErrorMsg = QString::fromStdString(strError);
            return false;
        case detail::ECreateResult::Existing:
            break; // made by someone else meanwhile: check it like any present file
        case detail::ECreateResult::Created:
        {
            const std::string strSource = ImportSourceFor(strDBName);
            if (!strSource.empty() && detail::PathExists(strSource) &&
                !detail::IsSameFile(strSource, strPath))
            {
                QString strImportError;
                if (!ImportData(strImportError, strSource, strPath))
                {
                    strErrorMsg = strImportError.isEmpty() ? QStringLiteral("Cannot import '%1' into '%2'")
                                                                 .arg(QString::fromStdString(strSource),
                                                                      QString::fromStdString(strPath))
                                                           : strImportError;
                    return false;
                }
            }
            strErrorMsg.clear();
            return true;
        }
        }
    }

    const std::string strProblem = VerifyFile(*pTemplate, strPath);
    if (!strProblem.empty())
    {
        strErrorMsg = QString::fromStdString(strProblem);
        return false;
    }
    strErrorMsg.clear();
    return true;
}

} // namespace UiDataController

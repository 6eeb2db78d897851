#include <UiDataController/DBCheckImplHelper.h>

#include "DBFileSupport.h"
#include "NewDatabaseFile.h"
#include "ScopedTransaction.h"

#include <UiDataController/DBTemplate.h>

#include <Base/Encrypt.h>
#include <Base/FileUtil.h>
#include <Sqlite3DO/SQLite3Conn.h>

#include <sqlite3.h>

#include <algorithm>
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

// Empty when the key file can serve a database that holds credentials (bHoldsCredentials) or may
// come to hold them; else why not. A missing key is made at the first save, but only while no
// value needs the lost one: making it then would orphan every stored credential for good.
std::string KeyProblem(bool bHoldsCredentials, const std::string& strPath)
{
    const std::string strKeyFile = Base::Encrypt::KeyFilePath();
    const Base::Encrypt::CKeyFileStatus status = Base::Encrypt::CheckKeyFile(strKeyFile);
    if (status.eState == Base::Encrypt::EKeyFileState::kUsable)
        return std::string();
    if (status.eState == Base::Encrypt::EKeyFileState::kMissing)
    {
        if (!bHoldsCredentials)
            return std::string();
        return "The credential key file '" + strKeyFile + "' is missing, but the database file '" + strPath +
               "' holds credentials encrypted with it: restore that key file (the database is left as it is, "
               "so its credentials come back with the key), or move the database file aside to start afresh "
               "without them";
    }
    return status.strProblem + " (it encrypts the credentials of the database file '" + strPath + "')";
}

// Empty when the file at strPath fits db; else what is wrong with it. The file is only read until
// every check has passed; it is written only when a table that joined the template later, an index
// or a seed row is missing, so that a start never takes the write lock that a reader elsewhere
// would block.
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

    std::vector<std::string> vecRepairs;
    // Tables that joined the template after this file was made: created among the repairs, with
    // their indexes and seed rows, so the file is upgraded and keeps every row it has.
    std::vector<const CDBTableTemplate*> vecAdded;
    bool bHoldsCredentials = false;
    try
    {
        for (const CDBTableTemplate& table : db.vecTables)
        {
            const std::vector<std::string> vecActual = detail::ReadColumnNames(conn, table.strName);
            if (vecActual.empty() && table.bAddedLater)
            {
                vecAdded.push_back(&table);
                vecRepairs.push_back(table.strCreateSql);
                for (const CDBIndexTemplate& index : table.vecIndexes)
                    vecRepairs.push_back(index.strCreateSql);
                vecRepairs.insert(vecRepairs.end(), table.vecSeedSql.begin(), table.vecSeedSql.end());
                continue;
            }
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

        // The schema can be intact while data pages are not; such a file would load nothing, or
        // half, without a word.
        Sqlite3DO::CSQLite3Recordset rs;
        conn.Execute("PRAGMA quick_check(1)", rs);
        std::string strVerdict = rs.IsEOF() ? std::string("no answer") : rs.GetString(0);
        if (strVerdict != "ok")
        {
            // One line, as every message of the check.
            std::replace(strVerdict.begin(), strVerdict.end(), '\n', ' ');
            return strFile + " is damaged (quick_check: " + strVerdict +
                   "); it is left as it is: restore a copy, or move it aside to start afresh";
        }

        // Files made before an index joined the template get it; the readers' lookups depend on
        // it. A settings table that lost its one row gets the seed row back.
        for (const CDBTableTemplate& table : db.vecTables)
        {
            if (std::find(vecAdded.begin(), vecAdded.end(), &table) != vecAdded.end())
                continue; // made whole above
            for (const CDBIndexTemplate& index : table.vecIndexes)
            {
                conn.Execute("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?)",
                             {index.strName}, rs);
                if (rs.GetInt64(0) == 0)
                    vecRepairs.push_back(index.strCreateSql);
            }
            if (table.bSingleRow && !table.vecSeedSql.empty())
            {
                conn.Execute("SELECT EXISTS (SELECT 1 FROM " + detail::QuoteIdentifier(table.strName) + ")",
                             rs);
                if (rs.GetInt64(0) == 0)
                    vecRepairs.insert(vecRepairs.end(), table.vecSeedSql.begin(), table.vecSeedSql.end());
            }
        }
        bHoldsCredentials = detail::HoldsCredentials(conn, db);
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        return strFile + " cannot be read: " + error.what();
    }

    const std::string strKeyProblem = KeyProblem(bHoldsCredentials, strPath);
    if (!strKeyProblem.empty())
        return strKeyProblem;

    // Writing must work too, or every change the user makes would be lost without a word. Taking
    // the write lock is not enough (SQLite grants it on a read-only file): with nothing to repair,
    // rewrite one header value with itself, which needs the journal and the file, and roll back.
    try
    {
        detail::CScopedTransaction transaction(conn);
        if (vecRepairs.empty())
        {
            Sqlite3DO::CSQLite3Recordset rs;
            conn.Execute("PRAGMA main.user_version", rs);
            conn.Execute("PRAGMA main.user_version = " + std::to_string(rs.GetInt64(0)));
            return std::string(); // the transaction rolls back
        }
        for (const std::string& strRepair : vecRepairs)
            conn.Execute(strRepair);
        transaction.Commit();
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        return strFile + (vecRepairs.empty() ? " cannot be written: " : " cannot be brought up to date: ") +
               error.what();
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
    std::string strProblem;
    if (detail::PathExists(strPath))
        strProblem = VerifyFile(*pTemplate, strPath);
    else
    {
        // A key file that is there must work before anything is made with it; a missing one is
        // made by the first value encoded.
        strProblem = KeyProblem(false, strPath);
        if (!strProblem.empty())
        {
            strErrorMsg = QString::fromStdString(strProblem);
            return false;
        }
        // The older installation's rows go into the new file before it is put in place: a failed
        // import leaves no file, and the next start tries again.
        detail::CNewDatabaseFile file(strPath);
        if (!file.Build(*pTemplate, strProblem))
        {
            strErrorMsg = QString::fromStdString(strProblem);
            return false;
        }
        const std::string strSource = ImportSourceFor(strDBName);
        if (!strSource.empty() && detail::PathExists(strSource))
        {
            QString strImportError;
            if (!ImportData(strImportError, strSource, file.TempPath()))
            {
                strErrorMsg = strImportError.isEmpty() ? QStringLiteral("Cannot import '%1' into '%2'")
                                                             .arg(QString::fromStdString(strSource),
                                                                  QString::fromStdString(strPath))
                                                       : strImportError;
                return false;
            }
        }
        switch (file.Place(strProblem))
        {
        case detail::ECreateResult::Failed:
            break;
        case detail::ECreateResult::Existing:
            // Made by someone else meanwhile: checked like any present file, and ours dropped.
            strProblem = VerifyFile(*pTemplate, strPath);
            break;
        case detail::ECreateResult::Created:
            break;
        }
    }

    if (!strProblem.empty())
    {
        strErrorMsg = QString::fromStdString(strProblem);
        return false;
    }
    strErrorMsg.clear();
    return true;
}

} // namespace UiDataController

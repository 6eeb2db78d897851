/*
 * Builds a database in a temporary folder and links the finished file to its real path. Build must
 * succeed before Place; both clear away the temporary through RemoveTemporary, as does the
 * destructor.
 */
#include "NewDatabaseFile.h"

#include "ScopedTransaction.h"

#include <Sqlite3DO/SQLite3Conn.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace UiDataController
{
namespace detail
{

namespace
{

// This is the GNU strerror_r: it returns the text, which need not be in szBuffer, so the return
// value is what counts.
std::string ErrorText(int iError)
{
    char szBuffer[256];
    return ::strerror_r(iError, szBuffer, sizeof(szBuffer));
}

std::string FileName(const std::string& strPath)
{
    const size_t iSlash = strPath.find_last_of('/');
    return iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1);
}

} // namespace

CNewDatabaseFile::CNewDatabaseFile(std::string strPath) : m_strPath(std::move(strPath)) {}

CNewDatabaseFile::~CNewDatabaseFile()
{
    RemoveTemporary();
}

bool CNewDatabaseFile::Build(const CDBTemplate& db, std::string& strError)
{
    // A repeated Build starts afresh and drops the earlier temporary.
    RemoveTemporary();
    const std::string strWhat = "Cannot create database file '" + m_strPath + "': ";
    std::vector<char> folder(m_strPath.begin(), m_strPath.end());
    const char kSuffix[] = ".new-XXXXXX";
    // sizeof includes the terminating zero that mkdtemp needs. "/d/a.db" becomes
    // "/d/a.db.new-XXXXXX", and mkdtemp replaces the X's in this buffer. The folder lies beside
    // the target because link() cannot cross file systems.
    folder.insert(folder.end(), kSuffix, kSuffix + sizeof(kSuffix));
    if (!::mkdtemp(folder.data()))
    {
        strError = strWhat + ErrorText(errno);
        return false;
    }
    m_strTempFolder = folder.data();
    const std::string strTemp = m_strTempFolder + "/" + FileName(m_strPath);
    try
    {
        Sqlite3DO::CSQLite3Conn conn;
        conn.Open(strTemp, true, "");
        CScopedTransaction transaction(conn);
        for (const CDBTableTemplate& table : db.vecTables)
        {
            conn.Execute(table.strCreateSql);
            for (const CDBIndexTemplate& index : table.vecIndexes)
                conn.Execute(index.strCreateSql);
            for (const std::string& strSeed : table.vecSeedSql)
                conn.Execute(strSeed);
        }
        transaction.Commit();
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        m_strTempPath = strTemp; // so that RemoveTemporary finds it
        RemoveTemporary();
        strError = strWhat + error.what();
        return false;
    }
    // Set only after the commit: Place takes an empty path to mean that nothing was built.
    m_strTempPath = strTemp;
    return true;
}

ECreateResult CNewDatabaseFile::Place(std::string& strError)
{
    if (m_strTempPath.empty())
    {
        strError = "Cannot create database file '" + m_strPath + "': it was not built";
        return ECreateResult::Failed;
    }
    ECreateResult eResult = ECreateResult::Created;
    if (::link(m_strTempPath.c_str(), m_strPath.c_str()) != 0)
    {
        // Saved at once, since later calls may change errno.
        const int iError = errno;
        if (iError == EEXIST)
            eResult = ECreateResult::Existing;
        else
        {
            strError = "Cannot create database file '" + m_strPath +
                       "': the new file cannot be moved into place: " + ErrorText(iError);
            eResult = ECreateResult::Failed;
        }
    }
    // After a successful link the file has two names; removing the temporary one leaves the data
    // at m_strPath.
    RemoveTemporary();
    return eResult;
}

void CNewDatabaseFile::RemoveTemporary()
{
    if (!m_strTempPath.empty())
    {
        ::unlink(m_strTempPath.c_str());
        ::unlink((m_strTempPath + "-journal").c_str());
        m_strTempPath.clear();
    }
    // rmdir removes only an empty folder, so the files have to go first.
    if (!m_strTempFolder.empty())
    {
        ::rmdir(m_strTempFolder.c_str());
        m_strTempFolder.clear();
    }
}

} // namespace detail
} // namespace UiDataController

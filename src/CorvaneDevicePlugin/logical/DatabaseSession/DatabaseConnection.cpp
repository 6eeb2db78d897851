#include "logical/DatabaseSession/DatabaseConnection.h"

#include <Base/FileUtil.h>
#include <Sqlite3DO/SQlite3Error.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace CorvaneDevicePlugin
{

namespace
{

// The slot is read without the mutex on every statement; only its creation is serialised.
std::atomic<Sqlite3DO::CSQLite3Conn*> g_pConnection{nullptr};

std::mutex& CreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Owns the connection until process exit. It is a function-local static first reached when the
// connection is created, so it is destroyed in reverse order of first use like the other
// process-wide objects, after everything created later that might still issue a statement.
struct CConnectionOwner
{
    std::unique_ptr<Sqlite3DO::CSQLite3Conn> pConnection;
    ~CConnectionOwner() { g_pConnection.store(nullptr); }
};

CConnectionOwner& Owner()
{
    static CConnectionOwner owner;
    return owner;
}

} // namespace

const char* const CDatabaseConnection::kDatabaseName = "CorvaneDevice";

std::string CDatabaseConnection::DatabasePath()
{
    return Base::FileUtil::GetCurExeDirUtf8() + kDatabaseName;
}

Sqlite3DO::CSQLite3Conn* CDatabaseConnection::Instance()
{
    Sqlite3DO::CSQLite3Conn* pConnection = g_pConnection.load(std::memory_order_acquire);
    if (pConnection)
        return pConnection;
    std::lock_guard<std::mutex> lock(CreationMutex());
    pConnection = g_pConnection.load(std::memory_order_relaxed);
    if (pConnection)
        return pConnection;
    auto pNew = std::make_unique<Sqlite3DO::CSQLite3Conn>();
    try
    {
        pNew->Open(DatabasePath(), true, "");
    }
    catch (const Sqlite3DO::CSQlite3Error&)
    {
        // Kept all the same: every statement on it fails, which the sessions already handle.
    }
    CConnectionOwner& owner = Owner();
    owner.pConnection = std::move(pNew);
    pConnection = owner.pConnection.get();
    g_pConnection.store(pConnection, std::memory_order_release);
    return pConnection;
}

bool CDatabaseConnection::ExecuteSql(const std::string& strSql)
{
    try
    {
        return Instance()->Execute(strSql);
    }
    catch (const Sqlite3DO::CSQlite3Error&)
    {
        return false;
    }
}

bool CDatabaseConnection::ExecuteSql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params)
{
    try
    {
        return Instance()->Execute(strSql, params);
    }
    catch (const Sqlite3DO::CSQlite3Error&)
    {
        return false;
    }
}

bool CDatabaseConnection::QuerySql(const std::string& strSql, Sqlite3DO::CSQLite3Recordset& rs)
{
    return QuerySql(strSql, Sqlite3DO::CSQLite3Params(), rs);
}

bool CDatabaseConnection::QuerySql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params,
                                   Sqlite3DO::CSQLite3Recordset& rs)
{
    try
    {
        return Instance()->Execute(strSql, params, rs);
    }
    catch (const Sqlite3DO::CSQlite3Error&)
    {
        // A query that failed half-way must not hand its partial rows to a session.
        rs = Sqlite3DO::CSQLite3Recordset();
        return false;
    }
}

int CDatabaseConnection::QueryFirstInt(const std::string& strSql, int iWhenNoRow)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!QuerySql(strSql, rs) || rs.IsEOF())
        return iWhenNoRow;
    return rs.GetInt(0);
}

void CDatabaseConnection::ResetForTest()
{
    std::lock_guard<std::mutex> lock(CreationMutex());
    g_pConnection.store(nullptr);
    Owner().pConnection.reset();
}

} // namespace CorvaneDevicePlugin

#include "logical/DatabaseSession/DatabaseConnection.h"

#include <Base/FileUtil.h>
#include <Base/Log.h>
#include <Base/LogFormat.h>
#include <Base/Singleton.h>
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

// The one place a database error is written down. The error's text holds SQLite's message and
// the statement's text with its placeholders; the bound values are not part of it.
void LogError(const Sqlite3DO::CSQlite3Error& error)
{
    Base::CSingleton<Base::details::CLog>::Instance()->Error(
        "vbk", Base::FormatLogMessage("database error %d: %s", error.Code(), error.what()), LOG4CXX_LOCATION);
}

// Runs fn; a database error becomes false and a log entry.
template <class FRun> bool Guarded(FRun fn)
{
    try
    {
        return fn();
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        LogError(error);
        return false;
    }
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
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        // Kept all the same: every statement on it fails, which the sessions already handle.
        LogError(error);
    }
    CConnectionOwner& owner = Owner();
    owner.pConnection = std::move(pNew);
    pConnection = owner.pConnection.get();
    g_pConnection.store(pConnection, std::memory_order_release);
    return pConnection;
}

bool CDatabaseConnection::ExecuteSql(const std::string& strSql)
{
    return Guarded([&] { return Instance()->Execute(strSql); });
}

bool CDatabaseConnection::ExecuteSql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params)
{
    return Guarded([&] { return Instance()->Execute(strSql, params); });
}

bool CDatabaseConnection::ChangeRow(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params)
{
    return Guarded([&] { return Instance()->ExecuteChanges(strSql, params) > 0; });
}

bool CDatabaseConnection::QuerySql(const std::string& strSql, Sqlite3DO::CSQLite3Recordset& rs)
{
    return QuerySql(strSql, Sqlite3DO::CSQLite3Params(), rs);
}

bool CDatabaseConnection::QuerySql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params,
                                   Sqlite3DO::CSQLite3Recordset& rs)
{
    const bool bDone = Guarded([&] { return Instance()->Execute(strSql, params, rs); });
    if (!bDone)
        rs = Sqlite3DO::CSQLite3Recordset(); // a query that failed half-way hands over no rows
    return bDone;
}

bool CDatabaseConnection::QueryRows(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params,
                                    const Sqlite3DO::CSQLite3Conn::FRow& onRow)
{
    return Guarded(
        [&]
        {
            Instance()->Query(strSql, params, onRow);
            return true;
        });
}

bool CDatabaseConnection::QueryFirstInt(const std::string& strSql, int& iValue)
{
    return QueryRows(strSql, {},
                     [&iValue](const Sqlite3DO::CSQLite3Row& row)
                     {
                         iValue = row.GetInt(0);
                         return false;
                     });
}

bool CDatabaseConnection::Begin()
{
    return Guarded(
        []
        {
            Instance()->Begin();
            return true;
        });
}

bool CDatabaseConnection::Commit()
{
    return Guarded(
        []
        {
            Instance()->Commit();
            return true;
        });
}

void CDatabaseConnection::Rollback()
{
    Instance()->Rollback();
}

void CDatabaseConnection::ResetForTest()
{
    std::lock_guard<std::mutex> lock(CreationMutex());
    g_pConnection.store(nullptr);
    Owner().pConnection.reset();
}

} // namespace CorvaneDevicePlugin

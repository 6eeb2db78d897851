#pragma once
// CDatabaseConnection is the plug-in's one connection to its database file, GetCurExeDirUtf8()
// followed directly by "CorvaneDevice". Every session runs its statements through it.
//
//   Sqlite3DO::CSQLite3Recordset rs;
//   if (CDatabaseConnection::QuerySql("SELECT * FROM Zone WHERE DeviceID = ?", {int64_t(7)}, rs))
//       ...
//
// The connection is opened on first use and lives until process exit. A file that cannot be
// opened still leaves a connection behind, on which every statement fails: the plug-in then loads
// and stores nothing, and nobody needs to test for a missing connection. ExecuteSql and QuerySql
// turn the host library's exceptions into false, so no database error leaves the sessions.
//
// Thread rules: any thread. Instance() creates exactly one connection even when called from two
// threads at once. The connection is serialized, and a transaction (CDatabaseTransaction) keeps
// other threads' statements out until it ends, so statements need no lock of their own here.

#include <Sqlite3DO/SQLite3Conn.h>
#include <Sqlite3DO/SQLite3Recordset.h>
#include <Sqlite3DO/SQLite3Value.h>

#include <string>

namespace CorvaneDevicePlugin
{

class CDatabaseConnection
{
public:
    CDatabaseConnection() = delete;

    // The name of the database file inside the host's data folder, and the name under which the
    // host's database framework checks and imports it.
    static const char* const kDatabaseName;

    // The shared connection; never null.
    static Sqlite3DO::CSQLite3Conn* Instance();
    // The path the connection opens: GetCurExeDirUtf8() + kDatabaseName.
    static std::string DatabasePath();

    // Run one statement; false when it failed.
    static bool ExecuteSql(const std::string& strSql);
    static bool ExecuteSql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params);
    // Run one query; afterwards rs stands on the first result row or at its end. On failure rs is
    // left empty.
    static bool QuerySql(const std::string& strSql, Sqlite3DO::CSQLite3Recordset& rs);
    static bool QuerySql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params,
                         Sqlite3DO::CSQLite3Recordset& rs);
    // Column 0 of the first row of a query (0 for NULL); iWhenNoRow when the query failed or
    // gave no row.
    static int QueryFirstInt(const std::string& strSql, int iWhenNoRow);

    // Closes and forgets the shared connection, so that the next Instance() opens the file of the
    // data folder in force then. Tests give every case a data folder of its own; nothing else may
    // call this, and no statement or transaction may be running on another thread meanwhile.
    static void ResetForTest();
};

} // namespace CorvaneDevicePlugin

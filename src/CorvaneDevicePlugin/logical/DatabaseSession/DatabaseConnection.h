#pragma once
// CDatabaseConnection is the plug-in's one connection to its database file, GetCurExeDirUtf8()
// followed directly by "CorvaneDevice". Every session runs its statements through it.
//
//   CDatabaseConnection::QueryRows("SELECT * FROM Zone WHERE DeviceID = ?", {int64_t(7)},
//                                  [&](const Sqlite3DO::CSQLite3Row& row) { ...; return true; });
//
// The connection is opened on first use and lives until process exit. A file that cannot be
// opened still leaves a connection behind, on which every statement fails: the plug-in then loads
// and stores nothing, and nobody needs to test for a missing connection. The calls here turn the
// host library's exceptions into false, so no database error leaves the sessions; and since false
// alone would hide why, each failure (the open too) is written to the host log as one Error entry
// (tag "vbk") with SQLite's message and the statement's text. Bound values never reach the log:
// they may be credentials or names the user typed.
//
// Thread rules: any thread. Instance() creates exactly one connection even when called from two
// threads at once. The connection is serialized, and a transaction (CDatabaseTransaction) keeps
// other threads' statements out until it ends, so statements need no lock of their own here.

#include <Sqlite3DO/SQLite3Conn.h>
#include <Sqlite3DO/SQLite3Recordset.h>
#include <Sqlite3DO/SQLite3Row.h>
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
    // Run one statement that is meant to change a row (an UPDATE or DELETE by key); false when it
    // failed or matched no row, so that a change of a row that is gone is not taken for done.
    static bool ChangeRow(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params);
    // Run one query; afterwards rs stands on the first result row or at its end. On failure rs is
    // left empty. The whole result is copied: for many rows use QueryRows.
    static bool QuerySql(const std::string& strSql, Sqlite3DO::CSQLite3Recordset& rs);
    static bool QuerySql(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params,
                         Sqlite3DO::CSQLite3Recordset& rs);
    // Run one query and hand each row to onRow while it steps (see CSQLite3Conn::Query); false
    // when it failed, possibly after some rows were handed over: the caller drops what it built.
    static bool QueryRows(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params,
                          const Sqlite3DO::CSQLite3Conn::FRow& onRow);
    // Column 0 of the first row into iValue (0 for NULL); iValue is untouched when the query gave
    // no row. False when the query failed.
    static bool QueryFirstInt(const std::string& strSql, int& iValue);

    // The transaction calls of the shared connection, for CDatabaseTransaction: false (and
    // logged) when the connection refused.
    static bool Begin();
    static bool Commit();
    static void Rollback();

    // Closes and forgets the shared connection, so that the next Instance() opens the file of the
    // data folder in force then. Tests give every case a data folder of its own; nothing else may
    // call this, and no statement or transaction may be running on another thread meanwhile.
    static void ResetForTest();
};

} // namespace CorvaneDevicePlugin

#pragma once
// CSQLite3Conn is one connection to an SQLite database file, shared by every thread of the
// process that works on that file.
//
//   CSQLite3Conn conn;
//   conn.Open(strPath, true, "");
//   conn.Begin();
//   conn.Execute("INSERT INTO Zone (ID, Name) VALUES (?, ?)", {int64_t(1), std::string("Shop's door")});
//   conn.Commit();
//
// Values always travel as bound parameters, never pasted into the text, and a text holds exactly
// one statement: a second statement is refused, so a value can never turn into SQL. Prepared
// statements are kept by their text and reused, because the callers run the same few statements
// many times with different values.
//
// Every Execute answers true or throws CSQlite3Error: the connection not open, a statement that
// does not prepare, a step that fails, parameters that do not match the placeholders. The error's
// text holds SQLite's message and the statement's text, never a bound value.
//
// Transactions nest on one thread: an inner Begin joins the open transaction, and only the
// outermost Commit stores. A transaction is failed as a whole, and stays failed until its
// outermost Rollback, when
//   - SQLite ended it by itself after an error (a full disk, out of memory: it then rolls the
//     whole transaction back, and the statements that follow would otherwise autocommit one by
//     one), or
//   - an inner level was rolled back (its part cannot be taken out alone, so nothing is stored).
// While it is failed every statement and every Commit throws (SQLITE_ABORT_ROLLBACK); each level
// still ends with its own Rollback.
//
// Thread rules: every call may come from any thread. A transaction belongs to the thread that
// called Begin(): from Begin() to its Commit() or Rollback() that thread holds the connection,
// and statements and Begin() calls of other threads wait until the transaction ends instead of
// running or nesting inside it. Commit() and Rollback() must be called on the thread that called
// Begin(). A Commit() that fails leaves its level open (and the connection held) so that the
// caller can Rollback().

#include <Sqlite3DO/SQLite3Recordset.h>
#include <Sqlite3DO/SQLite3Row.h>
#include <Sqlite3DO/SQLite3Value.h>
#include <Sqlite3DO/SQlite3Error.h>
#include <Sqlite3DO/Sqlite3DOExport.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Sqlite3DO
{

class SQLITE3DO_EXPORT CSQLite3Conn
{
public:
    // Counters of the statement cache, for benchmarks and tests of the reuse.
    struct CStatementStats
    {
        uint64_t iPrepared = 0; // statements compiled from their text
        uint64_t iReused = 0;   // executions that found their statement in the cache
        size_t iCached = 0;     // statements held right now
    };

    CSQLite3Conn();
    // Closes the file; an open transaction is rolled back.
    ~CSQLite3Conn();
    CSQLite3Conn(const CSQLite3Conn&) = delete;
    CSQLite3Conn& operator=(const CSQLite3Conn&) = delete;

    // Opens the database file at strPath (UTF-8), creating an empty one when bCreate is true and
    // the file is missing. The file is read once, so a file that is not a database is refused
    // here. strKey is reserved for encrypted files, which this library does not support: it must
    // be empty. Throws CSQlite3Error; the connection is then not open.
    void Open(const std::string& strPath, bool bCreate, const std::string& strKey);
    bool IsOpen() const;
    // Finalizes the cached statements and closes the file; an open transaction is rolled back.
    void Close();

    bool Execute(const std::string& strSql);
    bool Execute(const std::string& strSql, CSQLite3Recordset& rs);
    bool Execute(const std::string& strSql, const CSQLite3Params& params);
    bool Execute(const std::string& strSql, const CSQLite3Params& params, CSQLite3Recordset& rs);
    // Runs one statement and answers how many rows it inserted, changed or deleted (rows changed
    // by triggers not counted; 0 for a statement that changes none by its nature).
    int64_t ExecuteChanges(const std::string& strSql, const CSQLite3Params& params);

    // Calls onRow for each result row while the statement steps, so that the caller builds its
    // records without a copy of the whole result in between; onRow answers false to stop early.
    // onRow must not run statements on this connection (that is refused with SQLITE_MISUSE). An
    // exception thrown by onRow ends the query and passes through; a failed step throws after the
    // rows before it were handed over, so a caller that must not keep part of a result discards
    // what it built when this throws.
    using FRow = std::function<bool(const CSQLite3Row&)>;
    void Query(const std::string& strSql, const CSQLite3Params& params, const FRow& onRow);

    // Starts a write transaction (the file's write lock is taken at once, so that the
    // transaction cannot fail half-way because another connection wrote first), or, on the
    // thread whose transaction is open, an inner level of it. Throws when it cannot start, also
    // when the open transaction has failed; the connection is then not held by this call.
    void Begin();
    // Ends the innermost level; the outermost one stores the transaction. Throws when there is no
    // transaction of this thread, when it has failed, or when the commit fails; except in the
    // first case the level stays open until Rollback.
    void Commit();
    // Ends the innermost level of this thread's transaction, if any, and releases its hold of the
    // connection; never throws. The transaction's changes are undone at once, and an outer level
    // left open is failed.
    void Rollback() noexcept;

    // The path given to the last Open.
    const std::string& Path() const { return m_strPath; }

    CStatementStats StatementStats() const;

private:
    class CImpl;

    // Runs one statement with the connection held; pParams, pRs and pOnRow may be null. Answers
    // the rows the statement changed.
    int64_t Run(const std::string& strSql, const CSQLite3Params* pParams, CSQLite3Recordset* pRs,
                const FRow* pOnRow = nullptr);

    // Held for every call and by each transaction level from Begin() to Commit()/Rollback();
    // recursive so that the transaction's own statements and inner levels pass.
    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<CImpl> m_pImpl;
    std::atomic<bool> m_bOpen{false};
    std::string m_strPath;
};

} // namespace Sqlite3DO

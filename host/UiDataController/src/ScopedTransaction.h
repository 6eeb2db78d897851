#pragma once
// CScopedTransaction is one write transaction on a connection of the database framework's own: it
// begins on construction and, unless Commit() or Rollback() ended it, is rolled back when it goes
// out of scope, also when a statement inside it threw.
//
//   CScopedTransaction transaction(conn); // throws CSQlite3Error when it cannot begin
//   conn.Execute(...);
//   transaction.Commit();                 // throws; the destructor then rolls back
//
// Thread rules: create, end and destroy it on one thread, the one that runs its statements.

#include <Sqlite3DO/SQLite3Conn.h>

namespace UiDataController
{
namespace detail
{

class CScopedTransaction
{
public:
    explicit CScopedTransaction(Sqlite3DO::CSQLite3Conn& conn) : m_conn(conn) { m_conn.Begin(); }
    ~CScopedTransaction()
    {
        if (!m_bEnded)
            m_conn.Rollback();
    }
    CScopedTransaction(const CScopedTransaction&) = delete;
    CScopedTransaction& operator=(const CScopedTransaction&) = delete;

    void Commit()
    {
        m_conn.Commit();
        m_bEnded = true;
    }
    void Rollback() noexcept
    {
        m_conn.Rollback();
        m_bEnded = true;
    }

private:
    Sqlite3DO::CSQLite3Conn& m_conn;
    bool m_bEnded = false;
};

} // namespace detail
} // namespace UiDataController

// Transactions of CSQLite3Conn: commit and rollback, a commit that fails, and statements of other
// threads, which must wait for the transaction instead of landing inside it.

#include <Sqlite3DO/SQLite3Conn.h>

#include <TestHome.h>

#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Sqlite3DO;

namespace
{

// A statement run on a thread of its own; a connection left held by a transaction shows as a
// thread that never finishes (Finished() stays false) rather than as a hung test.
class COtherThread
{
public:
    explicit COtherThread(std::function<void()> fn)
        : m_thread(
              [this, fn]
              {
                  m_bStarted = true;
                  try
                  {
                      fn();
                  }
                  catch (const CSQlite3Error& error)
                  {
                      m_iErrorCode = error.Code();
                  }
                  m_bFinished = true;
              })
    {
    }
    ~COtherThread()
    {
        if (m_bFinished)
            m_thread.join();
        else
            m_thread.detach(); // the test has failed already; do not hang it as well
    }

    bool Started() const { return m_bStarted; }
    bool Finished() const { return m_bFinished; }
    int ErrorCode() const { return m_iErrorCode; }

private:
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bFinished{false};
    std::atomic<int> m_iErrorCode{0};
    std::thread m_thread;
};

} // namespace

class tst_SQLite3Transaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commitKeepsRollbackDrops_data();
    void commitKeepsRollbackDrops();
    void failedCommitStaysOpenUntilRollback();
    void otherThreadWaitsForTransaction_data();
    void otherThreadWaitsForTransaction();
    void misuseIsRefusedAndReleases();
    void closeInsideTransactionRollsBack();
    void transactionEndedBySqliteStaysFailed();
    void nestedCommitsWithOuter();
    void nestedRollbackFailsOuter_data();
    void nestedRollbackFailsOuter();
    void otherThreadNeverJoinsNested();

private:
    int Count(CSQLite3Conn& conn, const std::string& strWhere = "1");
    std::string DbPath() const { return m_pHome->FilePath("test.db").toStdString(); }

    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CSQLite3Conn> m_pConn;
};

void tst_SQLite3Transaction::init()
{
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
    m_pConn = std::make_unique<CSQLite3Conn>();
    m_pConn->Open(DbPath(), true, "");
    m_pConn->Execute("CREATE TABLE Zone (ID INTEGER PRIMARY KEY, Name TEXT)");
}

void tst_SQLite3Transaction::cleanup()
{
    m_pConn.reset();
    m_pHome.reset();
}

int tst_SQLite3Transaction::Count(CSQLite3Conn& conn, const std::string& strWhere)
{
    CSQLite3Recordset rs;
    conn.Execute("SELECT count(*) FROM Zone WHERE " + strWhere, rs);
    return rs.GetInt(0);
}

void tst_SQLite3Transaction::commitKeepsRollbackDrops_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("commit") << true;
    QTest::newRow("rollback") << false;
}

void tst_SQLite3Transaction::commitKeepsRollbackDrops()
{
    QFETCH(bool, commit);
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (?, ?)", {int64_t(1), std::string("a")});
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (?, ?)", {int64_t(2), std::string("b")});
    if (commit)
        m_pConn->Commit();
    else
        m_pConn->Rollback();

    // A second connection sees what reached the file.
    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader), commit ? 2 : 0);
}

void tst_SQLite3Transaction::failedCommitStaysOpenUntilRollback()
{
    // A deferred foreign key is checked only at COMMIT: the commit itself fails.
    m_pConn->Execute("PRAGMA foreign_keys = ON");
    m_pConn->Execute("CREATE TABLE Child (ID INTEGER PRIMARY KEY, "
                     "ZoneID INTEGER REFERENCES Zone(ID) DEFERRABLE INITIALLY DEFERRED)");

    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'kept until rollback')");
    m_pConn->Execute("INSERT INTO Child (ID, ZoneID) VALUES (1, 99)");
    try
    {
        m_pConn->Commit();
        QFAIL("commit with a dangling reference succeeded");
    }
    catch (const CSQlite3Error& error)
    {
        QCOMPARE(error.Code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    // Still inside the transaction: its rows are visible to it and it can be rolled back.
    QCOMPARE(Count(*m_pConn), 1);
    m_pConn->Rollback();
    QCOMPARE(Count(*m_pConn), 0);

    // The connection is free again: another thread's write runs, and the next transaction lands.
    COtherThread other([this] { m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (5, 'other')"); });
    QTRY_VERIFY(other.Finished());
    QCOMPARE(other.ErrorCode(), 0);
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (6, 'next')");
    m_pConn->Commit();

    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader), 2);
    QCOMPARE(Count(reader, "ID = 1"), 0);
}

void tst_SQLite3Transaction::otherThreadWaitsForTransaction_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("commit") << true;
    QTest::newRow("rollback") << false;
}

void tst_SQLite3Transaction::otherThreadWaitsForTransaction()
{
    QFETCH(bool, commit);

    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'transaction')");

    COtherThread other([this] { m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (2, 'other')"); });
    QTRY_VERIFY(other.Started());
    // Give the other thread every chance to slip in between the transaction's statements.
    for (int64_t i = 100; i < 400; ++i)
    {
        m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (?, 'transaction')", {i});
        std::this_thread::yield();
    }
    QVERIFY2(!other.Finished(), "another thread's statement ran inside the open transaction");
    QCOMPARE(Count(*m_pConn, "ID = 2"), 0);

    if (commit)
        m_pConn->Commit();
    else
        m_pConn->Rollback();
    QTRY_VERIFY(other.Finished());
    QCOMPARE(other.ErrorCode(), 0);

    // The other thread's row landed after the transaction, on its own, whatever became of it.
    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader, "ID = 2"), 1);
    QCOMPARE(Count(reader, "Name = 'transaction'"), commit ? 301 : 0);
}

void tst_SQLite3Transaction::misuseIsRefusedAndReleases()
{
    try
    {
        m_pConn->Commit();
        QFAIL("commit without a transaction succeeded");
    }
    catch (const CSQlite3Error& error)
    {
        QCOMPARE(error.Code(), SQLITE_MISUSE);
    }
    m_pConn->Rollback(); // nothing to roll back: harmless

    // A Begin refused because the database is not open takes no hold of its own.
    CSQLite3Conn closed;
    try
    {
        closed.Begin();
        QFAIL("Begin on a closed connection succeeded");
    }
    catch (const CSQlite3Error& error)
    {
        QCOMPARE(error.Code(), SQLITE_MISUSE);
    }
    COtherThread other([&closed] { closed.Rollback(); });
    QTRY_VERIFY(other.Finished());
}

void tst_SQLite3Transaction::closeInsideTransactionRollsBack()
{
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID) VALUES (1)");
    m_pConn->Close();

    COtherThread other([this] { m_pConn->Open(DbPath(), false, ""); });
    QTRY_VERIFY(other.Finished());
    QCOMPARE(other.ErrorCode(), 0);
    QCOMPARE(Count(*m_pConn), 0);
}

// A full disk makes SQLite roll the whole transaction back by itself. The connection must not go
// on as if it were still inside it: later statements would autocommit one by one and part of a
// transaction that its caller sees fail would be stored.
void tst_SQLite3Transaction::transactionEndedBySqliteStaysFailed()
{
    m_pConn->Begin();
    CSQLite3Recordset rs;
    m_pConn->Execute("PRAGMA page_count", rs);
    // The file may not grow beyond what it holds now: the pages the inserts need are refused.
    m_pConn->Execute("PRAGMA max_page_count = " + std::to_string(rs.GetInt64(0) + 2));
    const std::string strPadding(200, 'x');
    int iFailed = 0;
    int iFirstCode = 0;
    std::vector<int> vecLaterCodes;
    for (int64_t i = 1; i <= 1024; ++i)
    {
        try
        {
            m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (?, ?)", {i, strPadding});
        }
        catch (const CSQlite3Error& error)
        {
            if (iFailed++ == 0)
                iFirstCode = error.Code();
            else
                vecLaterCodes.push_back(error.Code());
        }
    }
    QCOMPARE(iFirstCode & 0xff, SQLITE_FULL);
    QVERIFY2(iFailed > 1, "statements after the failure ran on their own");
    for (int iCode : vecLaterCodes)
        QCOMPARE(iCode, SQLITE_ABORT_ROLLBACK);
    // Reads are refused as well: they would see a state the transaction never had.
    QVERIFY_EXCEPTION_THROWN(m_pConn->Execute("SELECT count(*) FROM Zone", rs), CSQlite3Error);
    QVERIFY_EXCEPTION_THROWN(m_pConn->Commit(), CSQlite3Error);
    m_pConn->Rollback();

    m_pConn->Execute("PRAGMA max_page_count = 1073741823");
    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader), 0);
    // After the rollback the connection works normally again.
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'after')");
    m_pConn->Commit();
    QCOMPARE(Count(reader), 1);
}

// An inner Begin on the transaction's own thread joins the transaction; only the outer Commit
// stores, and the connection is free once the outer one ends.
void tst_SQLite3Transaction::nestedCommitsWithOuter()
{
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'outer')");
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (2, 'inner')");
    m_pConn->Commit();

    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader), 0); // the inner commit stored nothing yet
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (3, 'outer again')");
    m_pConn->Commit();
    QCOMPARE(Count(reader), 3);

    COtherThread other([this] { m_pConn->Execute("INSERT INTO Zone (ID) VALUES (4)"); });
    QTRY_VERIFY(other.Finished());
    QCOMPARE(other.ErrorCode(), 0);
    QCOMPARE(Count(reader), 4);
}

void tst_SQLite3Transaction::nestedRollbackFailsOuter_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("inner") << 2;
    QTest::newRow("innermost of three") << 3;
}

// An inner rollback fails the whole transaction: the outer one's statements and its Commit fail,
// and nothing of either level is stored.
void tst_SQLite3Transaction::nestedRollbackFailsOuter()
{
    QFETCH(int, depth);
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'outer')");
    for (int i = 1; i < depth; ++i)
        m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (2, 'inner')");
    m_pConn->Rollback();
    for (int i = 2; i < depth; ++i)
    {
        // The levels between are failed too: their Commit refuses, their Rollback ends them.
        QVERIFY_EXCEPTION_THROWN(m_pConn->Commit(), CSQlite3Error);
        m_pConn->Rollback();
    }

    try
    {
        m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (3, 'outer after inner failed')");
        QFAIL("a statement ran after the inner transaction failed");
    }
    catch (const CSQlite3Error& error)
    {
        QCOMPARE(error.Code(), SQLITE_ABORT_ROLLBACK);
    }
    QVERIFY_EXCEPTION_THROWN(m_pConn->Commit(), CSQlite3Error);
    m_pConn->Rollback();

    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader), 0);
    COtherThread other([this] { m_pConn->Execute("INSERT INTO Zone (ID) VALUES (4)"); });
    QTRY_VERIFY(other.Finished());
    QCOMPARE(other.ErrorCode(), 0);
    QCOMPARE(Count(reader), 1);
}

// Nesting is per thread: a Begin of another thread waits for the whole transaction, inner levels
// included, instead of nesting into it.
void tst_SQLite3Transaction::otherThreadNeverJoinsNested()
{
    m_pConn->Begin();
    m_pConn->Begin();
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'mine')");

    COtherThread other(
        [this]
        {
            m_pConn->Begin();
            m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (2, 'other')");
            m_pConn->Rollback();
        });
    QTRY_VERIFY(other.Started());
    for (int64_t i = 100; i < 200; ++i)
    {
        m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (?, 'mine')", {i});
        std::this_thread::yield();
    }
    m_pConn->Commit(); // the inner level
    for (int64_t i = 200; i < 300; ++i)
    {
        m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (?, 'mine')", {i});
        std::this_thread::yield();
    }
    QVERIFY2(!other.Finished(), "another thread's transaction ran inside this one");
    m_pConn->Commit();
    QTRY_VERIFY(other.Finished());
    QCOMPARE(other.ErrorCode(), 0);

    // The other thread's rollback took only its own row.
    CSQLite3Conn reader;
    reader.Open(DbPath(), false, "");
    QCOMPARE(Count(reader), 201);
    QCOMPARE(Count(reader, "ID = 2"), 0);
}

QTEST_GUILESS_MAIN(tst_SQLite3Transaction)
#include "tst_sqlite3transaction.moc"

// The shared connection and its transactions: one connection per process, database errors
// turned into false, a file that cannot be opened, and transactions that never stay open.

#include "DatabaseTestHome.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SqlValue.h"
#include "logical/DatabaseSession/SystemModeSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <Base/LogCapture.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace CorvaneDevicePlugin;

namespace
{

CorvaneDeviceInfo Panel(int iID)
{
    CorvaneDeviceInfo info;
    info.ID = iID;
    return info;
}

// The stored panels; -1 when the table cannot be read.
int PanelCount()
{
    std::vector<CorvaneDeviceInfo> vecPanels;
    if (!CorvaneDeviceSession::Query(vecPanels))
        return -1;
    return static_cast<int>(vecPanels.size());
}

int ZoneCount()
{
    return QueryNumber("SELECT COUNT(*) FROM Zone");
}

ZoneInfo Zone(int iID, const std::string& strName = "zone")
{
    ZoneInfo info;
    info.ID = iID;
    info.DeviceID = 1;
    CopyToField(info.Name, strName);
    info.No = iID;
    return info;
}

int MaxID()
{
    int iMaxID = -1;
    return CorvaneDeviceSession::GetMaxID(iMaxID) ? iMaxID : -1;
}

// Runs fn on a thread of its own and answers whether it finished within the time: a statement of
// another thread waits while a transaction holds the connection, so a transaction left open shows
// up as a thread that never finishes.
bool RunOnOtherThread(std::function<void()> fn, int iTimeoutMs = 10000)
{
    std::unique_ptr<QThread> pThread(QThread::create(std::move(fn)));
    pThread->start();
    if (pThread->wait(iTimeoutMs))
        return true;
    pThread.release(); // still blocked: leak it rather than destroy a running thread
    return false;
}

} // namespace

class TestDatabaseConnection : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_pHome.reset(); }

    void oneConnectionForAllThreads()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        constexpr int kThreads = 8;
        std::atomic<int> iWaiting{kThreads};
        std::vector<Sqlite3DO::CSQLite3Conn*> vecSeen(kThreads, nullptr);
        std::vector<std::thread> vecThreads;
        for (int i = 0; i < kThreads; ++i)
            vecThreads.emplace_back(
                [&, i]
                {
                    --iWaiting;
                    while (iWaiting.load() > 0)
                        std::this_thread::yield();
                    vecSeen[i] = CDatabaseConnection::Instance();
                });
        for (std::thread& thread : vecThreads)
            thread.join();
        QVERIFY(vecSeen[0] != nullptr);
        for (Sqlite3DO::CSQLite3Conn* pSeen : vecSeen)
            QCOMPARE(pSeen, vecSeen[0]);
        QCOMPARE(CDatabaseConnection::Instance(), vecSeen[0]);
        QVERIFY(vecSeen[0]->IsOpen());
        QCOMPARE(QString::fromStdString(vecSeen[0]->Path()), m_pHome->DatabasePath());
    }

    void errorsBecomeFalse()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        Sqlite3DO::CSQLite3Recordset rs;
        QVERIFY(!CDatabaseConnection::QuerySql("SELECT * FROM NoSuchTable", rs));
        QVERIFY(rs.IsEOF());
        QVERIFY(!CDatabaseConnection::ExecuteSql("UPDATE SystemMode SET Mode = 5; DELETE FROM SystemMode"));
        QCOMPARE(SystemModeSession::Query(), 0);
        QVERIFY(CDatabaseConnection::QuerySql("SELECT * FROM SystemMode", rs));
        QVERIFY(!rs.IsEOF());
    }

    void unusableFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not a database") << "not a database";
        QTest::newRow("a folder") << "a folder";
    }
    // No panels, no rows written, no exception: the connection exists and every statement fails.
    void unusableFile()
    {
        QFETCH(QString, kind);
        m_pHome = std::make_unique<CDatabaseTestHome>(CDatabaseTestHome::EDatabase::None);
        QVERIFY(m_pHome->IsReady());
        const QString strPath = m_pHome->DatabasePath();
        const QByteArray junk(4096, 'j');
        if (kind == QLatin1String("not a database"))
        {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(junk);
        }
        else if (kind == QLatin1String("a folder"))
        {
            QVERIFY(QDir().mkpath(strPath));
        }

        QVERIFY(CDatabaseConnection::Instance() != nullptr);
        // Reads fail rather than show an empty table (a missing file is made, but without tables).
        QCOMPARE(PanelCount(), -1);
        QCOMPARE(MaxID(), -1);
        QVERIFY(!CorvaneDeviceSession::Insert(Panel(1)));
        QCOMPARE(PanelCount(), -1);
        QCOMPARE(SystemModeSession::Query(), -1);

        if (kind != QLatin1String("missing"))
        {
            CDatabaseTransaction transaction; // nothing to begin on
            QVERIFY(!transaction.IsActive());
            QVERIFY(!transaction.Commit());
        }
        if (kind == QLatin1String("not a database"))
        {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), junk);
        }
    }

    void commitStoresAndDestructionRollsBack()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        {
            CDatabaseTransaction transaction;
            QVERIFY(transaction.IsActive());
            QVERIFY(CorvaneDeviceSession::Insert(Panel(1)));
            QVERIFY(transaction.Commit());
            QVERIFY(!transaction.IsActive());
        }
        {
            CDatabaseTransaction transaction;
            QVERIFY(CorvaneDeviceSession::Insert(Panel(2)));
            QCOMPARE(PanelCount(), 2); // the transaction's own thread sees its rows
        }
        QCOMPARE(PanelCount(), 1);
        // Nothing holds the connection any more.
        QVERIFY(RunOnOtherThread([] { CorvaneDeviceSession::Insert(Panel(3)); }));
        QCOMPARE(PanelCount(), 2);
    }

    // A commit that fails is rolled back at once: none of its rows stay, and the next write, from
    // another thread too, lands instead of waiting for a transaction nobody will end.
    void failedCommitRollsBack()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        // A deferred foreign key is checked only at commit, which is the one way to make COMMIT
        // itself fail on demand.
        QVERIFY(CDatabaseConnection::ExecuteSql("PRAGMA foreign_keys = ON"));
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
        QVERIFY(CDatabaseConnection::ExecuteSql(
            "CREATE TABLE Child (ParentID INTEGER REFERENCES Parent(ID) DEFERRABLE INITIALLY DEFERRED)"));

        CDatabaseTransaction transaction;
        QVERIFY(transaction.IsActive());
        QVERIFY(CorvaneDeviceSession::Insert(Panel(1)));
        QVERIFY(CDatabaseConnection::ExecuteSql("INSERT INTO Child (ParentID) VALUES (99)"));
        QVERIFY(!transaction.Commit());
        QVERIFY(!transaction.IsActive());

        QCOMPARE(PanelCount(), 0);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM Child"), 0);
        QVERIFY(RunOnOtherThread([] { CorvaneDeviceSession::Insert(Panel(2)); }));
        QCOMPARE(PanelCount(), 1);
        QCOMPARE(MaxID(), 2);
    }

    // A full disk makes SQLite roll the transaction back by itself half-way through. The rest of
    // it must not be stored row by row while its caller is told it failed.
    void fullDiskFailsWholeTransaction()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        QVERIFY(ZoneSession::Insert(Zone(1, "stored before")));
        {
            CDatabaseTransaction transaction;
            QVERIFY(transaction.IsActive());
            const int iPages = QueryNumber("PRAGMA page_count");
            QVERIFY(CDatabaseConnection::ExecuteSql("PRAGMA max_page_count = " + std::to_string(iPages + 2)));
            int iStored = 0;
            int iRefused = 0;
            for (int iID = 2; iID <= 1025; ++iID)
            {
                if (ZoneSession::Insert(Zone(iID, std::string(60, 'z'))))
                    QVERIFY2(iRefused == 0, "a statement ran after the transaction had failed");
                else
                    ++iRefused;
                iStored += iRefused == 0;
            }
            QVERIFY(iStored > 0);
            QVERIFY(iRefused > 1);
            QCOMPARE(QueryNumber("SELECT COUNT(*) FROM Zone"), -1); // reads are refused too
            QVERIFY(!transaction.Commit());
        }
        QVERIFY(CDatabaseConnection::ExecuteSql("PRAGMA max_page_count = 1073741823"));
        QCOMPARE(ZoneCount(), 1);
        // Nothing holds the connection, and the next transaction works.
        QVERIFY(RunOnOtherThread([] { ZoneSession::Insert(Zone(2)); }));
        QCOMPARE(ZoneCount(), 2);
    }

    void nestedTransactions_data()
    {
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<bool>("outerCommits");
        QTest::addColumn<int>("zones");
        QTest::newRow("both commit") << true << true << 3;
        QTest::newRow("inner fails") << false << false << 0;
    }
    // An inner transaction joins the outer one: only the outer Commit stores, and an inner one that
    // fails fails the whole (the outer one's rows go too, and so does what it runs afterwards).
    void nestedTransactions()
    {
        QFETCH(bool, innerCommits);
        QFETCH(bool, outerCommits);
        QFETCH(int, zones);
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        {
            CDatabaseTransaction outer;
            QVERIFY(outer.IsActive());
            QVERIFY(ZoneSession::Insert(Zone(1)));
            {
                CDatabaseTransaction inner;
                QVERIFY(inner.IsActive());
                QVERIFY(ZoneSession::Insert(Zone(2)));
                if (innerCommits)
                    QVERIFY(inner.Commit());
            }
            QCOMPARE(ZoneSession::Insert(Zone(3)), innerCommits);
            CDatabaseTransaction afterInner;
            QCOMPARE(afterInner.IsActive(), innerCommits);
            QCOMPARE(afterInner.Commit(), innerCommits);
            QCOMPARE(outer.Commit(), outerCommits);
        }
        QCOMPARE(ZoneCount(), zones);
        QVERIFY(RunOnOtherThread([] { ZoneSession::Insert(Zone(9)); }));
        QCOMPARE(ZoneCount(), zones + 1);
    }

    // Nesting is per thread: another thread's transaction waits for the whole of this one instead
    // of joining it, and its failure takes none of this one's rows.
    void otherThreadWaitsForNestedTransaction()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        std::atomic<bool> bOtherStarted{false};
        std::atomic<bool> bOtherDone{false};
        std::atomic<bool> bOtherWasActive{false};
        std::unique_ptr<QThread> pOther;
        {
            CDatabaseTransaction outer;
            CDatabaseTransaction inner;
            QVERIFY(inner.IsActive());
            QVERIFY(ZoneSession::Insert(Zone(1)));
            pOther.reset(QThread::create(
                [&]
                {
                    bOtherStarted = true;
                    CDatabaseTransaction other; // destroyed without Commit: rolls back
                    bOtherWasActive = other.IsActive();
                    ZoneSession::Insert(Zone(2));
                    bOtherDone = true;
                }));
            pOther->start();
            QTRY_VERIFY(bOtherStarted);
            for (int iID = 10; iID < 110; ++iID)
            {
                QVERIFY(ZoneSession::Insert(Zone(iID)));
                QThread::yieldCurrentThread();
            }
            QVERIFY(inner.Commit());
            QVERIFY(!bOtherDone);
            QVERIFY(outer.Commit());
        }
        QVERIFY(pOther->wait(10000));
        QVERIFY(bOtherWasActive);
        QCOMPARE(ZoneCount(), 101);
        QCOMPARE(QueryNumber("SELECT COUNT(*) FROM Zone WHERE ID = 2"), 0);
    }

    void failedStatementIsLogged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("constraint") << "INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (?, 1, ?, 1)"
                                    << "UNIQUE constraint failed: Zone.ID";
        QTest::newRow("no such table") << "INSERT INTO NoSuchTable (ID, Name) VALUES (?, ?)"
                                       << "no such table: NoSuchTable";
        QTest::newRow("type") << "INSERT INTO Zone (Name, ID) VALUES (?, ?)"
                              << "datatype mismatch";
    }
    // One Error entry per failed statement, with the statement's text and SQLite's message; the
    // values bound to it (a name a user typed, a credential) never reach the log.
    void failedStatementIsLogged()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        QVERIFY(ZoneSession::Insert(Zone(1)));
        const std::string strSecret = "secret-4711-value";
        const bool bNameFirst = sql.contains(QLatin1String("(Name, ID)"));

        Base::test::CLogCapture capture("vbk");
        const Sqlite3DO::CSQLite3Params params =
            bNameFirst ? Sqlite3DO::CSQLite3Params{SqlValue::Text(strSecret), SqlValue::Text(strSecret)}
                       : Sqlite3DO::CSQLite3Params{SqlValue::Int(1), SqlValue::Text(strSecret)};
        QVERIFY(!CDatabaseConnection::ExecuteSql(sql.toStdString(), params));
        const auto vecEntries = capture.Entries();
        QCOMPARE(vecEntries.size(), size_t(1));
        const QString strLogged = QString::fromStdString(vecEntries[0].message);
        QCOMPARE(QString::fromStdString(vecEntries[0].level), QStringLiteral("ERROR"));
        QVERIFY2(strLogged.contains(sql), qPrintable(strLogged));
        QVERIFY2(strLogged.contains(message), qPrintable(strLogged));
        QVERIFY2(!strLogged.contains(QString::fromStdString(strSecret)), qPrintable(strLogged));
        QVERIFY(QString::fromStdString(vecEntries[0].file).endsWith(QLatin1String("DatabaseConnection.cpp")));
    }

    // Reads, queries and transaction calls that fail are logged the same way, each once; what
    // did not fail (a change that found no row) is not.
    void everyFailureLoggedOnce()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY(m_pHome->IsReady());
        Base::test::CLogCapture capture("vbk");
        QVERIFY(!ZoneSession::Update("nobody", 1, 42));
        QVERIFY(capture.Entries().empty());

        QVERIFY(CDatabaseConnection::ExecuteSql("ALTER TABLE Zone RENAME TO Away"));
        std::vector<ZoneInfo> vecZones;
        QVERIFY(!ZoneSession::Query(1, vecZones));
        int iMaxID = 0;
        QVERIFY(!ZoneSession::GetMaxID(iMaxID));
        {
            CDatabaseTransaction outer;
            QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM Away"));
            outer.Rollback(); // nothing failed yet: no entry
        }
        QVERIFY(!CDatabaseConnection::Commit());
        const auto vecEntries = capture.Entries();
        QCOMPARE(vecEntries.size(), size_t(3));
        QVERIFY(QString::fromStdString(vecEntries[0].message)
                    .contains(QLatin1String("FROM Zone WHERE DeviceID")));
        QVERIFY(QString::fromStdString(vecEntries[1].message)
                    .contains(QLatin1String("SELECT MAX(ID) FROM Zone")));
        QVERIFY(QString::fromStdString(vecEntries[2].message).contains(QLatin1String("no transaction")));
    }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(TestDatabaseConnection)
#include "tst_databaseconnection.moc"

// The shared connection and its transactions: one connection per process, database errors
// turned into false, a file that cannot be opened, and transactions that never stay open.

#include "DatabaseTestHome.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/SystemModeSession.h"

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

int PanelCount()
{
    std::vector<CorvaneDeviceInfo> vecPanels;
    CorvaneDeviceSession::Query(vecPanels);
    return static_cast<int>(vecPanels.size());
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
        QCOMPARE(PanelCount(), 0);
        QCOMPARE(CorvaneDeviceSession::GetMaxID(), 0);
        QVERIFY(!CorvaneDeviceSession::Insert(Panel(1)));
        QCOMPARE(PanelCount(), 0);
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
        QCOMPARE(CorvaneDeviceSession::GetMaxID(), 2);
    }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(TestDatabaseConnection)
#include "tst_databaseconnection.moc"

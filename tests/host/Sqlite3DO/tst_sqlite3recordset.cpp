// How a CSQLite3Recordset reads: NULLs, conversions, the end-of-rows state, columns.

#include <Sqlite3DO/SQLite3Conn.h>

#include <TestHome.h>

#include <QtTest>

using namespace Sqlite3DO;

// Runs small queries against a SQLite database and checks what the recordset reports: its
// position, row and column counts, names and converted values. Qt Test calls init() before and
// cleanup() after each test function and each of its data rows, so every case begins with an empty
// four-column Zone table and no case sees another's rows. The functions ending in _data supply the
// rows that the function of the same name fetches by column name. Execute fills a recordset passed
// to it, and the checks then read it through column indexes that start at 0.
class tst_SQLite3Recordset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshRecordsetIsAtEnd();
    void maxOfEmptyTableReadsZero();
    void nullReadsZeroAndEmpty();
    void walksRowsToEnd();
    void readsPastEndAndOutOfRange();
    void conversions_data();
    void conversions();
    void columnNames();
    void columnNamesAfterSchemaChange_data();
    void columnNamesAfterSchemaChange();
    void newQueryReplacesRows();

private:
    // Declared before the connection because members are destroyed in reverse order: the
    // connection goes first here too, as in cleanup().
    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CSQLite3Conn> m_pConn;
};

void tst_SQLite3Recordset::init()
{
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
    m_pConn = std::make_unique<CSQLite3Conn>();
    m_pConn->Open(m_pHome->FilePath("test.db").toStdString(), true, "");
    m_pConn->Execute("CREATE TABLE Zone (ID INTEGER PRIMARY KEY, DeviceID INTEGER, Name TEXT, No INTEGER)");
}

void tst_SQLite3Recordset::cleanup()
{
    m_pConn.reset();
    m_pHome.reset();
}

void tst_SQLite3Recordset::freshRecordsetIsAtEnd()
{
    CSQLite3Recordset rs;
    QVERIFY(rs.IsEOF());
    QVERIFY(!rs.Next());
    QCOMPARE(rs.GetRowCount(), size_t(0));
    QCOMPARE(rs.GetColumnCount(), 0);
    QCOMPARE(rs.GetInt(0), 0);
}

void tst_SQLite3Recordset::maxOfEmptyTableReadsZero()
{
    CSQLite3Recordset rs;
    // An aggregate without GROUP BY yields one row even over an empty table, here holding NULL. So
    // the recordset is not at its end, yet its value reads as 0, and MAX plus one gives 1.
    QVERIFY(m_pConn->Execute("SELECT MAX(ID) FROM Zone", rs));
    QVERIFY(!rs.IsEOF());
    QVERIFY(rs.IsNull(0));
    QCOMPARE(rs.GetInt(0), 0);
    QCOMPARE(rs.GetInt(0) + 1, 1);

    // And a query with no rows at all stands at its end.
    QVERIFY(m_pConn->Execute("SELECT * FROM Zone WHERE DeviceID = ?", {int64_t(5)}, rs));
    QVERIFY(rs.IsEOF());
    // The columns are known without a row: SELECT * still reports the four of Zone.
    QCOMPARE(rs.GetColumnCount(), 4);
}

void tst_SQLite3Recordset::nullReadsZeroAndEmpty()
{
    m_pConn->Execute("INSERT INTO Zone (ID) VALUES (1)");
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT * FROM Zone", rs);
    QVERIFY(!rs.IsNull(0));
    // Starts at 1 because column 0 is the ID that was inserted; the three columns left out of the
    // INSERT are NULL.
    for (int iColumn = 1; iColumn < 4; ++iColumn)
    {
        QVERIFY(rs.IsNull(iColumn));
        QCOMPARE(rs.GetInt(iColumn), 0);
        QCOMPARE(rs.GetInt64(iColumn), int64_t(0));
        QCOMPARE(rs.GetString(iColumn), std::string());
    }
}

void tst_SQLite3Recordset::walksRowsToEnd()
{
    for (int64_t i = 1; i <= 3; ++i)
        m_pConn->Execute("INSERT INTO Zone (ID, No) VALUES (?, ?)", {i, i * 100});
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT ID, No FROM Zone ORDER BY ID", rs);
    QCOMPARE(rs.GetRowCount(), size_t(3));

    std::vector<int> vecSeen;
    // Execute already leaves the recordset on the first row, so the loop reads before it calls
    // Next(). Calling Next() first would lose the 100.
    while (!rs.IsEOF())
    {
        vecSeen.push_back(rs.GetInt(1));
        rs.Next();
    }
    QCOMPARE(vecSeen, (std::vector<int>{100, 200, 300}));
    QVERIFY(!rs.Next()); // stays at its end
    QVERIFY(rs.IsEOF());
}

void tst_SQLite3Recordset::readsPastEndAndOutOfRange()
{
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (4, 'z')");
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT ID, Name FROM Zone", rs);
    // Only columns 0 and 1 exist. Indexes on either side of them give the same zero, NULL or empty
    // string as a NULL value, without an exception.
    QCOMPARE(rs.GetInt(-1), 0);
    QCOMPARE(rs.GetInt(2), 0);
    QVERIFY(rs.IsNull(2));
    QCOMPARE(rs.GetString(7), std::string());
    // The only row is left behind here, so the 4 and 'z' it held must no longer be readable.
    QVERIFY(!rs.Next());
    QCOMPARE(rs.GetInt(0), 0);
    QCOMPARE(rs.GetString(1), std::string());
}

void tst_SQLite3Recordset::conversions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("asInt64");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<QString>("asString");

    QTest::newRow("integer") << "42" << qint64(42) << 42 << "42";
    QTest::newRow("negative") << "-7" << qint64(-7) << -7 << "-7";
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1.
    QTest::newRow("wide integer keeps low bits as int")
        << "4294967297" << qint64(4294967297LL) << 1 << "4294967297";
    QTest::newRow("real truncates") << "2.75" << qint64(2) << 2 << "2.75";
    QTest::newRow("whole real keeps its point") << "3.0" << qint64(3) << 3 << "3.0";
    // The numeric reads skip the leading space and stop at the first letter, giving 12, while the
    // string keeps all its characters.
    QTest::newRow("text number") << "' 12abc'" << qint64(12) << 12 << " 12abc";
    QTest::newRow("text without number") << "'abc'" << qint64(0) << 0 << "abc";
}

void tst_SQLite3Recordset::conversions()
{
    QFETCH(QString, expression);
    QFETCH(qint64, asInt64);
    QFETCH(int, asInt);
    QFETCH(QString, asString);

    CSQLite3Recordset rs;
    // The expression becomes part of the SQL as it stands, which is why the text cases carry their
    // own quotes. Without a table, no column affinity can change the value's type.
    m_pConn->Execute("SELECT " + expression.toStdString(), rs);
    // The cast matters where qint64 and int64_t are different 64-bit types, since QCOMPARE wants
    // both sides to be of one type.
    QCOMPARE(rs.GetInt64(0), int64_t(asInt64));
    QCOMPARE(rs.GetInt(0), asInt);
    QCOMPARE(QString::fromStdString(rs.GetString(0)), asString);
}

void tst_SQLite3Recordset::columnNames()
{
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT * FROM Zone", rs);
    QCOMPARE(rs.GetColumnCount(), 4);
    QCOMPARE(rs.GetColumnName(0), std::string("ID"));
    QCOMPARE(rs.GetColumnName(3), std::string("No"));
    QCOMPARE(rs.GetColumnName(4), std::string());
}

void tst_SQLite3Recordset::columnNamesAfterSchemaChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("withRow");
    QTest::newRow("column added, rows") << "ALTER TABLE Zone ADD COLUMN Visible INTEGER DEFAULT 1"
                                        << QStringList{"ID", "DeviceID", "Name", "No", "Visible"} << true;
    QTest::newRow("column added, no rows") << "ALTER TABLE Zone ADD COLUMN Visible INTEGER DEFAULT 1"
                                           << QStringList{"ID", "DeviceID", "Name", "No", "Visible"} << false;
    QTest::newRow("table made again")
        << "CREATE TABLE Zone (Key INTEGER, Label TEXT)" << QStringList{"Key", "Label"} << true;
}

// The cached statement of "SELECT *" is compiled again by SQLite at its first step after the
// schema changed, so its columns are known only after that step.
void tst_SQLite3Recordset::columnNamesAfterSchemaChange()
{
    QFETCH(QString, change);
    QFETCH(QStringList, names);
    QFETCH(bool, withRow);

    m_pConn->Execute("INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (1, 2, 'a', 3)");
    CSQLite3Recordset rs;
    // This first run puts the statement in the cache; the later query must use exactly the same
    // text to meet it again.
    m_pConn->Execute("SELECT * FROM Zone", rs);
    QCOMPARE(rs.GetColumnCount(), 4);

    // Zone exists already, so it must be dropped before CREATE TABLE can succeed. Its row goes
    // with it, hence the new INSERT afterwards.
    if (change.startsWith(QLatin1String("CREATE")))
        m_pConn->Execute("DROP TABLE Zone");
    m_pConn->Execute(change.toStdString());
    if (change.startsWith(QLatin1String("CREATE")))
        m_pConn->Execute("INSERT INTO Zone VALUES (7, 'seven')");
    if (!withRow)
        m_pConn->Execute("DELETE FROM Zone");

    // Taken after the schema changes, so that only the SELECT below can account for the one extra
    // reuse.
    const CSQLite3Conn::CStatementStats before = m_pConn->StatementStats();
    m_pConn->Execute("SELECT * FROM Zone", rs);
    QCOMPARE(m_pConn->StatementStats().iReused, before.iReused + 1); // the cached statement
    QStringList listRead;
    for (int i = 0; i < rs.GetColumnCount(); ++i)
        listRead << QString::fromStdString(rs.GetColumnName(i));
    QCOMPARE(listRead, names);
    QCOMPARE(rs.IsEOF(), !withRow);
    if (withRow)
    {
        // Every column of the row came along, the new last one too.
        const int iLast = rs.GetColumnCount() - 1;
        QVERIFY(!rs.IsNull(iLast));
        // The added column shows its default, 1, for the row stored before the change; the
        // recreated table shows the label inserted above.
        QCOMPARE(QString::fromStdString(rs.GetString(iLast)),
                 change.startsWith(QLatin1String("CREATE")) ? QStringLiteral("seven") : QStringLiteral("1"));
    }
}

void tst_SQLite3Recordset::newQueryReplacesRows()
{
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'a'), (2, 'b')");
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT Name FROM Zone ORDER BY ID", rs);
    // Moves off the first row so that the next query must reset the position as well as the rows;
    // a position kept at the second row would miss the single new one.
    rs.Next();
    m_pConn->Execute("SELECT ID, Name FROM Zone WHERE ID = ?", {int64_t(2)}, rs);
    QCOMPARE(rs.GetRowCount(), size_t(1));
    QCOMPARE(rs.GetColumnCount(), 2);
    QCOMPARE(rs.GetString(1), std::string("b"));

    // A statement without a result leaves the recordset empty, not with the last rows.
    m_pConn->Execute("DELETE FROM Zone WHERE ID = ?", {int64_t(1)}, rs);
    QVERIFY(rs.IsEOF());
    QCOMPARE(rs.GetColumnCount(), 0);
}

// Runs the tests without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_SQLite3Recordset)
#include "tst_sqlite3recordset.moc"

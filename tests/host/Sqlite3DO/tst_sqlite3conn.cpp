// Opening, statements with bound values, refusal of multi-statement texts, errors and the
// statement cache of CSQLite3Conn.

#include <Sqlite3DO/SQLite3Conn.h>

#include <TestHome.h>

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Sqlite3DO;

namespace
{

// Runs fn and answers the code of the CSQlite3Error it throws, or 0 when it throws nothing.
// Any other exception type fails the test.
template <typename TFn> int ErrorCodeOf(TFn fn)
{
    try
    {
        fn();
    }
    catch (const CSQlite3Error& error)
    {
        // A thrown error whose code is 0 is answered as -1, so that it cannot be taken for a call
        // that threw nothing.
        return error.Code() == 0 ? -1 : error.Code();
    }
    return 0;
}

} // namespace

class tst_SQLite3Conn : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openCreatesOnlyWhenAsked();
    void openRefuses_data();
    void openRefuses();
    void closedConnectionThrows();

    void boundTextRoundTrips_data();
    void boundTextRoundTrips();
    void boundValueKinds();
    void parameterCountMustMatch_data();
    void parameterCountMustMatch();

    void multiStatementTextRefused_data();
    void multiStatementTextRefused();
    void trailingBlankAndCommentAccepted();

    void errorsCarryCode_data();
    void errorsCarryCode();

    void statementsAreReusedAndRebound();
    void statementUsableAfterFailedStep();
    void cacheStaysBounded();

    void queryHandsRowsWhileStepping();
    void queryEndsCleanly_data();
    void queryEndsCleanly();
    void executeChangesCountsOwnRows();

private:
    std::string DbPath() const { return m_pHome->FilePath("test.db").toStdString(); }
    // Declared before the connection, so that the connection is destroyed first, as cleanup() does
    // explicitly.
    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CSQLite3Conn> m_pConn;
};

void tst_SQLite3Conn::init()
{
    // Each test and each data row starts with a new home and an empty Zone table, so fixed IDs
    // such as 1 can be inserted again.
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
    m_pConn = std::make_unique<CSQLite3Conn>();
    m_pConn->Open(DbPath(), true, "");
    // ID is the table's rowid, which makes duplicates and non-integer values fail. The column
    // order matters: tests that select * read Name as column 2 and No as column 3.
    m_pConn->Execute("CREATE TABLE Zone (ID INTEGER PRIMARY KEY, DeviceID INTEGER, Name TEXT, No INTEGER)");
}

void tst_SQLite3Conn::cleanup()
{
    // The connection must let go of its file before the home that holds it goes.
    m_pConn.reset();
    m_pHome.reset();
}

void tst_SQLite3Conn::openCreatesOnlyWhenAsked()
{
    const std::string strMissing = m_pHome->FilePath("missing.db").toStdString();
    CSQLite3Conn conn;
    // The refused Open must leave no trace: the connection stays closed, and no empty file appears
    // that a later Open would take for a database.
    QVERIFY(ErrorCodeOf([&] { conn.Open(strMissing, false, ""); }) != 0);
    QVERIFY(!conn.IsOpen());
    QVERIFY(!QFile::exists(QString::fromStdString(strMissing)));

    conn.Open(strMissing, true, "");
    QVERIFY(conn.IsOpen());
    QCOMPARE(conn.Path(), strMissing);
    QVERIFY(QFile::exists(QString::fromStdString(strMissing)));

    // A second Open on an open connection would silently drop the first file's transaction.
    QCOMPARE(ErrorCodeOf([&] { conn.Open(strMissing, true, ""); }), SQLITE_MISUSE);
    // The refused second Open leaves the first connection open and usable.
    QVERIFY(conn.IsOpen());
    conn.Close();
    QVERIFY(!conn.IsOpen());
}

void tst_SQLite3Conn::openRefuses_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("code");

    // SQLite does not look at a file's header until it first reads the database, so getting this
    // error from Open itself means that the file is read during the opening.
    QTest::newRow("text file") << QByteArray("just some text that is long enough to be a header, and more\n")
                               << QString() << SQLITE_NOTADB;
    // An empty file is a valid empty database, so the key is the only reason for this refusal.
    QTest::newRow("key given") << QByteArray() << QStringLiteral("secret") << SQLITE_MISUSE;
}

void tst_SQLite3Conn::openRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(int, code);

    // A file of its own is used, because init() already holds test.db open.
    const QString strPath = m_pHome->FilePath("other.db");
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    CSQLite3Conn conn;
    QCOMPARE(ErrorCodeOf([&] { conn.Open(strPath.toStdString(), true, key.toStdString()); }), code);
    QVERIFY(!conn.IsOpen());
    // After a refused Open the object behaves like one that was never opened.
    QCOMPARE(ErrorCodeOf([&] { conn.Execute("SELECT 1"); }), SQLITE_MISUSE);
}

void tst_SQLite3Conn::closedConnectionThrows()
{
    m_pConn->Close();
    CSQLite3Recordset rs;
    // Reading, writing with bound values and starting a transaction must all report the closed
    // connection as the same error.
    QCOMPARE(ErrorCodeOf([&] { m_pConn->Execute("SELECT * FROM Zone", rs); }), SQLITE_MISUSE);
    QCOMPARE(ErrorCodeOf([&] { m_pConn->Execute("DELETE FROM Zone WHERE ID = ?", {int64_t(1)}); }),
             SQLITE_MISUSE);
    QCOMPARE(ErrorCodeOf([&] { m_pConn->Begin(); }), SQLITE_MISUSE);
    // The recordset passed to the failed query holds no row that a caller could mistake for a
    // result.
    QVERIFY(rs.IsEOF());
}

void tst_SQLite3Conn::boundTextRoundTrips_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << QStringLiteral("Shop's back door");
    // Pasted into the statement, this text would end the string literal and drop the table; bound,
    // it is just a name.
    QTest::newRow("injection") << QStringLiteral("x'); DROP TABLE Zone; --");
    QTest::newRow("double quotes and percent") << QStringLiteral("\"%d %s\" 100%");
    QTest::newRow("utf-8") << QStringLiteral("Küche – Tür 東");
    QTest::newRow("empty") << QString();
}

void tst_SQLite3Conn::boundTextRoundTrips()
{
    QFETCH(QString, name);
    const std::string strName = name.toStdString();

    QVERIFY(m_pConn->Execute("INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (?, ?, ?, ?)",
                             {int64_t(1), int64_t(7), strName, int64_t(3)}));
    CSQLite3Recordset rs;
    // The same value is bound again for the search, so the row is found only if storing and
    // comparing treat the text alike.
    QVERIFY(m_pConn->Execute("SELECT * FROM Zone WHERE Name = ?", {strName}, rs));
    QCOMPARE(rs.GetRowCount(), size_t(1));
    QCOMPARE(rs.GetString(2), strName);
    // An empty text must be stored as an empty text; in SQL, NULL is a different value and would
    // not match the search above.
    QVERIFY(!rs.IsNull(2));

    // The table survived whatever the value looked like.
    QVERIFY(m_pConn->Execute("SELECT count(*) FROM sqlite_master WHERE name = ?", {std::string("Zone")}, rs));
    QCOMPARE(rs.GetInt(0), 1);
}

void tst_SQLite3Conn::boundValueKinds()
{
    // The columns have no declared type, so SQLite stores each value in the kind it was bound as,
    // and typeof() shows that kind unconverted.
    m_pConn->Execute("CREATE TABLE Kinds (A, B, C, D)");
    // The length keeps the NUL and the "b" after it; the last comparison shows that both survive
    // binding and reading.
    const std::string strBytes("a\0b", 3);
    m_pConn->Execute("INSERT INTO Kinds VALUES (?, ?, ?, ?)",
                     {nullptr, int64_t(9007199254740993LL), 2.5, strBytes});
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT typeof(A), typeof(B), typeof(C), typeof(D), A, B, C, D FROM Kinds", rs);
    QCOMPARE(rs.GetString(0), std::string("null"));
    QCOMPARE(rs.GetString(1), std::string("integer"));
    QCOMPARE(rs.GetString(2), std::string("real"));
    QCOMPARE(rs.GetString(3), std::string("text"));
    QVERIFY(rs.IsNull(4));
    // This number is 2^53 + 1, which a double cannot hold: a detour through floating point would
    // give a value ending in 992.
    QCOMPARE(rs.GetInt64(5), int64_t(9007199254740993LL));
    QCOMPARE(std::get<double>(rs.GetValue(6)), 2.5);
    QCOMPARE(rs.GetString(7), strBytes);
}

void tst_SQLite3Conn::parameterCountMustMatch_data()
{
    QTest::addColumn<int>("given");
    QTest::newRow("none for two") << 0;
    QTest::newRow("one for two") << 1;
    QTest::newRow("three for two") << 3;
}

void tst_SQLite3Conn::parameterCountMustMatch()
{
    QFETCH(int, given);
    CSQLite3Params params;
    for (int i = 0; i < given; ++i)
        params.emplace_back(int64_t(i + 1));
    const std::string strSql = "INSERT INTO Zone (ID, No) VALUES (?, ?)";
    // Without values the overload that takes only a text is called, so that it too is held to the
    // count.
    const int iCode = given == 0 ? ErrorCodeOf([&] { m_pConn->Execute(strSql); })
                                 : ErrorCodeOf([&] { m_pConn->Execute(strSql, params); });
    // SQLite reads an unbound parameter as NULL and would insert a row with an ID of its own
    // choice. The count is therefore checked before the statement runs, and the table stays empty.
    QCOMPARE(iCode, SQLITE_RANGE);
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT count(*) FROM Zone", rs);
    QCOMPARE(rs.GetInt(0), 0);
}

void tst_SQLite3Conn::multiStatementTextRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("two statements") << QStringLiteral("INSERT INTO Zone (ID) VALUES (1); DROP TABLE Zone");
    // A comment between the statements must not hide the second one.
    QTest::newRow("second after comment")
        << QStringLiteral("INSERT INTO Zone (ID) VALUES (1); /* c */ DROP TABLE Zone; --");
    QTest::newRow("pasted injection")
        << QStringLiteral("INSERT INTO Zone (ID, Name) VALUES (1, 'x'); DROP TABLE Zone; --')");
    // The rest need not be valid SQL to be refused; it is enough that it is more than blanks,
    // comments and semicolons.
    QTest::newRow("garbage after") << QStringLiteral("INSERT INTO Zone (ID) VALUES (1); nonsense");
}

void tst_SQLite3Conn::multiStatementTextRefused()
{
    QFETCH(QString, sql);
    // SQLite compiles only the first statement of a text and hands back the rest. The first INSERT
    // is valid by itself, so the rest must be checked before that INSERT runs.
    QVERIFY(ErrorCodeOf([&] { m_pConn->Execute(sql.toStdString()); }) != 0);

    // Nothing of the text ran: no row, and the table is still there.
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT count(*) FROM Zone", rs);
    QCOMPARE(rs.GetInt(0), 0);
}

void tst_SQLite3Conn::trailingBlankAndCommentAccepted()
{
    // What follows the first semicolon holds no further statement, only a comment and a stray
    // semicolon, so the text still counts as one statement.
    QVERIFY(m_pConn->Execute("INSERT INTO Zone (ID) VALUES (?);  -- the first zone\n ;", {int64_t(1)}));
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT count(*) FROM Zone", rs);
    QCOMPARE(rs.GetInt(0), 1);
    // A text without any statement is an error, although SQLite itself compiles it to nothing
    // without complaint.
    QVERIFY(ErrorCodeOf([&] { m_pConn->Execute("  -- nothing here\n"); }) != 0);
}

void tst_SQLite3Conn::errorsCarryCode_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("code");
    QTest::newRow("syntax") << QStringLiteral("SELEC * FROM Zone") << SQLITE_ERROR;
    QTest::newRow("missing table") << QStringLiteral("SELECT * FROM NoSuchTable") << SQLITE_ERROR;
    // This is an extended result code, which names the kind of constraint; the plain code would be
    // SQLITE_CONSTRAINT.
    QTest::newRow("duplicate key") << QStringLiteral("INSERT INTO Zone (ID) VALUES (1)")
                                   << SQLITE_CONSTRAINT_PRIMARYKEY;
    // The ID column accepts only integers, and 'abc' cannot be converted to one.
    QTest::newRow("mismatched type") << QStringLiteral("INSERT INTO Zone (ID) VALUES ('abc')")
                                     << SQLITE_MISMATCH;
}

void tst_SQLite3Conn::errorsCarryCode()
{
    QFETCH(QString, sql);
    QFETCH(int, code);
    // This row gives the duplicate key something to collide with and is read again after the
    // error.
    m_pConn->Execute("INSERT INTO Zone (ID, Name) VALUES (1, 'first')");

    try
    {
        m_pConn->Execute(sql.toStdString());
        QFAIL("no error thrown");
    }
    catch (const CSQlite3Error& error)
    {
        QCOMPARE(error.Code(), code);
        QVERIFY(!std::string(error.what()).empty());
    }
    // The connection goes on working after the error.
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT Name FROM Zone", rs);
    QCOMPARE(rs.GetString(0), std::string("first"));
}

void tst_SQLite3Conn::statementsAreReusedAndRebound()
{
    const std::string strInsert = "INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (?, ?, ?, ?)";
    // The counters are compared as differences because init() has already prepared statements on
    // this connection.
    const CSQLite3Conn::CStatementStats before = m_pConn->StatementStats();
    for (int64_t i = 1; i <= 50; ++i)
    {
        // Every other row binds NULL where the previous one bound a value: a binding left over
        // from the last use would show up as a stale value.
        CSQLite3Value name = (i % 2) ? CSQLite3Value(std::string("Zone ") + std::to_string(i)) : nullptr;
        m_pConn->Execute(strInsert, {i, int64_t(1), name, i * 10});
    }
    const CSQLite3Conn::CStatementStats after = m_pConn->StatementStats();
    // Fifty runs of one text prepare it once and reuse it 49 times.
    QCOMPARE(after.iPrepared - before.iPrepared, uint64_t(1));
    QCOMPARE(after.iReused - before.iReused, uint64_t(49));

    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT ID, Name, No FROM Zone ORDER BY ID", rs);
    QCOMPARE(rs.GetRowCount(), size_t(50));
    for (int i = 1; !rs.IsEOF(); ++i, rs.Next())
    {
        QCOMPARE(rs.GetInt(0), i);
        // Odd rows carry a name and even rows NULL, so row 2 would show "Zone 1" if the binding of
        // the first run had stayed.
        QCOMPARE(rs.IsNull(1), i % 2 == 0);
        if (i % 2)
            QCOMPARE(rs.GetString(1), "Zone " + std::to_string(i));
        QCOMPARE(rs.GetInt(2), i * 10);
    }
}

void tst_SQLite3Conn::statementUsableAfterFailedStep()
{
    const std::string strInsert = "INSERT INTO Zone (ID, Name) VALUES (?, ?)";
    m_pConn->Execute(strInsert, {int64_t(1), std::string("a")});
    // The same text ran just before, so the failing step happens on a cached statement. It must be
    // reset after the error, or the next insert could not use it.
    QCOMPARE(ErrorCodeOf(
                 [&] {
                     m_pConn->Execute(strInsert, {int64_t(1), std::string("b")});
                 }),
             SQLITE_CONSTRAINT_PRIMARYKEY);
    QVERIFY(m_pConn->Execute(strInsert, {int64_t(2), std::string("c")}));

    // A query whose recordset was half filled when its step failed leaves no stale rows.
    m_pConn->Execute("CREATE TABLE Numbers (N)");
    m_pConn->Execute("INSERT INTO Numbers VALUES (1), (2), (0)");
    CSQLite3Recordset rs;
    // With 1 bound, the zero row computes -9223372036854775807 - 1, the smallest 64-bit integer,
    // whose abs() overflows and fails the step. With 0 bound, the result still fits. The two rows
    // before the zero are delivered first, so the error comes in the middle of the result.
    const std::string strQuery =
        "SELECT CASE WHEN N = 0 THEN abs(-9223372036854775807 - ?) ELSE N END FROM Numbers";
    QVERIFY(ErrorCodeOf([&] { m_pConn->Execute(strQuery, {int64_t(1)}, rs); }) != 0);
    // The two rows read before the failure are dropped, so the recordset is empty and not half
    // filled.
    QVERIFY(rs.IsEOF());
    QCOMPARE(rs.GetRowCount(), size_t(0));
    // The same text with a harmless value gives all three rows, so neither the failed step nor its
    // binding lingers.
    QVERIFY(m_pConn->Execute(strQuery, {int64_t(0)}, rs));
    QCOMPARE(rs.GetRowCount(), size_t(3));

    // "b" is missing because its insert failed, while the inserts before and after it took effect.
    m_pConn->Execute("SELECT Name FROM Zone ORDER BY ID", rs);
    QCOMPARE(rs.GetRowCount(), size_t(2));
    QCOMPARE(rs.GetString(0), std::string("a"));
    rs.Next();
    QCOMPARE(rs.GetString(0), std::string("c"));
}

void tst_SQLite3Conn::cacheStaysBounded()
{
    // Texts with pasted values are all different; the cache must not keep every one of them.
    for (int i = 0; i < 1000; ++i)
        m_pConn->Execute("SELECT " + std::to_string(i));
    // A thousand different texts ran, so a count between 0 and 1000 shows that statements are kept
    // and also discarded.
    const CSQLite3Conn::CStatementStats stats = m_pConn->StatementStats();
    QVERIFY(stats.iCached > 0);
    QVERIFY(stats.iCached < 1000);
    // An evicted statement is simply prepared again.
    CSQLite3Recordset rs;
    m_pConn->Execute("SELECT 0", rs);
    QCOMPARE(rs.GetInt(0), 0);
    // An integer can be read as text too, here in its decimal form.
    QCOMPARE(rs.GetString(0), std::string("0"));
}

// Rows reach the callback one by one, with the same conversions as a recordset's, and the query
// can be stopped early.
void tst_SQLite3Conn::queryHandsRowsWhileStepping()
{
    // No is 2^32 + i, so a 64-bit read gives the full number and a 32-bit read gives i. Row 3 has
    // NULL as its name.
    for (int64_t i = 1; i <= 5; ++i)
        m_pConn->Execute("INSERT INTO Zone (ID, DeviceID, Name, No) VALUES (?, ?, ?, ?)",
                         {i, int64_t(7),
                          i == 3 ? CSQLite3Value(nullptr) : CSQLite3Value("z" + std::to_string(i)),
                          4294967296LL + i});
    std::vector<std::string> vecNames;
    std::vector<int> vecNo;
    std::vector<bool> vecNull;
    // The checks inside the callback are gathered in a flag, because QVERIFY leaves its function
    // with a plain return, which a lambda that returns bool does not allow.
    bool bRowsRight = true;
    m_pConn->Query("SELECT * FROM Zone WHERE DeviceID = ? ORDER BY ID", {int64_t(7)},
                   [&](const CSQLite3Row& row)
                   {
                       // NULL reads as an empty string, so only IsNull() can tell it from an empty
                       // name.
                       vecNames.push_back(row.GetString(2));
                       vecNull.push_back(row.IsNull(2));
                       vecNo.push_back(row.GetInt(3)); // the low 32 bits
                       // A column outside the row does not throw: with four columns, number 9
                       // reads as 0, number -1 counts as NULL and the name of number 4 is empty.
                       bRowsRight = bRowsRight && row.GetColumnCount() == 4 &&
                                    row.GetColumnName(2) == "Name" &&
                                    row.GetInt64(3) == 4294967296LL + row.GetInt(0) &&
                                    row.GetString(0) == std::to_string(row.GetInt(0)) && row.GetInt(9) == 0 &&
                                    row.IsNull(-1) && row.GetColumnName(4).empty();
                       // True asks for the next row, false ends the query.
                       return true;
                   });
    QCOMPARE(vecNames, (std::vector<std::string>{"z1", "z2", "", "z4", "z5"}));
    QCOMPARE(vecNull, (std::vector<bool>{false, false, true, false, false}));
    QCOMPARE(vecNo, (std::vector<int>{1, 2, 3, 4, 5}));
    QVERIFY(bRowsRight);

    int iSeen = 0;
    // The first row gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so three of the
    // five rows are never handed over. Stopping is no error.
    m_pConn->Query("SELECT ID FROM Zone ORDER BY ID", {}, [&](const CSQLite3Row&) { return ++iSeen < 2; });
    QCOMPARE(iSeen, 2);
}

void tst_SQLite3Conn::queryEndsCleanly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("callback throws") << "throw";
    QTest::newRow("statement inside callback") << "nested";
    QTest::newRow("step fails half-way") << "step";
}

// However a query ends, the error reaches the caller, the rows before it were handed over, and
// the cached statement runs again afterwards.
void tst_SQLite3Conn::queryEndsCleanly()
{
    QFETCH(QString, how);
    m_pConn->Execute("CREATE TABLE Numbers (N)");
    // The zero in third place is where the "step" case fails; ORDER BY rowid keeps the rows in
    // this order.
    m_pConn->Execute("INSERT INTO Numbers VALUES (1), (2), (0), (4)");
    const std::string strQuery =
        "SELECT CASE WHEN N = 0 THEN abs(-9223372036854775807 - ?) ELSE N END FROM Numbers ORDER BY rowid";
    // Only the "step" case binds the value that makes abs() overflow; the other cases end from
    // inside the callback at the second row.
    const int64_t iOverflow = how == QLatin1String("step") ? 1 : 0;
    std::vector<int> vecSeen;
    int iCode = 0;
    bool bRuntimeError = false;
    try
    {
        m_pConn->Query(strQuery, {iOverflow},
                       [&](const CSQLite3Row& row)
                       {
                           vecSeen.push_back(row.GetInt(0));
                           if (vecSeen.size() == 2 && how == QLatin1String("throw"))
                               throw std::runtime_error("callback failed");
                           // Running a statement from inside the callback is refused with an
                           // exception, which leaves the callback and passes through Query() to
                           // the catch below.
                           if (vecSeen.size() == 2 && how == QLatin1String("nested"))
                               m_pConn->Execute("DELETE FROM Numbers");
                           return true;
                       });
    }
    catch (const CSQlite3Error& error)
    {
        // The connection's own errors are caught first, so the flag in the next handler stands for
        // the callback's exception alone.
        iCode = error.Code();
    }
    catch (const std::runtime_error&)
    {
        bRuntimeError = true;
    }
    // All three cases hand over exactly two rows: two end in the callback at the second row, and
    // the third fails when stepping to the third.
    QCOMPARE(vecSeen, (std::vector<int>{1, 2}));
    if (how == QLatin1String("throw"))
        QVERIFY(bRuntimeError);
    else if (how == QLatin1String("nested"))
        QCOMPARE(iCode, SQLITE_MISUSE);
    else
        QVERIFY(iCode != 0);

    vecSeen.clear();
    // The same text runs again with a harmless value and must start from the first row, not from
    // where the broken run ended.
    m_pConn->Query(strQuery, {int64_t(0)},
                   [&](const CSQLite3Row& row)
                   {
                       vecSeen.push_back(row.GetInt(0));
                       return true;
                   });
    QCOMPARE(vecSeen.size(), size_t(4)); // nothing was deleted from inside the callback
    // A write is accepted again once Query() has returned, so the refusal lasts only while a query
    // is running.
    QVERIFY(m_pConn->Execute("DELETE FROM Numbers WHERE N = ?", {int64_t(4)}));
}

// Only the statement's own rows count: not an earlier statement's, not a read's.
void tst_SQLite3Conn::executeChangesCountsOwnRows()
{
    const std::string strInsert = "INSERT INTO Zone (ID, DeviceID) VALUES (?, ?)";
    QCOMPARE(m_pConn->ExecuteChanges(strInsert, {int64_t(1), int64_t(5)}), int64_t(1));
    QCOMPARE(m_pConn->ExecuteChanges(strInsert, {int64_t(2), int64_t(5)}), int64_t(1));
    // The condition matches both rows inserted above, so the count is 2 and does not add the two
    // inserts.
    QCOMPARE(m_pConn->ExecuteChanges("UPDATE Zone SET No = 1 WHERE DeviceID = ?", {int64_t(5)}), int64_t(2));
    // No row has ID 9, and a statement that matches nothing answers 0 and not the 2 of the update
    // before it.
    QCOMPARE(m_pConn->ExecuteChanges("UPDATE Zone SET No = 1 WHERE ID = ?", {int64_t(9)}), int64_t(0));
    QCOMPARE(m_pConn->ExecuteChanges("DELETE FROM Zone WHERE ID = ?", {int64_t(1)}), int64_t(1));
    // SQLite's own change counter keeps its value over a read: after the delete above it still
    // says 1, so it cannot simply be passed on here. The same holds for the CREATE TABLE below.
    QCOMPARE(m_pConn->ExecuteChanges("SELECT * FROM Zone WHERE ID = ?", {int64_t(2)}), int64_t(0));
    QCOMPARE(m_pConn->ExecuteChanges("CREATE TABLE Other (A)", {}), int64_t(0));
    // The row is already gone, so the same delete that answered 1 before now answers 0.
    QCOMPARE(m_pConn->ExecuteChanges("DELETE FROM Zone WHERE ID = ?", {int64_t(1)}), int64_t(0));
}

// The guiless main creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(tst_SQLite3Conn)
#include "tst_sqlite3conn.moc"

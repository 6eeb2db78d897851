// The panel table: round trips of every field, the credential encoding and its failures, and
// UpdateBasicInfo's rules.

#include "DatabaseTestHome.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SqlValue.h"

#include <Base/LogCapture.h>

#include <QFile>
#include <QtTest>

#include <memory>

using namespace CorvaneDevicePlugin;

namespace
{

// Nearly every text is derived from the ID, for example PANEL-2, client-2 and SN-2 for panel 2, so
// a row mixed up with another or two swapped columns show in CompareRecords. The name, login mode
// and port are the same for each ID unless the caller changes them.
CorvaneDeviceInfo MakePanel(int iID, const std::string& strName = "Panel")
{
    CorvaneDeviceInfo info;
    info.ID = iID;
    CopyToField(info.Name, strName);
    info.LoginMode = 3;
    CopyToField(info.LoginAddress, "PANEL-" + std::to_string(iID));
    // The highest port number there is; kept in a signed 16-bit value it would come back as -1.
    info.LoginPort = 65535;
    CopyToField(info.UserName, "client-" + std::to_string(iID));
    CopyToField(info.UserPwd, "code-" + std::to_string(iID));
    CopyToField(info.LoginServerID, "app-password-" + std::to_string(iID));
    CopyToField(info.SN, "SN-" + std::to_string(iID));
    return info;
}

// A failing QCOMPARE returns from this helper only. The test is marked as failed but its function
// goes on with the next line, so callers check the size of the vector before they index into it.
void CompareRecords(const CorvaneDeviceInfo& actual, const CorvaneDeviceInfo& expected)
{
    QCOMPARE(actual.ID, expected.ID);
    QCOMPARE(FieldToString(actual.Name), FieldToString(expected.Name));
    QCOMPARE(actual.LoginMode, expected.LoginMode);
    QCOMPARE(FieldToString(actual.LoginAddress), FieldToString(expected.LoginAddress));
    QCOMPARE(actual.LoginPort, expected.LoginPort);
    QCOMPARE(FieldToString(actual.UserName), FieldToString(expected.UserName));
    QCOMPARE(FieldToString(actual.UserPwd), FieldToString(expected.UserPwd));
    QCOMPARE(FieldToString(actual.LoginServerID), FieldToString(expected.LoginServerID));
    QCOMPARE(FieldToString(actual.SN), FieldToString(expected.SN));
}

std::vector<CorvaneDeviceInfo> QueryAllPanels()
{
    std::vector<CorvaneDeviceInfo> vecPanels;
    // The cases expect zero, one or two panels, so seven blank ones fail each size check, also in
    // emptyTable, where an empty vector would pass. assign also drops whatever a failed read had
    // already added.
    if (!CorvaneDeviceSession::Query(vecPanels))
        vecPanels.assign(7, CorvaneDeviceInfo()); // a failed read must not look like any table
    return vecPanels;
}

// MAX(ID) of the table; -1 when it cannot be read.
int MaxID()
{
    // Success and number come back separately from GetMaxID, which lets a failed read (-1) be told
    // from an empty table (0).
    int iMaxID = -1;
    return CorvaneDeviceSession::GetMaxID(iMaxID) ? iMaxID : -1;
}

// Points the credential key at a file for the lifetime of the object.
class CKeyFileOverride
{
public:
    // The environment belongs to the whole process, so the override reaches the session code
    // without being passed to it. The destructor removes the variable instead of restoring an
    // earlier value, which fits because init() has already unset it.
    explicit CKeyFileOverride(const QString& strPath) { qputenv("NOLVEK_KEY_FILE", strPath.toUtf8()); }
    ~CKeyFileOverride() { qunsetenv("NOLVEK_KEY_FILE"); }
};

} // namespace

// Each case, and each data row of a case, runs between its own init() and cleanup(), so IDs can
// start at 1 again and row counts are exact.
class TestCorvaneDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A key file named in the environment the test was started from must not decide how
        // credentials are encoded here, so the variable goes before the database is made.
        qunsetenv("NOLVEK_KEY_FILE");
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
    }
    // The old home has to go before the next one is made. Were it left to the assignment in
    // init(), the new home would be constructed first and the old destructor would then reset the
    // connection under it.
    void cleanup() { m_pHome.reset(); }

    void emptyTable()
    {
        QVERIFY(QueryAllPanels().empty());
        // SQL's MAX over no rows is NULL, which has to arrive here as 0 and not as a failure.
        QCOMPARE(MaxID(), 0);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("Shop's back door");
        // Pasted into a statement, this text would close the literal and begin a DELETE; bound as
        // a value it is only text.
        QTest::newRow("statement end") << QStringLiteral("x'); DELETE FROM CorvaneDevice; --");
        QTest::newRow("double quote and backslash") << QStringLiteral("\"front\" \\ door");
        // These 11 characters take 16 bytes in UTF-8, so a length counted in characters would cut
        // the text.
        QTest::newRow("utf8") << QStringLiteral("Größe Tür €");
    }
    // Every text column, credentials included, reads back byte for byte.
    void roundTrip()
    {
        QFETCH(QString, text);
        const std::string strText = text.toStdString();
        // An ordinary row goes in first, to show that the special text in panel 2 leaves other
        // rows alone.
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(1)));
        CorvaneDeviceInfo info = MakePanel(2, strText);
        CopyToField(info.LoginAddress, strText);
        CopyToField(info.UserName, strText);
        CopyToField(info.UserPwd, strText);
        CopyToField(info.LoginServerID, strText);
        CopyToField(info.SN, strText);
        QVERIFY(CorvaneDeviceSession::Insert(info));

        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(2));
        CompareRecords(vecPanels[0], MakePanel(1));
        CompareRecords(vecPanels[1], info);
        QCOMPARE(MaxID(), 2);
    }

    // Query adds to the vector it is given and does not clear it. Panel 99 exists only in the
    // vector, not in the table, and must stay in front of the row that was read.
    void queryAppends()
    {
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(4)));
        std::vector<CorvaneDeviceInfo> vecPanels{MakePanel(99, "kept")};
        QVERIFY(CorvaneDeviceSession::Query(vecPanels));
        QCOMPARE(vecPanels.size(), size_t(2));
        CompareRecords(vecPanels[0], MakePanel(99, "kept"));
        CompareRecords(vecPanels[1], MakePanel(4));
    }

    // The first column lists the table columns to spoil, the second the stored text that the log
    // entry must quote.
    void undecodableCredential_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("loggedText");
        QTest::newRow("UserName") << QStringList{"UserName"} << "not-a-value-UserName";
        QTest::newRow("UserPwd") << QStringList{"UserPwd"} << "not-a-value-UserPwd";
        QTest::newRow("LoginServerID") << QStringList{"LoginServerID"} << "not-a-value-LoginServerID";
        // Decoding stops at the first column that fails: one entry, for that column.
        QTest::newRow("UserPwd and LoginServerID")
            << QStringList{"UserPwd", "LoginServerID"} << "not-a-value-UserPwd";
    }
    // The row goes with exactly one log entry; the rows before and after it still load.
    void undecodableCredential()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, loggedText);
        for (int iID = 1; iID <= 3; ++iID)
            QVERIFY(CorvaneDeviceSession::Insert(MakePanel(iID)));
        for (const QString& strColumn : columns)
        {
            // A column name cannot be bound as a parameter, so it is joined into the statement; it
            // comes from the fixed list above.
            const std::string strSql =
                "UPDATE CorvaneDevice SET " + strColumn.toStdString() + " = ? WHERE ID = 2";
            // Writing through the connection goes round the session's encoding, so the column
            // holds text that the session cannot decode when it reads the row.
            QVERIFY(CDatabaseConnection::ExecuteSql(
                strSql, {SqlValue::Text("not-a-value-" + strColumn.toStdString())}));
        }

        // The capture starts after the rows are written, so the single entry counted below comes
        // from the read.
        Base::test::CLogCapture capture("vbk");
        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(2));
        CompareRecords(vecPanels[0], MakePanel(1));
        CompareRecords(vecPanels[1], MakePanel(3));

        const auto vecEntries = capture.Entries();
        QCOMPARE(vecEntries.size(), size_t(1));
        QCOMPARE(QString::fromStdString(vecEntries[0].level), QStringLiteral("ERROR"));
        // The entry quotes the text as stored. For the row that spoils UserPwd and LoginServerID
        // it is "Base64Corvane error, [not-a-value-UserPwd]".
        QCOMPARE(QString::fromStdString(vecEntries[0].message),
                 QStringLiteral("Base64Corvane error, [%1]").arg(loggedText));
        // Only the end of the path is compared, since the front depends on where the sources lie,
        // and the line number need only be positive, so edits to the session code do not break the
        // test.
        QVERIFY(
            QString::fromStdString(vecEntries[0].file).endsWith(QStringLiteral("CorvaneDeviceSession.cpp")));
        QVERIFY(!vecEntries[0].function.empty());
        QVERIFY(vecEntries[0].line > 0);
    }

    // The log entry is cut to the log's limit even when the stored text is longer.
    void undecodableCredentialLogIsCut()
    {
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(1)));
        QVERIFY(CDatabaseConnection::ExecuteSql("UPDATE CorvaneDevice SET UserName = ? WHERE ID = 1",
                                                {SqlValue::Text(std::string(5000, 'x'))}));
        Base::test::CLogCapture capture("vbk");
        QVERIFY(QueryAllPanels().empty());
        QCOMPARE(capture.Entries().size(), size_t(1));
        const std::string strMessage = capture.Entries()[0].message;
        // Uncut, the message would be 22 characters of prefix, 5000 of text and a closing bracket,
        // 5023 in all. At 4095 it keeps the prefix and 4073 of the x characters, and the bracket
        // is lost.
        QCOMPARE(strMessage.size(), size_t(4095));
        // rfind with position 0 can match only at the start, so this is a prefix test.
        QVERIFY(strMessage.rfind("Base64Corvane error, [xxx", 0) == 0);
    }

    // Without a usable key nothing is written, and the log names the user name only.
    void encodeFailureWritesNothing()
    {
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(1)));
        // DatabaseBytes includes the journal files, so a write that had not yet reached the main
        // file would change the bytes too.
        const QByteArray bytesBefore = DatabaseBytes(m_pHome->DatabasePath());
        {
            // The inner block limits how long the bad key is in force: the override ends at its
            // closing brace, and the read after it needs the usual key again to decode panel 1.
            QFile badKey(m_pHome->Home().FilePath(QStringLiteral("short.key")));
            QVERIFY(badKey.open(QIODevice::WriteOnly));
            badKey.write("12345");
            // Closing writes the buffered five bytes out, so the session finds them when it opens
            // the file by name.
            badKey.close();
            CKeyFileOverride keyOverride(badKey.fileName());

            Base::test::CLogCapture capture("vbk");
            QVERIFY(!CorvaneDeviceSession::Insert(MakePanel(2)));
            QVERIFY(
                !CorvaneDeviceSession::UpdateBasicInfo("renamed", 1, "OTHER", 1, "bob", "9999", "secret", 1));
            // One entry for each refused call, in call order. As the whole message is compared,
            // the code 9999 and the password secret cannot be in it.
            const auto vecEntries = capture.Entries();
            QCOMPARE(vecEntries.size(), size_t(2));
            QCOMPARE(QString::fromStdString(vecEntries[0].message),
                     QStringLiteral("Base64Encode error, [client-2]"));
            QCOMPARE(QString::fromStdString(vecEntries[1].message),
                     QStringLiteral("Base64Encode error, [bob]"));
            QCOMPARE(QString::fromStdString(vecEntries[0].level), QStringLiteral("ERROR"));
            QVERIFY(vecEntries[0].line > 0);
        }
        QCOMPARE(DatabaseBytes(m_pHome->DatabasePath()), bytesBefore);
        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(1));
        CompareRecords(vecPanels[0], MakePanel(1));
    }

    void updateBasicInfoKeepsIdAndSn()
    {
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(1)));
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(2)));
        // The arguments are the name, login mode, address, port, user name, UserPwd, LoginServerID
        // and, last, the ID of the row to change. There is none for SN, so the expected record
        // keeps SN-2 from MakePanel.
        QVERIFY(CorvaneDeviceSession::UpdateBasicInfo("Shop's back door", 7, "NEW-ADDRESS", 8080, "carol",
                                                      "4321", "new-app-password", 2));
        CorvaneDeviceInfo expected = MakePanel(2, "Shop's back door");
        expected.LoginMode = 7;
        CopyToField(expected.LoginAddress, "NEW-ADDRESS");
        expected.LoginPort = 8080;
        CopyToField(expected.UserName, "carol");
        CopyToField(expected.UserPwd, "4321");
        CopyToField(expected.LoginServerID, "new-app-password");

        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(2));
        CompareRecords(vecPanels[0], MakePanel(1));
        CompareRecords(vecPanels[1], expected);
    }

    // A change of a row that is gone did not happen: it is reported as failed.
    void updateOrDeleteOfMissingRowFails()
    {
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(1)));
        // For SQLite an UPDATE or DELETE that matches no row is a success, so false here means
        // that the session also looks at whether a row was changed.
        QVERIFY(!CorvaneDeviceSession::UpdateBasicInfo("x", 0, "y", 0, "u", "p", "s", 5));
        QVERIFY(!CorvaneDeviceSession::Delete(5));
        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(1));
        CompareRecords(vecPanels[0], MakePanel(1));
    }

    void deleteRemovesOnlyThatRow()
    {
        for (int iID = 1; iID <= 3; ++iID)
            QVERIFY(CorvaneDeviceSession::Insert(MakePanel(iID)));
        // The highest of the three is deleted, so that MaxID below can show the number falling
        // back from 3 to 2.
        QVERIFY(CorvaneDeviceSession::Delete(3));
        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(2));
        CompareRecords(vecPanels[0], MakePanel(1));
        CompareRecords(vecPanels[1], MakePanel(2));
        // The highest ID went, so the next panel is given it again.
        QCOMPARE(MaxID(), 2);
    }

    // The same ID twice is refused and the first row stays.
    void insertOfTakenIdFails()
    {
        QVERIFY(CorvaneDeviceSession::Insert(MakePanel(1)));
        // The second panel has another name, so a replaced row would show in the comparison below,
        // not just a duplicated one.
        QVERIFY(!CorvaneDeviceSession::Insert(MakePanel(1, "other")));
        const std::vector<CorvaneDeviceInfo> vecPanels = QueryAllPanels();
        QCOMPARE(vecPanels.size(), size_t(1));
        CompareRecords(vecPanels[0], MakePanel(1));
    }

    // Neither the file nor its journal holds a credential in plain text, before or after an
    // update; the plain panel ID is there, so the search itself works.
    void credentialsNeverInClear()
    {
        // Each credential has a text found nowhere else, and the update brings new ones. Both sets
        // are searched for, because SQLite can leave the bytes of an overwritten row in the file.
        CorvaneDeviceInfo info = MakePanel(1);
        CopyToField(info.UserName, "plain-user-AAAA");
        CopyToField(info.UserPwd, "plain-code-BBBB");
        CopyToField(info.LoginServerID, "plain-app-CCCC");
        // The update passes the same address again, so this text is in the final row and must be
        // found.
        CopyToField(info.LoginAddress, "PLAIN-ADDRESS-DDDD");
        QVERIFY(CorvaneDeviceSession::Insert(info));
        QVERIFY(CorvaneDeviceSession::UpdateBasicInfo("n", 0, "PLAIN-ADDRESS-DDDD", 0, "plain-user-EEEE",
                                                      "plain-code-FFFF", "plain-app-GGGG", 1));
        CDatabaseConnection::ResetForTest(); // flush everything to the file

        const QByteArray bytes = DatabaseBytes(m_pHome->DatabasePath());
        QVERIFY(bytes.contains("PLAIN-ADDRESS-DDDD"));
        // The text itself is the failure message, so the output tells which credential was found.
        for (const char* szPlain : {"plain-user-AAAA", "plain-code-BBBB", "plain-app-CCCC", "plain-user-EEEE",
                                    "plain-code-FFFF", "plain-app-GGGG"})
            QVERIFY2(!bytes.contains(szPlain), szPlain);
    }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

// The sessions need no window, so the main function made here creates a QCoreApplication only. The
// class is declared in a source file, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestCorvaneDeviceSession)
#include "tst_corvanedevicesession.moc"

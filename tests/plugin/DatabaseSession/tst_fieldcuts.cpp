// Text longer than its field is cut to the field on a UTF-8 character boundary, on the way in and
// out, so that a value reads back exactly as it was stored.

#include "DatabaseTestHome.h"
#include "SessionTestSupport.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <QtTest>

using namespace CorvaneDevicePlugin;

namespace
{

// Counts pieces, not bytes: Repeat(kTwoBytes, 40) is 80 bytes long. A count of zero or less gives
// an empty string.
std::string Repeat(const std::string& strPiece, int iCount)
{
    std::string strText;
    for (int i = 0; i < iCount; ++i)
        strText += strPiece;
    return strText;
}

const std::string kTwoBytes = "\xC3\xA9";          // é
const std::string kThreeBytes = "\xE2\x82\xAC";    // €
const std::string kFourBytes = "\xF0\x9F\x98\x80"; // 😀

// The name of one element row after update() renamed it; the element tables differ only in
// their session and in the arguments of Update.
template <class TSession, class TInfo, class FUpdate> std::string StoreAndReadName(FUpdate update)
{
    // The result of the insert is not checked. If there is not exactly one row to read back, the
    // marker text is returned, which equals none of the expected values, so the test fails there.
    TInfo info;
    info.ID = 1;
    info.DeviceID = 1;
    TSession::Insert(info);
    update();
    std::vector<TInfo> vecRows;
    TSession::Query(1, vecRows);
    return vecRows.size() == 1 ? FieldToString(vecRows[0].Name) : "<no row>";
}

// Writes strText into one field through the operation that stores it, and reads it back.
std::string StoreAndRead(const QString& strTarget, const std::string& strText)
{
    if (strTarget.startsWith(QLatin1String("panel")))
    {
        CorvaneDeviceInfo info;
        info.ID = 1;
        CorvaneDeviceSession::Insert(info);
        // The fields not under test get one-letter texts, so a cut can only come from the field
        // that receives strText.
        std::string strName = "n", strAddress = "a", strUser = "u", strPwd = "p", strApp = "s";
        if (strTarget == QLatin1String("panel Name"))
            strName = strText;
        else if (strTarget == QLatin1String("panel LoginAddress"))
            strAddress = strText;
        else if (strTarget == QLatin1String("panel UserPwd"))
            strPwd = strText;
        else if (strTarget == QLatin1String("panel LoginServerID"))
            strApp = strText;
        CorvaneDeviceSession::UpdateBasicInfo(strName, 0, strAddress, 0, strUser, strPwd, strApp, 1);
        std::vector<CorvaneDeviceInfo> vecPanels;
        CorvaneDeviceSession::Query(vecPanels);
        if (vecPanels.size() != 1)
            return "<no row>";
        if (strTarget == QLatin1String("panel Name"))
            return FieldToString(vecPanels[0].Name);
        if (strTarget == QLatin1String("panel LoginAddress"))
            return FieldToString(vecPanels[0].LoginAddress);
        if (strTarget == QLatin1String("panel UserPwd"))
            return FieldToString(vecPanels[0].UserPwd);
        // LoginServerID is what is left after the three checks above, so a misspelled panel target
        // would read back the placeholder "s".
        return FieldToString(vecPanels[0].LoginServerID);
    }
    if (strTarget == QLatin1String("zone Name"))
        return StoreAndReadName<ZoneSession, ZoneInfo>([&]() { ZoneSession::Update(strText, 2, 1); });
    if (strTarget == QLatin1String("area Name"))
        return StoreAndReadName<SubSystemSession, SubSystemInfo>(
            [&]() { SubSystemSession::Update(strText, 2, true, 1); });
    return StoreAndReadName<AlarmOutputSession, AlarmOutputInfo>(
        [&]() { AlarmOutputSession::Update(strText, 2, 1); });
}

} // namespace

// Each data row of storedValueIsCut inserts ID 1 again and expects a single row back, so the
// tables have to be empty when a row starts.
class TestFieldCuts : public CSessionTestCase
{
    Q_OBJECT

private slots:
    void storedValueIsCut_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        auto addRow = [](const char* szName, const char* szTarget, const std::string& strText,
                         const std::string& strExpected)
        {
            QTest::newRow(szName) << QString::fromLatin1(szTarget) << QByteArray::fromStdString(strText)
                                  << QByteArray::fromStdString(strExpected);
        };
        addRow("panel name 70 ascii -> 64", "panel Name", Repeat("a", 70), Repeat("a", 64));
        // 61 + 3 bytes make exactly 64, so a character that ends on the limit is kept.
        addRow("panel name 64 fits", "panel Name", Repeat("a", 61) + kThreeBytes,
               Repeat("a", 61) + kThreeBytes);
        // 63 + 2 = 65 bytes: only the first byte of the character would fit, so all of it goes and
        // 63 bytes remain.
        addRow("panel name 2-byte char across 64", "panel Name", Repeat("a", 63) + kTwoBytes,
               Repeat("a", 63));
        // After the cut to 62 bytes there would be room for the "b", but it is not moved up: the
        // result is a prefix of the text.
        addRow("panel name 3-byte char across 64", "panel Name", Repeat("a", 62) + kThreeBytes + "b",
               Repeat("a", 62));
        addRow("panel ID all 2-byte", "panel LoginAddress", Repeat(kTwoBytes, 40), Repeat(kTwoBytes, 32));
        // 90 bytes come back as 21 * 3 = 63, because a 22nd character would end at byte 66.
        addRow("user code all 3-byte", "panel UserPwd", Repeat(kThreeBytes, 30), Repeat(kThreeBytes, 21));
        addRow("app password 300 ascii -> 255", "panel LoginServerID", Repeat("a", 300), Repeat("a", 255));
        addRow("app password 4-byte char across 255", "panel LoginServerID", Repeat("a", 253) + kFourBytes,
               Repeat("a", 253));
        // 63 * 4 = 252 bytes fit into 255; a 64th character would need 256.
        addRow("app password all 4-byte", "panel LoginServerID", Repeat(kFourBytes, 70),
               Repeat(kFourBytes, 63));
        // The element names hold one byte less than the panel name: 63 instead of 64.
        addRow("zone name 64 ascii -> 63", "zone Name", Repeat("a", 64), Repeat("a", 63));
        addRow("zone name 2-byte char across 63", "zone Name", Repeat("a", 62) + kTwoBytes, Repeat("a", 62));
        addRow("area name all 3-byte", "area Name", Repeat(kThreeBytes, 22), Repeat(kThreeBytes, 21));
        addRow("output name 4-byte char across 63", "output Name", Repeat("a", 61) + kFourBytes,
               Repeat("a", 61));
        // The escape \xBC ends before the r, which is no hex digit, so the text is 4 bytes long
        // and comes back whole.
        addRow("output name short", "output Name", "T\xC3\xBCr", "T\xC3\xBCr");
    }
    void storedValueIsCut()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(StoreAndRead(target, text.toStdString())), expected);
    }

    // Rows written by other programs may be longer than a field: reading cuts them the same way.
    void readValueIsCut()
    {
        ZoneInfo info;
        info.ID = 1;
        info.DeviceID = 1;
        QVERIFY(ZoneSession::Insert(info));
        // Direct SQL goes around the session's own cut, so 62 + 3 = 65 bytes really are in the
        // column. Without a WHERE clause it changes every zone row, here the single one inserted
        // above.
        QVERIFY(CorvaneDevicePlugin::CDatabaseConnection::ExecuteSql(
            "UPDATE Zone SET Name = ?", {Sqlite3DO::CSQLite3Value(Repeat("a", 62) + kThreeBytes)}));
        std::vector<ZoneInfo> vecZones;
        ZoneSession::Query(1, vecZones);
        QCOMPARE(vecZones.size(), size_t(1));
        // The limit of 63 bytes falls inside the 3-byte character, so 62 bytes remain.
        QCOMPARE(FieldToString(vecZones[0].Name), Repeat("a", 62));
    }

    // Bytes that are not UTF-8 have no character boundary: they are cut at the limit exactly
    // instead of losing the whole text.
    void cutOfTextThatIsNotUtf8()
    {
        // 0x80 is a UTF-8 continuation byte, so stepping back from the limit finds no lead byte
        // here.
        const std::string strContinuations(10, '\x80');
        QCOMPARE(CutUtf8(strContinuations, 5), std::string(5, '\x80'));
        // Going back to the end of "ab" would leave 2 bytes; the cut stays at 6 instead.
        QCOMPARE(CutUtf8("ab" + strContinuations, 6), "ab" + std::string(4, '\x80'));
        QCOMPARE(CutUtf8(Repeat("a", 3) + kFourBytes, 4), Repeat("a", 3));
        QCOMPARE(CutUtf8("", 0), std::string());
        // A real character that does not fit is dropped even when nothing else is left, unlike the
        // stray bytes above.
        QCOMPARE(CutUtf8(kTwoBytes, 1), std::string());
    }
};

QTEST_GUILESS_MAIN(TestFieldCuts)
#include "tst_fieldcuts.moc"

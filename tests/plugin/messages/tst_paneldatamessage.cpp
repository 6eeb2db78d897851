// One panel-data message read: the type, the area count only when it is a whole number, what makes
// a list the panel's full list, the item records and their text, the log text and its dates, and
// the area numbers of the "user" message.

#include "logical/messages/PanelDataMessage.h"

#include <QtTest>

using CorvaneDevicePlugin::CPanelDataMessage;
using EType = CPanelDataMessage::EType;

// The tests are driven by tables: Qt Test runs each "_data" slot first, then calls the slot of the
// same name once per row, and QFETCH picks the row's values by column name. A column is stored
// through QMetaType, so the enum and the optional are declared to it here, at global scope as the
// macro requires. A new column type of this kind needs the same.
Q_DECLARE_METATYPE(EType)
Q_DECLARE_METATYPE(std::optional<int>)

class tst_PanelDataMessage : public QObject
{
    Q_OBJECT

private slots:
    void type_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<EType>("eType");
        QTest::newRow("panel") << QByteArray(R"({"type":"panel"})") << EType::kPanel;
        QTest::newRow("area") << QByteArray(R"({"type":"area"})") << EType::kArea;
        QTest::newRow("input") << QByteArray(R"({"type":"input"})") << EType::kInput;
        QTest::newRow("output") << QByteArray(R"({"type":"output"})") << EType::kOutput;
        QTest::newRow("log") << QByteArray(R"({"type":"log"})") << EType::kLog;
        QTest::newRow("user") << QByteArray(R"({"type":"user"})") << EType::kUser;
        // Undefined covers a message with no "type" member as well as bytes that give no JSON
        // object at all, such as cut-off text or a top-level array.
        QTest::newRow("absent") << QByteArray(R"({"Areas":2})") << EType::kUndefined;
        QTest::newRow("not JSON") << QByteArray("{\"type\":") << EType::kUndefined;
        QTest::newRow("an array") << QByteArray(R"(["type"])") << EType::kUndefined;
        // A "type" that is present but not one of the known words is kOther, whatever its JSON
        // kind. The words are matched with their case, so "Input" is not "input".
        QTest::newRow("a number") << QByteArray(R"({"type":1})") << EType::kOther;
        QTest::newRow("null") << QByteArray(R"({"type":null})") << EType::kOther;
        QTest::newRow("other case") << QByteArray(R"({"type":"Input"})") << EType::kOther;
    }
    void type()
    {
        QFETCH(QByteArray, data);
        QFETCH(EType, eType);
        QCOMPARE(CPanelDataMessage::Parse(data).GetType(), eType);
    }

    void areaCount_data()
    {
        QTest::addColumn<QByteArray>("areas");
        QTest::addColumn<std::optional<int>>("iCount");
        QTest::newRow("2") << QByteArray("2") << std::optional<int>(2);
        QTest::newRow("0") << QByteArray("0") << std::optional<int>(0);
        // JSON has one kind of number, so 2.0 is the whole number 2 and counts as an area count.
        QTest::newRow("2.0") << QByteArray("2.0") << std::optional<int>(2);
        // From here on the rows expect an optional without a value, which differs from a count of
        // 0: a quoted number is not converted, a fraction is not rounded, and 1e12 exceeds the
        // largest int, 2147483647.
        QTest::newRow("a string") << QByteArray("\"2\"") << std::optional<int>();
        QTest::newRow("negative") << QByteArray("-2") << std::optional<int>();
        QTest::newRow("a fraction") << QByteArray("2.5") << std::optional<int>();
        QTest::newRow("beyond int") << QByteArray("1e12") << std::optional<int>();
        QTest::newRow("true") << QByteArray("true") << std::optional<int>();
    }
    void areaCount()
    {
        QFETCH(QByteArray, areas);
        QFETCH(std::optional<int>, iCount);
        // The column holds raw JSON that is pasted in as the member's value, so a row decides the
        // token's kind and not just its number. A row for a string therefore has to bring its own
        // quotes.
        const CPanelDataMessage message =
            CPanelDataMessage::Parse(R"({"type":"panel","Panel":"Home","Areas":)" + areas + "}");
        QCOMPARE(message.GetAreaCount(), iCount);
        // The panel text has to survive an "Areas" value that is refused; one bad member does not
        // spoil the other.
        QCOMPARE(message.GetPanelText(), std::optional<std::string>("Home"));
        QCOMPARE(CPanelDataMessage::Parse(R"({"type":"panel"})").GetAreaCount(), std::optional<int>());
        QCOMPARE(CPanelDataMessage::Parse(R"({"type":"panel"})").GetPanelText(),
                 std::optional<std::string>());
        // A "Panel" that is there but not a string gives an empty text, while a missing one gives
        // no value. Callers can thus tell "not sent" from "sent without usable text".
        QCOMPARE(CPanelDataMessage::Parse(R"({"type":"panel","Panel":7})").GetPanelText(),
                 std::optional<std::string>(""));
    }

    void fullList_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("bUpdate");
        QTest::addColumn<bool>("bFull");
        // The two flags are never both true in this table. Only the number 1 in "isnew" makes a
        // full list, and 1.0 is the same number.
        QTest::newRow("isnew 1") << QByteArray(R"({"type":"input","isnew":1,"Detail":[]})") << false << true;
        QTest::newRow("isnew 1.0") << QByteArray(R"({"type":"input","isnew":1.0,"Detail":[]})") << false
                                   << true;
        // Anything in "isnew" other than the number 1 makes the message an update, which includes
        // 0, 2, the string "1" and no member at all.
        QTest::newRow("isnew 0") << QByteArray(R"({"type":"input","isnew":0,"Detail":[]})") << true << false;
        QTest::newRow("isnew 2") << QByteArray(R"({"type":"input","isnew":2,"Detail":[]})") << true << false;
        QTest::newRow("isnew a string")
            << QByteArray(R"({"type":"input","isnew":"1","Detail":[]})") << true << false;
        QTest::newRow("no isnew") << QByteArray(R"({"type":"input","Detail":[]})") << true << false;
        // Without an array in "Detail" there is no list, so both flags are false even though
        // "isnew" is 1. An absent list must not pass for an empty full list, which "Detail":[]
        // with "isnew":1 is.
        QTest::newRow("Detail absent") << QByteArray(R"({"type":"input","isnew":1})") << false << false;
        QTest::newRow("Detail an object")
            << QByteArray(R"({"type":"input","isnew":1,"Detail":{}})") << false << false;
    }
    void fullList()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, bUpdate);
        QFETCH(bool, bFull);
        const CPanelDataMessage message = CPanelDataMessage::Parse(data);
        QCOMPARE(message.IsUpdate(), bUpdate);
        QCOMPARE(message.IsFullList(), bFull);
    }

    // Each element of "Detail" gives a record in array order: the name as UTF-8, the number, and
    // the item as indented JSON.
    void items()
    {
        // The second element has no "N" and the third writes its number as 6.0; both still give
        // records, so a record needs only a usable "R".
        const CPanelDataMessage message = CPanelDataMessage::Parse(
            u8R"({"type":"output","isnew":1,"Detail":[{"N":"Küche","R":5,"S":"On"},{"R":0},{"N":"x","R":6.0}]})");
        const std::vector<CPanelDataMessage::Item>& vecItems = message.GetItems();
        QCOMPARE(vecItems.size(), size_t(3));
        QCOMPARE(vecItems[0].strName, std::string(u8"Küche"));
        QCOMPARE(vecItems[0].iNo, 5);
        // The text is compared byte for byte, including the four-space indent, the final line
        // break and the unescaped UTF-8 name.
        QCOMPARE(vecItems[0].strText,
                 std::string(u8"{\n    \"N\": \"Küche\",\n    \"R\": 5,\n    \"S\": \"On\"\n}\n"));
        // Zero is a valid item number, so it cannot serve as a mark for a missing "R".
        QCOMPARE(vecItems[1].iNo, 0);
        QCOMPARE(vecItems[1].strName, std::string());
        QCOMPARE(vecItems[2].iNo, 6);
        QVERIFY(message.IsFullList());
    }

    // An item that names no element is skipped and makes the list not full (so it removes
    // nothing); a number given again is skipped, the list stays full. Updates skip them alike.
    void itemsThatNameNoElement_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("bFull");
        QTest::newRow("not an object") << QByteArray("7") << false;
        QTest::newRow("an array") << QByteArray("[1]") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("R missing") << QByteArray(R"({"N":"x"})") << false;
        QTest::newRow("R a string") << QByteArray(R"({"R":"6"})") << false;
        QTest::newRow("R null") << QByteArray(R"({"R":null})") << false;
        QTest::newRow("R fractional") << QByteArray(R"({"R":2.5})") << false;
        QTest::newRow("R negative") << QByteArray(R"({"R":-1})") << false;
        // 4294967296 is 2 to the power of 32. Cut down to a 32-bit int it would become 0, which is
        // a valid item number, so the range has to be checked before converting.
        QTest::newRow("R beyond int") << QByteArray(R"({"R":4294967296})") << false;
        QTest::newRow("R again") << QByteArray(R"({"N":"again","R":1})") << true;
    }
    void itemsThatNameNoElement()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, bFull);
        for (const char* pType : {"area", "input", "output"})
        {
            // The tested item stands between two good ones, so the checks show that reading goes
            // on after it and keeps the order. For the "again" row the first record with number 1
            // wins: the name at index 0 stays "one".
            const CPanelDataMessage message = CPanelDataMessage::Parse(
                R"({"type":")" + QByteArray(pType) + R"(","isnew":1,"Detail":[{"N":"one","R":1},)" + item +
                R"(,{"N":"two","R":2}]})");
            QCOMPARE(message.IsFullList(), bFull);
            const std::vector<CPanelDataMessage::Item>& vecItems = message.GetItems();
            QCOMPARE(vecItems.size(), size_t(2));
            QCOMPARE(vecItems[0].strName, std::string("one"));
            QCOMPARE(vecItems[1].iNo, 2);
        }
        const CPanelDataMessage update =
            CPanelDataMessage::Parse(R"({"type":"input","isnew":0,"Detail":[)" + item + R"(,{"R":3}]})");
        // Here the tested item comes first and no other has number 1. The "again" item is thus no
        // repeat and is kept beside item 3, giving 2 records; the other rows leave just item 3.
        QCOMPARE(update.GetItems().size(), size_t(bFull ? 2 : 1));
        QCOMPARE(update.GetItems().back().iNo, 3);
    }

    // The entries joined by "@@", each "<date>##<text>", the date rewritten with the century 20;
    // a date that is not one is empty, its entry kept.
    void logText_data()
    {
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("strText");
        QTest::newRow("two entries")
            << QByteArray(R"([{"D":"23/12/26 18:59:05","I":"Armed"},{"D":"01/02/03 04:05:06","I":"Zone 5"}])")
            << QStringLiteral("2026-12-23 18:59:05##Armed@@2003-02-01 04:05:06##Zone 5");
        // The two-digit year is always placed in the 2000s, so 99 becomes 2099 and not 1999.
        QTest::newRow("one entry") << QByteArray(R"([{"D":"31/01/99 23:59:59","I":"x"}])")
                                   << QStringLiteral("2099-01-31 23:59:59##x");
        // The date exists only in the right century: 2000 was a leap year and 1900 was not, so
        // checking the day against 1900 would lose this date.
        QTest::newRow("29 February 2000") << QByteArray(R"([{"D":"29/02/00 00:00:00","I":"leap"}])")
                                          << QStringLiteral("2000-02-29 00:00:00##leap");
        QTest::newRow("not a date") << QByteArray(
                                           R"([{"D":"31/02/26 10:00:00","I":"a"},{"D":"soon","I":"b"}])")
                                    << QStringLiteral("##a@@##b");
        // Unlike the item records, log elements are not skipped. An empty object and the bare
        // number 5 each give "##", an empty date and an empty text, so the entry count matches the
        // array.
        QTest::newRow("missing members") << QByteArray(R"([{}, 5])") << QStringLiteral("##@@##");
        QTest::newRow("empty") << QByteArray("[]") << QString();
        QTest::newRow("not a list") << QByteArray(R"("x")") << QString();
    }
    void logText()
    {
        QFETCH(QByteArray, detail);
        QFETCH(QString, strText);
        const CPanelDataMessage message =
            CPanelDataMessage::Parse(R"({"type":"log","Detail":)" + detail + "}");
        QCOMPARE(QString::fromStdString(message.GetLogText()), strText);
    }

    void logDate_data()
    {
        QTest::addColumn<QString>("strDate");
        QTest::addColumn<QString>("strText");
        // The day comes first in the input and last in the output: 05/06/07 is 5 June 2007.
        QTest::newRow("a date") << QStringLiteral("05/06/07 08:09:10")
                                << QStringLiteral("2007-06-05 08:09:10");
        // The format is exact in width and separators as well as in range. Each remaining row
        // breaks one rule and gives an empty string, not a partly converted date.
        QTest::newRow("one digit") << QStringLiteral("5/06/07 08:09:10") << QString();
        QTest::newRow("other separator") << QStringLiteral("05-06-07 08:09:10") << QString();
        QTest::newRow("hour 24") << QStringLiteral("05/06/07 24:00:00") << QString();
        QTest::newRow("month 13") << QStringLiteral("05/13/07 08:09:10") << QString();
        QTest::newRow("longer") << QStringLiteral("05/06/2007 08:09:10") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void logDate()
    {
        QFETCH(QString, strDate);
        QFETCH(QString, strText);
        QCOMPARE(CPanelDataMessage::LogDateText(strDate), strText);
    }

    // Area numbers in message order; values that are not whole numbers are skipped.
    void userAreas()
    {
        const CPanelDataMessage message = CPanelDataMessage::Parse(
            R"({"type":"user","SetAreas":{"R":[1,"2",3.5,4]},"UnsetAreas":{"R":[6,5]}})");
        // The string "2" and the fraction 3.5 drop out without affecting 1 and 4. The second list
        // stays 6, 5, so the numbers are not sorted.
        QCOMPARE(message.GetSetAreas(), (std::vector<int>{1, 4}));
        QCOMPARE(message.GetUnsetAreas(), (std::vector<int>{6, 5}));
        // The numbers are expected under "R" inside an object. An array directly in "SetAreas" and
        // a missing "UnsetAreas" both give an empty list.
        const CPanelDataMessage empty = CPanelDataMessage::Parse(R"({"type":"user","SetAreas":[1]})");
        QVERIFY(empty.GetSetAreas().empty());
        QVERIFY(empty.GetUnsetAreas().empty());
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_PanelDataMessage)
#include "tst_paneldatamessage.moc"

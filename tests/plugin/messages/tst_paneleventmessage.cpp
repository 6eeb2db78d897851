// One event-stream message read: the stream flag it sets, and the alarm text of each item in item
// order (the source chosen, the zone looked up, the time read as local time), by the fast scanner
// and by the QJsonDocument reading alike. Runs with TZ=Europe/Berlin (see CMakeLists.txt), so that
// local time is fixed and differs from UTC.

#include "logical/messages/PanelEventMessage.h"
#include "logical/messages/PanelEventScanner.h"

#include <QMap>
#include <QtTest>

using CorvaneDevicePlugin::CPanelEventMessage;
using CorvaneDevicePlugin::CPanelEventScanner;

namespace
{

// The stream flag after a message, as a table value.
enum EFlag
{
    // Stands for an optional without a value, meaning the message says nothing about the stream.
    // Folding the three cases into an enum gives each table row one plain value to compare.
    kUnchanged,
    kClosed,
    kOpen
};

// The empty optional is tested first, since it may be dereferenced only when it holds a value.
EFlag Flag(const CPanelEventMessage& message)
{
    const std::optional<bool> bOpen = message.GetStreamOpen();
    return !bOpen ? kUnchanged : *bOpen ? kOpen : kClosed;
}

// 23/12/26 18:59:05 in Berlin (winter time, UTC+1).
const QByteArray kWinterSeconds = "1798048745";

// The count is raw JSON and is not derived from the items, so a row can give a wrong number or a
// string such as "3" in quotes. Several rows pass two or more items with the default of 1 and
// still expect every usable one to be reported.
QByteArray Message(const QByteArray& items, const QByteArray& count = "1")
{
    return R"({"msg":"events","count":)" + count + R"(,"detail":[)" + items + "]}";
}

// Zone 0 is ID 40, zone 5 ID 12, zone 12 ID 7; no others.
const CPanelEventMessage::ZoneLookup kZones = [](int iNo) -> std::optional<nolvek::ID>
{
    static const QMap<int, nolvek::ID> zones{{0, 40}, {5, 12}, {12, 7}};
    // QMap::value gives a default-constructed ID for a missing key, which would look like a real
    // answer. Checking first lets an unknown zone come back as no ID.
    if (!zones.contains(iNo))
        return std::nullopt;
    return zones.value(iNo);
};

// Tells only whether the fast scanner took the message. The values it read are dropped here,
// because they are compared through Parse.
bool Scanned(const QByteArray& data)
{
    CPanelEventScanner::SResult result;
    return CPanelEventScanner::Scan(data, &result) == CPanelEventScanner::Outcome::Scanned;
}

} // namespace

// The macro has to stand at global scope, so it comes after the unnamed namespace that holds the
// enum.
Q_DECLARE_METATYPE(EFlag)

class tst_PanelEventMessage : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("bHasCount");
        QTest::addColumn<EFlag>("eFlag");
        QTest::addColumn<QList<QByteArray>>("texts");

        const QByteArray dt = R"("dt":"23/12/26 18:59:05")";
        // The expected text is built as follows: 3 is the number passed to Parse, 1 marks an
        // "input" item (0 for the other sources), and 12 is the ID that the lookup gives for zone
        // 5. After "#" come "e", "t" and the seconds.
        QTest::newRow("zone event") << Message("{" + dt + R"(,"t":"Alarm","input":{"e":"Burglary","r":"5"}})")
                                    << true << kOpen
                                    << QList<QByteArray>{"3_1_12#Burglary_Alarm_" + kWinterSeconds};
        // The number of an event is the client's business: the text is the same with it.
        QTest::newRow("zone event with its number")
            << Message("{" + dt + R"(,"seq":1042,"t":"Alarm","input":{"e":"Burglary","r":"5"}})") << true
            << kOpen << QList<QByteArray>{"3_1_12#Burglary_Alarm_" + kWinterSeconds};
        QTest::newRow("numbered items of other sources")
            << Message(R"({"seq":7,"dt":"","t":"a","keypad":{"e":"K"}},)"
                       R"({"dt":"","t":"b","device":{"e":"D"},"seq":8})")
            << true << kOpen << QList<QByteArray>{"3_0_-1#K_a_4294967295", "3_0_-1#D_b_4294967295"};
        // The area is written first and the input still wins, so the source is chosen by rank and
        // not by position in the item.
        QTest::newRow("input beats area")
            << Message("{" + dt +
                       R"(,"t":"Alarm","area":{"e":"Set","r":"1"},"input":{"e":"Burglary","r":"5"}})")
            << true << kOpen << QList<QByteArray>{"3_1_12#Burglary_Alarm_" + kWinterSeconds};
        QTest::newRow("null input falls to area")
            << Message("{" + dt + R"(,"t":"Armed","input":null,"area":{"e":"Set","r":"1"}})") << true << kOpen
            << QList<QByteArray>{"3_0_-1#Set_Armed_" + kWinterSeconds};
        // Each of the first three items offers two sources, so the texts show the ranking: user
        // before event, device before event, and keypad before device. Event is used when nothing
        // else is there.
        QTest::newRow("each other source, in choice order")
            << Message(R"({"dt":"","t":"a","event":{"e":"E"},"user":{"e":"U"}},)"
                       R"({"dt":"","t":"b","event":{"e":"E"},"device":{"e":"D"}},)"
                       R"({"dt":"","t":"c","device":{"e":"D"},"keypad":{"e":"K"}},)"
                       R"({"dt":"","t":"d","event":{"e":"E"}})")
            << true << kOpen
            << QList<QByteArray>{"3_0_-1#U_a_4294967295", "3_0_-1#D_b_4294967295", "3_0_-1#K_c_4294967295",
                                 "3_0_-1#E_d_4294967295"};
        // "r" is read only as a string. The number 5 therefore does not find zone 5 (ID 12) but
        // falls back to zone 0, whose ID is 40.
        QTest::newRow("r as a number looks up zone 0")
            << Message(R"({"dt":"","t":"Alarm","input":{"e":"Fire","r":5}})") << true << kOpen
            << QList<QByteArray>{"3_1_40#Fire_Alarm_4294967295"};
        // A partly numeric string is not read up to its first letter: "5a" gives zone 0, not zone
        // 5.
        QTest::newRow("r not decimal looks up zone 0")
            << Message(R"({"dt":"","t":"Alarm","input":{"e":"Fire","r":"5a"}})") << true << kOpen
            << QList<QByteArray>{"3_1_40#Fire_Alarm_4294967295"};
        QTest::newRow("empty dt") << Message(R"({"dt":"","t":"Panic","keypad":{"e":"PA"}})") << true << kOpen
                                  << QList<QByteArray>{"3_0_-1#PA_Panic_4294967295"};
        // Berlin is two hours ahead of UTC in July, so noon is 10:00 UTC, or 1784109600. A fixed
        // one-hour offset would fail here while still passing the winter rows.
        QTest::newRow("summer time") << Message(
                                            R"({"dt":"15/07/26 12:00:00","t":"Panic","keypad":{"e":"PA"}})")
                                     << true << kOpen << QList<QByteArray>{"3_0_-1#PA_Panic_1784109600"};
        QTest::newRow("unknown zone skips only that item")
            << Message(R"({"dt":"","t":"a","keypad":{"e":"K"}},)"
                       R"({"dt":"","t":"b","input":{"e":"Tamper","r":"9"}},)"
                       R"({"dt":"","t":"c","input":{"e":"Burglary","r":"5"}})")
            << true << kOpen << QList<QByteArray>{"3_0_-1#K_a_4294967295", "3_1_12#Burglary_c_4294967295"};
        // Three elements yield nothing: one without a source, one whose sources are all null, and
        // the bare number 7. None of them stops the item after them from being read.
        QTest::newRow("no source skips the item")
            << Message(R"({"dt":"","t":"a"},{"dt":"","t":"b","input":null,"area":null},7,)"
                       R"({"dt":"","t":"c","user":{"e":"Code"}})")
            << true << kOpen << QList<QByteArray>{"3_0_-1#Code_c_4294967295"};
        // A source needs only to be present and not null to be chosen. The string "plain"
        // therefore still makes "area" the source, with an empty "e", and the item is reported
        // rather than skipped.
        QTest::newRow("texts missing or not strings are empty")
            << Message(R"({"t":5,"area":{"r":"1"}},{"area":"plain"})") << true << kOpen
            << QList<QByteArray>{"3_0_-1#__4294967295", "3_0_-1#__4294967295"};
        QTest::newRow("UTF-8 texts")
            << Message(QString::fromUtf8(R"({"dt":"","t":"Tür","area":{"e":"Öffnen"}})").toUtf8()) << true
            << kOpen << QList<QByteArray>{QString::fromUtf8("3_0_-1#Öffnen_Tür_4294967295").toUtf8()};
        QTest::newRow("count 2 with one item") << Message(R"({"dt":"","t":"a","area":{"e":"A"}})", "2")
                                               << true << kOpen << QList<QByteArray>{"3_0_-1#A_a_4294967295"};
        // Zero still opens the stream, but it holds back the texts even though "detail" has a
        // usable item.
        QTest::newRow("count 0 reports nothing")
            << Message(R"({"dt":"","t":"a","area":{"e":"A"}})", "0") << true << kOpen << QList<QByteArray>{};
        QTest::newRow("count -1 closes")
            << QByteArray(R"({"count":-1})") << true << kClosed << QList<QByteArray>{};
        // Of the negative counts, -1 closes the stream and -2 leaves the flag alone. The count is
        // still reported as present, and the item gives no text.
        QTest::newRow("count -2 changes nothing") << Message(R"({"dt":"","t":"a","area":{"e":"A"}})", "-2")
                                                  << true << kUnchanged << QList<QByteArray>{};
        // A count of the wrong kind is taken as 0 and not as missing, so the stream opens and
        // nothing is reported. The null row below behaves the same.
        QTest::newRow("count not a number is 0") << Message(R"({"dt":"","t":"a","area":{"e":"A"}})", R"("3")")
                                                 << true << kOpen << QList<QByteArray>{};
        QTest::newRow("count null is 0")
            << QByteArray(R"({"count":null})") << true << kOpen << QList<QByteArray>{};
        QTest::newRow("detail not an array")
            << QByteArray(R"({"count":1,"detail":{"t":"a"}})") << true << kOpen << QList<QByteArray>{};
        // Without a count the items are ignored too, however good they are.
        QTest::newRow("count missing") << QByteArray(R"({"detail":[{"t":"a","area":{"e":"A"}}]})") << false
                                       << kUnchanged << QList<QByteArray>{};
        // The count is complete before the text breaks off, yet it must not be used: a message
        // counts only if all of it parses. The same row holds ParseCount to this as well.
        QTest::newRow("unparsable") << QByteArray(R"({"count":1,"detail":[)") << false << kUnchanged
                                    << QList<QByteArray>{};
        QTest::newRow("not an object") << QByteArray("[1]") << false << kUnchanged << QList<QByteArray>{};
    }
    void parse()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, bHasCount);
        QFETCH(EFlag, eFlag);
        QFETCH(QList<QByteArray>, texts);
        // Every row goes through the normal entry point and the QJsonDocument reading, so a change
        // to one of them that alters a result shows up here.
        for (const bool bDocument : {false, true})
        {
            const CPanelEventMessage message = bDocument ? CPanelEventMessage::ParseDocument(data, 3, kZones)
                                                         : CPanelEventMessage::Parse(data, 3, kZones);
            QCOMPARE(message.HasCount(), bHasCount);
            QCOMPARE(Flag(message), eFlag);
            QCOMPARE(QList<QByteArray>(message.GetAlarmTexts().begin(), message.GetAlarmTexts().end()),
                     texts);
        }

        // The count alone gives the same flag, without texts.
        const CPanelEventMessage countOnly = CPanelEventMessage::ParseCount(data);
        QCOMPARE(countOnly.HasCount(), bHasCount);
        QCOMPARE(Flag(countOnly), eFlag);
        // The count-only reading has to give no texts even for rows whose items would produce
        // some.
        QVERIFY(countOnly.GetAlarmTexts().empty());
    }

    // The scanner takes the messages the cloud sends and declines what it might read otherwise than
    // QJsonDocument does; whichever reads a message, the result is the same.
    void scannerAgreesWithDocument_data()
    {
        QTest::addColumn<QByteArray>("data");
        // False is not an error: the scanner has declined the message and the QJsonDocument
        // reading decides the result. Declining is always correct but slower, while accepting is
        // correct only if the result is the same.
        QTest::addColumn<bool>("bScanned");

        const QByteArray item = R"({"dt":"23/12/26 18:59:05","t":"Alarm","input":{"e":"Burglary","r":"5"}})";
        QTest::newRow("zone event") << Message(item) << true;
        QTest::newRow("space everywhere") << QByteArray(" \t{ \"count\" :\r\n1 , \"detail\" : [ { \"t\" : "
                                                        "\"a\" , \"area\" : { \"e\" : \"A\" } } ] }\n ")
                                          << true;
        QTest::newRow("detail before count")
            << QByteArray(R"({"detail":[)" + item + R"(],"count":1})") << true;
        // 5000000000 does not fit in 32 bits, yet the message is taken, since "seq" is passed over
        // without being converted.
        QTest::newRow("numbered items") << Message(R"({"seq":1,"t":"a","area":{"e":"A"}},)"
                                                   R"({"t":"b","seq":5000000000,"user":{"e":"U"}})")
                                        << true;
        QTest::newRow("r with leading zeros") << Message(R"({"t":"a","input":{"e":"E","r":"0012"}})") << true;
        QTest::newRow("r empty is zone 0") << Message(R"({"t":"a","input":{"e":"E","r":""}})") << true;
        QTest::newRow("r with a sign") << Message(R"({"t":"a","input":{"e":"E","r":"+5"}})") << false;
        QTest::newRow("r with spaces") << Message(R"({"t":"a","input":{"e":"E","r":" 5 "}})") << false;
        // Ten digits can exceed 2147483647, so the length alone makes the scanner decline, even
        // though the value here is only 5.
        QTest::newRow("r of ten digits")
            << Message(R"({"t":"a","input":{"e":"E","r":"0000000005"}})") << false;
        // The "input" inside "extra" must not be taken for the item's source. Members that are not
        // read have to be skipped as a whole, with everything nested in them.
        QTest::newRow("other members of every kind")
            << QByteArray(R"({"msg":"events","n":-0.25,"b":[true,false,null,{}],"o":{"x":[[]]},"count":1,)"
                          R"("detail":[{"t":"a","extra":{"input":{"e":"no"}},"area":{"e":"A","x":1}}]})")
            << true;
        // Simple escapes are harmless in a string that is only skipped, as long as the escaped
        // quote is not taken for the end of the string.
        QTest::newRow("escapes in a string not read")
            // A plain literal: moc misreads a backslash before a quote in a raw string.
            << QByteArray("{\"msg\":\"ev\\/e\\\"n\\\\ts\\n\",\"count\":1,\"detail\":[" + item + "]}") << true;
        QTest::newRow("\\u escape in a string not read")
            << QByteArray(R"({"msg":"\u0065vents","count":1,"detail":[)" + item + "]}") << false;
        // The same kind of escape in "t" would have to be decoded before it could go into the
        // alarm text, so the scanner leaves the message to the other reading.
        QTest::newRow("escape in a text read") << Message(R"({"t":"a\/b","area":{"e":"A"}})") << false;
        // Decoded, this key is "count". Comparing the raw bytes would miss it and treat the count
        // as absent, so an escaped key is declined.
        QTest::newRow("escaped key") << QByteArray(R"({"co\u0075nt":1,"detail":[)" + item + "]}") << false;
        QTest::newRow("UTF-8") << Message(QString::fromUtf8(R"({"t":"Tür","area":{"e":"A"}})").toUtf8())
                               << false;
        QTest::newRow("raw control character")
            << Message("{\"t\":\"a\x01\",\"area\":{\"e\":\"A\"}}") << false;
        // For a repeated member that matters, the two readings could pick different values. The
        // scanner therefore declines, also when the first value is null; a repeated member that is
        // not used is accepted further down.
        QTest::newRow("count twice") << QByteArray(R"({"count":1,"count":-1})") << false;
        QTest::newRow("detail twice")
            << QByteArray(R"({"count":1,"detail":[],"detail":[)" + item + "]}") << false;
        QTest::newRow("source twice")
            << Message(R"({"t":"a","input":{"e":"E","r":"5"},"input":{"e":"F","r":"12"}})") << false;
        QTest::newRow("null source twice")
            << Message(R"({"t":"a","input":null,"input":{"e":"F","r":"12"}})") << false;
        QTest::newRow("t twice") << Message(R"({"t":"a","t":"b","area":{"e":"A"}})") << false;
        QTest::newRow("e twice") << Message(R"({"t":"a","area":{"e":"A","e":"B"}})") << false;
        QTest::newRow("r twice") << Message(R"({"t":"a","input":{"e":"E","r":"5","r":"12"}})") << false;
        QTest::newRow("other member twice") << QByteArray(R"({"x":1,"x":2,"count":0})") << true;
        QTest::newRow("count with a fraction")
            << QByteArray(R"({"count":1.0,"detail":[)" + item + "]}") << false;
        QTest::newRow("count with an exponent")
            << QByteArray(R"({"count":1e0,"detail":[)" + item + "]}") << false;
        // The value would fit in an int; it is declined for its ten digits, as with "r".
        QTest::newRow("count of ten digits") << QByteArray(R"({"count":1000000000})") << false;
        QTest::newRow("count a string") << QByteArray(R"({"count":"1"})") << false;
        QTest::newRow("number with an exponent") << QByteArray(R"({"x":1e999,"count":0})") << false;
        QTest::newRow("number with a leading zero") << QByteArray(R"({"x":01,"count":0})") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"count":0,})") << false;
        QTest::newRow("something after the object") << QByteArray(R"({"count":0} {})") << false;
        // The text before the zero byte is 11 bytes long. The explicit length of 12 is needed
        // because QByteArray would otherwise stop at that byte and the row would test a plain
        // valid message.
        QTest::newRow("a zero byte after the object") << QByteArray("{\"count\":0}\0", 12) << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The pair of rows brackets the nesting limit: 40 arrays inside the object are declined
        // and 20 are taken. If the limit is changed, it has to stay between them or the rows must
        // follow.
        QTest::newRow("nesting too deep")
            << QByteArray("{\"x\":" + QByteArray(40, '[') + QByteArray(40, ']') + ",\"count\":0}") << false;
        QTest::newRow("nesting within the limit")
            << QByteArray("{\"x\":" + QByteArray(20, '[') + QByteArray(20, ']') + ",\"count\":0}") << true;
    }
    void scannerAgreesWithDocument()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, bScanned);
        // Agreement comes first, as it is the rule that must hold for every row. The outcome is
        // checked separately, because Parse hides which reading produced the result.
        QVERIFY(CPanelEventMessage::Parse(data, 3, kZones) ==
                CPanelEventMessage::ParseDocument(data, 3, kZones));
        QCOMPARE(Scanned(data), bScanned);
    }

    // The alarm the plug-in raises as the panel's own device reads as the stream's device events
    // do.
    void deviceAlarmText()
    {
        // The third argument takes the place of "t" and the second that of "e". The prefix 0_-1 is
        // the one for items without a zone.
        const QByteArray text = CPanelEventMessage::DeviceAlarmText(3, "EventsLost", "17", 1798048745);
        QCOMPARE(text, QByteArray("3_0_-1#EventsLost_17_1798048745"));
        const CPanelEventMessage message = CPanelEventMessage::Parse(
            Message(R"({"dt":"23/12/26 18:59:05","t":"17","device":{"e":"EventsLost"}})"), 3, kZones);
        QCOMPARE(message.GetAlarmTexts(), std::vector<QByteArray>{text});
    }

    void eventSeconds_data()
    {
        QTest::addColumn<QString>("strDateTime");
        QTest::addColumn<qint64>("iSeconds");
        // Copied into a qint64 because a table value must have exactly the type of its column.
        const qint64 kUnknown = CPanelEventMessage::kUnknownTime;
        QTest::newRow("winter") << "23/12/26 18:59:05" << qint64(1798048745);
        QTest::newRow("29/02/00 is in 2000") << "29/02/00 08:00:00" << qint64(951807600);
        // This value is above 2147483647, so a signed 32-bit type could not hold it. It stays
        // below 4294967295, the number the alarm texts carry when the time is unknown.
        QTest::newRow("last of the century") << "31/12/99 23:59:59" << qint64(4102441199);
        // A skipped local time moves on by the skipped hour, as Qt's parser plus a century gives.
        QTest::newRow("skipped by summer time") << "29/03/26 02:30:00" << qint64(1774747800);
        QTest::newRow("empty") << "" << kUnknown;
        QTest::newRow("no such day") << "31/04/26 10:00:00" << kUnknown;
        QTest::newRow("hour 24") << "23/12/26 24:00:00" << kUnknown;
        QTest::newRow("one-digit day") << "1/02/26 10:00:00" << kUnknown;
        QTest::newRow("signed day") << "+1/02/26 10:00:00" << kUnknown;
        QTest::newRow("four-digit year") << "23/12/2026 18:59:05" << kUnknown;
        QTest::newRow("other separator") << "23-12-26 18:59:05" << kUnknown;
        QTest::newRow("trailing space") << "23/12/26 18:59:05 " << kUnknown;
    }
    void eventSeconds()
    {
        QFETCH(QString, strDateTime);
        QFETCH(qint64, iSeconds);
        QCOMPARE(qint64(CPanelEventMessage::EventSeconds(strDateTime)), iSeconds);
    }

    // Conversions reuse the start of an hour; across the days the clocks change (and in the
    // order events arrive, hours back and forth) every time still reads as the text parsed by Qt
    // and moved on a century.
    void eventSecondsAcrossClockChanges()
    {
        // Qt reads a two-digit year as 19xx, so "26" is first 1926 and the added century makes it
        // 2026. This works for the two days used here, but would fail for 29/02/00, as 1900 had no
        // such day.
        auto expected = [](const QString& strText)
        {
            return QDateTime::fromString(strText, QStringLiteral("dd/MM/yy hh:mm:ss"))
                .addYears(100)
                .toSecsSinceEpoch();
        };
        // In 2026 the clocks in Berlin go forward on 29 March and back on 25 October. One day has
        // an hour that does not exist, the other an hour that comes twice.
        for (int iDay : {29, 25})
        {
            const int iMonth = iDay == 29 ? 3 : 10;
            // Steps of 7 minutes keep the run short while still moving through different minutes
            // of each hour, from 00:00 to 23:55.
            for (int iMinute = 0; iMinute < 24 * 60; iMinute += 7)
            {
                for (int iSecond : {0, 59})
                {
                    // This minute, then the same minute an hour before (when there is one).
                    for (int iBack : {0, 60})
                    {
                        // In the first hour, going back 60 minutes would give a negative time of
                        // day. Later, a step such as 126 converts 02:06 and then 01:06, so a
                        // stored hour start is tried against an earlier hour as well.
                        if (iMinute < iBack)
                            continue;
                        const int iAt = iMinute - iBack;
                        const QString strText = QString::asprintf("%02d/%02d/26 %02d:%02d:%02d", iDay, iMonth,
                                                                  iAt / 60, iAt % 60, iSecond);
                        QCOMPARE(qint64(CPanelEventMessage::EventSeconds(strText)), expected(strText));
                    }
                }
            }
        }
    }
};

// The fixed seconds in the tables hold only for Berlin time, so a run by hand needs the same TZ
// setting.
QTEST_GUILESS_MAIN(tst_PanelEventMessage)
#include "tst_paneleventmessage.moc"

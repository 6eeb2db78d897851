// Classification of received frames: what the client may act on, and everything it must treat as
// unknown data; the event numbers of a batch's items, read in one pass exactly as Qt's parser reads
// them.

#include <homectrl/CloudMessage.h>
#include <homectrl/FrameScanner.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtTest>

#include <cmath>

using HomeCtrl::CBatchNumbering;
using HomeCtrl::CCloudMessage;
using HomeCtrl::CFrameScanner;
using Channel = CCloudMessage::Channel;
using Kind = CCloudMessage::Kind;

// Test table columns store their values in a QVariant, so both enums must be declared as metatypes
// before addColumn and QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CCloudMessage::Channel)
Q_DECLARE_METATYPE(CCloudMessage::Kind)

class tst_CloudMessage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each private slot as a test, except that a slot ending in _data fills the table
    // of the slot it is named after, which then runs once per row. Renaming one of a pair
    // separates a test from its rows.
    void classifies_data();
    void classifies();
    void extractsMembers();
    void sizeBound();
    void fastPathAgreesWithParser_data();
    void fastPathAgreesWithParser();
    void numbersAgreeWithParser_data();
    void numbersAgreeWithParser();
};

namespace
{
// What a data or events frame is, decided by Qt's parser alone: the classification the client had
// before it read these frames in one pass, and must keep.
Kind ReferenceKind(Channel eChannel, const QByteArray& frame)
{
    // A top-level array parses without an error, but object() then gives an empty object, so msg
    // comes out empty and the frame ends as Unknown like broken JSON does.
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(frame, &error).object();
    if (error.error != QJsonParseError::NoError)
        return Kind::Unknown;
    // toString() gives an empty string for anything that is not text, so a numeric msg matches no
    // kind. Kinds other than data and events are not known here: a pong frame would come out
    // Unknown, though the client calls it Pong, so such frames do not belong in tables that are
    // checked against this function.
    const QString strMsg = object.value("msg").toString();
    if (eChannel == Channel::PanelData)
        return strMsg == "data" && object.value("type").isString() ? Kind::Data : Kind::Unknown;
    if (strMsg != "events")
        return Kind::Unknown;
    const QJsonValue count = object.value("count");
    const double dCount = count.toDouble();
    if (!count.isDouble() || !std::isfinite(dCount) || std::floor(dCount) != dCount || dCount < -1 ||
        dCount > 2147483647.0)
        return Kind::Unknown;
    // Counts -1 and 0 stand without a detail; from 1 on, detail must be an array. Its length is
    // not compared with the count, so count 3 with an empty detail is still Events.
    return dCount < 1 || object.value("detail").isArray() ? Kind::Events : Kind::Unknown;
}

// The summary of the items' numbers, from Qt's document, worked out on its own: what both passes
// must answer.
struct SNumbers
{
    // These defaults are also the answer for a batch without any valid number, apart from iItems,
    // which counts the items whether numbered or not. iFirst and iLast stay 0 for Irregular too.
    CBatchNumbering::Shape eShape = CBatchNumbering::Shape::None;
    qint64 iFirst = 0;
    qint64 iLast = 0;
    int iItems = 0;
};

// Neither msg nor count is looked at, so a data frame with a detail gets a summary as well. A
// frame that does not parse, or whose detail is missing or not an array, gives None with 0 items.
SNumbers ReferenceNumbers(const QByteArray& frame)
{
    QList<qint64> listNumbers; // -1: no valid number
    for (const QJsonValue& item : QJsonDocument::fromJson(frame).object().value("detail").toArray())
    {
        // An item that is not an object becomes an empty object here and so has no seq, yet it
        // still takes its place in the list. Only the item's own seq is read, not one nested
        // deeper.
        const QJsonValue seq = item.toObject().value("seq");
        const double d = seq.toDouble();
        // Valid numbers are whole and run from 1 to 2^53 - 1; above that a double can no longer
        // tell all neighbouring whole numbers apart. The checks must come before the cast below,
        // since converting a double outside the range of qint64 is undefined.
        const bool bValid =
            seq.isDouble() && std::isfinite(d) && std::floor(d) == d && d >= 1 && d <= 9007199254740991.0;
        listNumbers.append(bValid ? static_cast<qint64>(d) : -1);
    }
    SNumbers numbers;
    numbers.iItems = listNumbers.size();
    // Valid numbers start at 1, so -1 can mark the others without being mistaken for one.
    const int iNumbered = listNumbers.size() - listNumbers.count(-1);
    if (iNumbered == 0)
        return numbers;
    // Increasing needs a valid number in all items, each greater than the one before; gaps are
    // allowed. 3, 4, 9 is Increasing, as is a single numbered item, for which the loop does not
    // run. 4, 4 fails in the loop, and 4 followed by an item without a number fails here, with 1
    // numbered of 2.
    bool bIncreasing = iNumbered == listNumbers.size();
    for (int i = 1; bIncreasing && i < listNumbers.size(); ++i)
        bIncreasing = listNumbers.at(i) > listNumbers.at(i - 1);
    numbers.eShape = bIncreasing ? CBatchNumbering::Shape::Increasing : CBatchNumbering::Shape::Irregular;
    // Only an increasing batch has a first and last number: 3, 4, 9 gives 3 and 9, while 4, 3
    // leaves both at 0.
    if (bIncreasing)
    {
        numbers.iFirst = listNumbers.first();
        numbers.iLast = listNumbers.last();
    }
    return numbers;
}

// All four values count, so a numbering that is None or Irregular must also answer 0 for First()
// and Last().
bool Same(const CBatchNumbering& numbering, const SNumbers& expected)
{
    return numbering.GetShape() == expected.eShape && numbering.First() == expected.iFirst &&
           numbering.Last() == expected.iLast && numbering.Items() == expected.iItems;
}

// Text for a failed check, such as "3..9 of 3" for three items numbered 3, 4 and 9, preceded by
// the numeric value of the shape.
QByteArray Describe(const CBatchNumbering& numbering)
{
    return QByteArray::number(static_cast<int>(numbering.GetShape())) + " " +
           QByteArray::number(numbering.First()) + ".." + QByteArray::number(numbering.Last()) + " of " +
           QByteArray::number(numbering.Items());
}
} // namespace

void tst_CloudMessage::classifies_data()
{
    // The column names must match the QFETCH names in classifies(), and each row must stream its
    // values in this order and with these types.
    QTest::addColumn<Channel>("channel");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<Kind>("kind");

    const Channel P = Channel::PanelData;
    const Channel E = Channel::EventStream;
    // Only protocol 2 makes a welcome: 1, 3 and a missing protocol are all Unknown.
    QTest::newRow("welcome") << P << QByteArray(R"({"msg":"welcome","protocol":2})") << Kind::Welcome;
    QTest::newRow("welcome of the nested protocol")
        << P << QByteArray(R"({"msg":"welcome","protocol":1})") << Kind::Unknown;
    QTest::newRow("welcome of a later protocol")
        << P << QByteArray(R"({"msg":"welcome","protocol":3})") << Kind::Unknown;
    QTest::newRow("welcome without protocol") << P << QByteArray(R"({"msg":"welcome"})") << Kind::Unknown;
    QTest::newRow("password ok") << P << QByteArray(R"({"msg":"password","result":"ok"})") << Kind::Password;
    QTest::newRow("password not ok") << P << QByteArray(R"({"msg":"password","result":"no"})")
                                     << Kind::Unknown;
    QTest::newRow("subscription") << P
                                  << QByteArray(
                                         R"({"msg":"subscription","result":"ok","expires":"2030-01-01"})")
                                  << Kind::Subscription;
    QTest::newRow("handshake") << P << QByteArray(R"({"msg":"handshake","result":"ok","token":"ab"})")
                               << Kind::Handshake;
    // A handshake is accepted only with a token that is a non-empty string, so this row and the
    // next two are Unknown although their result is ok.
    QTest::newRow("handshake without token")
        << P << QByteArray(R"({"msg":"handshake","result":"ok"})") << Kind::Unknown;
    QTest::newRow("handshake with empty token")
        << P << QByteArray(R"({"msg":"handshake","result":"ok","token":""})") << Kind::Unknown;
    QTest::newRow("handshake with numeric token")
        << P << QByteArray(R"({"msg":"handshake","result":"ok","token":12})") << Kind::Unknown;
    QTest::newRow("data") << P << QByteArray(R"({"msg":"data","type":"panel","Panel":"Home","Areas":2})")
                          << Kind::Data;
    // The type must be a member of the frame itself. Here it sits one level down, so the frame
    // counts as having none.
    QTest::newRow("data nested under data")
        << P << QByteArray(R"({"msg":"data","data":{"type":"panel","Areas":2}})") << Kind::Unknown;
    QTest::newRow("data type a number") << P << QByteArray(R"({"msg":"data","type":5})") << Kind::Unknown;
    QTest::newRow("data type null") << P << QByteArray(R"({"msg":"data","type":null})") << Kind::Unknown;
    // An empty type is still a string, which is all the classification asks for.
    QTest::newRow("data type empty") << P << QByteArray(R"({"msg":"data","type":""})") << Kind::Data;
    QTest::newRow("ack") << P << QByteArray(R"({"msg":"ack","id":3})") << Kind::Ack;
    QTest::newRow("ack with fractional id") << P << QByteArray(R"({"msg":"ack","id":3.5})") << Kind::Unknown;
    // 1e300 is a whole number as a double but does not fit the qint64 that CommandId() is compared
    // as, so a check for fractions alone would not be enough.
    QTest::newRow("ack with huge id") << P << QByteArray(R"({"msg":"ack","id":1e300})") << Kind::Unknown;
    QTest::newRow("nak") << P << QByteArray(R"({"msg":"nak","id":3,"code":"unknownArea"})") << Kind::Nak;
    QTest::newRow("resumed") << P << QByteArray(R"({"msg":"resumed"})") << Kind::Resumed;
    QTest::newRow("error on panel") << P << QByteArray(R"({"msg":"error","code":"panelBusy"})")
                                    << Kind::Error;
    QTest::newRow("error without code") << P << QByteArray(R"({"msg":"error"})") << Kind::Unknown;
    // The same frame is Events on the event stream, as a row below shows: the channel decides
    // along with the content.
    QTest::newRow("events on the panel connection")
        << P << QByteArray(R"({"msg":"events","count":0})") << Kind::Unknown;

    QTest::newRow("subscribed") << E << QByteArray(R"({"msg":"subscribed"})") << Kind::Subscribed;
    QTest::newRow("pong") << E << QByteArray(R"({"msg":"pong"})") << Kind::Pong;
    QTest::newRow("events count 0") << E << QByteArray(R"({"msg":"events","count":0})") << Kind::Events;
    QTest::newRow("events end") << E << QByteArray(R"({"msg":"events","count":-1})") << Kind::Events;
    QTest::newRow("events with detail")
        << E << QByteArray(R"({"msg":"events","count":1,"detail":[{"t":"x"}]})") << Kind::Events;
    QTest::newRow("events count without detail")
        << E << QByteArray(R"({"msg":"events","count":2})") << Kind::Unknown;
    QTest::newRow("events detail not an array")
        << E << QByteArray(R"({"msg":"events","count":1,"detail":{"t":"x"}})") << Kind::Unknown;
    QTest::newRow("events count below -1")
        << E << QByteArray(R"({"msg":"events","count":-2})") << Kind::Unknown;
    QTest::newRow("events count with a fraction")
        << E << QByteArray(R"({"msg":"events","count":0.5})") << Kind::Unknown;
    QTest::newRow("events count as text")
        << E << QByteArray(R"({"msg":"events","count":"0"})") << Kind::Unknown;
    QTest::newRow("events without count") << E << QByteArray(R"({"msg":"events"})") << Kind::Unknown;
    QTest::newRow("subscribed with a number and a loss")
        << E << QByteArray(R"({"msg":"subscribed","after":5,"lost":2})") << Kind::Subscribed;
    QTest::newRow("subscribed after 0, lost 0")
        << E << QByteArray(R"({"msg":"subscribed","after":0,"lost":0})") << Kind::Subscribed;
    QTest::newRow("subscribed after 5.0")
        << E << QByteArray(R"({"msg":"subscribed","after":5.0})") << Kind::Subscribed;
    QTest::newRow("subscribed after the largest number")
        << E << QByteArray(R"({"msg":"subscribed","after":9007199254740991})") << Kind::Subscribed;
    // Each of the nine values is tried once as after and once as lost, which makes 18 rows. In the
    // lost rows after is a valid 1, so only lost can be the cause of the refusal. The first value
    // is the text "5" with its quotes, and the last is one above the largest number accepted in
    // the row before the loop.
    for (const char* pszBad :
         {R"("5")", "-1", "0.5", "null", "true", "[5]", "{}", "1e300", "9007199254740992"})
    {
        QTest::addRow("subscribed after %s", pszBad)
            << E << QByteArray(R"({"msg":"subscribed","after":)") + pszBad + "}" << Kind::Unknown;
        QTest::addRow("subscribed lost %s", pszBad)
            << E << QByteArray(R"({"msg":"subscribed","after":1,"lost":)") + pszBad + "}" << Kind::Unknown;
    }
    QTest::newRow("events nested as before")
        << E << QByteArray(R"({"msg":"events","data":{"count":0}})") << Kind::Unknown;
    QTest::newRow("error on stream") << E << QByteArray(R"({"msg":"error","code":"accessDenied"})")
                                     << Kind::Error;
    QTest::newRow("data on the event stream")
        << E << QByteArray(R"({"msg":"data","type":"panel"})") << Kind::Unknown;

    QTest::newRow("empty frame") << P << QByteArray() << Kind::Unknown;
    QTest::newRow("not JSON") << E << QByteArray("hello") << Kind::Unknown;
    QTest::newRow("truncated JSON") << P << QByteArray(R"({"msg":"welcome","protocol":2)") << Kind::Unknown;
    QTest::newRow("array") << P << QByteArray(R"([{"msg":"welcome","protocol":2}])") << Kind::Unknown;
    QTest::newRow("no msg") << E << QByteArray(R"({"kind":"pong"})") << Kind::Unknown;
    QTest::newRow("msg is a number") << E << QByteArray(R"({"msg":5})") << Kind::Unknown;
    QTest::newRow("unknown kind") << P << QByteArray(R"({"msg":"surprise"})") << Kind::Unknown;
    // QByteArrayLiteral takes its size from the literal, so the NUL and the bytes behind it are
    // part of the frame. A QByteArray built from a plain char pointer would end at the NUL and
    // test a truncated frame instead.
    QTest::newRow("raw NUL inside a key")
        << E << QByteArrayLiteral("{\"msg\":\"events\",\"count\":0,\"a\0b\":1}") << Kind::Unknown;
    // The control characters need ordinary literals, because a raw string would keep \x01 as four
    // characters of text.
    QTest::newRow("raw control character inside an events value")
        << E << QByteArray("{\"msg\":\"events\",\"count\":1,\"detail\":[{\"t\":\"a\x01\"}]}")
        << Kind::Unknown;
    QTest::newRow("raw control character between data members")
        << P << QByteArray("{\"msg\":\"data\",\x1f\"type\":\"area\"}") << Kind::Unknown;
    // Carriage return, line feed and tab are white space in JSON, unlike the 0x1f of the row
    // before, so this frame keeps its kind.
    QTest::newRow("raw line feed between members")
        << E << QByteArray("{\"msg\":\"pong\",\r\n\t\"x\":1}") << Kind::Pong;
    QTest::newRow("kind differs in case")
        << P << QByteArray(R"({"msg":"Welcome","protocol":2})") << Kind::Unknown;
}

void tst_CloudMessage::classifies()
{
    QFETCH(Channel, channel);
    QFETCH(QByteArray, frame);
    QFETCH(Kind, kind);

    const CCloudMessage message = CCloudMessage::Parse(channel, frame);
    QCOMPARE(message.GetKind(), kind);
    // qstrlen() gives 0 for a null pointer as well as for empty text, so a missing reason fails
    // the check instead of crashing it.
    if (kind == Kind::Unknown)
        QVERIFY(qstrlen(message.UnknownReason()) > 0);
}

void tst_CloudMessage::extractsMembers()
{
    // Data and event frames are handed on byte for byte as the cloud sent them, spacing and
    // member order included: nothing is written anew.
    const QByteArray dataFrame = R"({ "msg" : "data", "type" : "area", "isnew" : 1, "Detail" : [ ] })";
    const CCloudMessage data = CCloudMessage::Parse(Channel::PanelData, dataFrame);
    QCOMPARE(data.GetKind(), Kind::Data);
    QCOMPARE(data.DataType(), QStringLiteral("area"));
    // A payload rebuilt from a QJsonObject would fail here, since that class keeps its keys sorted
    // and would put Detail first.
    QCOMPARE(data.Payload(), dataFrame);

    const CCloudMessage handshake =
        CCloudMessage::Parse(Channel::PanelData, R"({"msg":"handshake","result":"ok","token":"0123abcd"})");
    QCOMPARE(handshake.Token(), QByteArray("0123abcd"));

    const CCloudMessage nak =
        CCloudMessage::Parse(Channel::PanelData, R"({"msg":"nak","id":7,"code":"unknownArea"})");
    // QCOMPARE wants the same type on both sides, hence the qint64 around the expected number.
    QCOMPARE(nak.CommandId(), qint64(7));
    QCOMPARE(nak.Code(), QStringLiteral("unknownArea"));

    const QByteArray eventFrame = "{\"msg\":\"events\",\"count\":1,\r\n\"detail\":[{\"t\":\"Alarm\","
                                  "\"input\":{\"e\":\"x\",\"r\":\"2\"}}]}";
    const CCloudMessage events = CCloudMessage::Parse(Channel::EventStream, eventFrame);
    QCOMPARE(events.EventCount(), 1);
    QCOMPARE(events.Payload(), eventFrame);

    QCOMPARE(CCloudMessage::Parse(Channel::EventStream, R"({"msg":"events","count":-1})").EventCount(), -1);

    // lost comes before after on purpose for this check: the members are found by name, not by
    // position.
    const CCloudMessage subscribed =
        CCloudMessage::Parse(Channel::EventStream, R"({"msg":"subscribed","lost":3,"after":12})");
    QCOMPARE(subscribed.After(), qint64(12));
    QCOMPARE(subscribed.Lost(), qint64(3));
    const CCloudMessage plainSubscribed =
        CCloudMessage::Parse(Channel::EventStream, R"({"msg":"subscribed"})");
    // -1 cannot be mistaken for a number from the cloud, because a subscribed frame with after -1
    // is itself Unknown. It keeps "no number" apart from a real after of 0.
    QCOMPARE(plainSubscribed.After(), qint64(-1)); // a cloud without numbers
    QCOMPARE(plainSubscribed.Lost(), qint64(0));
}

void tst_CloudMessage::sizeBound()
{
    // A data message whose text is exactly at the bound is taken; one byte more is refused.
    const QByteArray head = R"({"msg":"data","type":"log","pad":")";
    const QByteArray tail = R"("})";
    // The padding fills what head and tail leave: they take 34 and 2 bytes, so it is
    // kMaxMessageBytes - 36 long.
    QByteArray atBound =
        head + QByteArray(CCloudMessage::kMaxMessageBytes - head.size() - tail.size(), 'x') + tail;
    QCOMPARE(atBound.size(), CCloudMessage::kMaxMessageBytes);
    QCOMPARE(CCloudMessage::Parse(Channel::PanelData, atBound).GetKind(), Kind::Data);

    // The extra byte goes into the pad text, so the JSON stays valid and only the size can change
    // the result.
    atBound.insert(head.size(), 'x');
    QCOMPARE(CCloudMessage::Parse(Channel::PanelData, atBound).GetKind(), Kind::Unknown);
}

void tst_CloudMessage::fastPathAgreesWithParser_data()
{
    // Frames that the one-pass reading must either read exactly as Qt's parser does or leave to
    // it: escapes, duplicates, number forms, broken UTF-8, nesting, a byte-order mark.
    QTest::addColumn<QByteArray>("frame");
    // Rows carry no expected kind, because the test asks ReferenceKind() for it. A literal passed
    // here ends at its first NUL byte, so a frame with a raw NUL would have to be built with an
    // explicit size.
    const auto row = [](const char* pszName, const QByteArray& frame) { QTest::newRow(pszName) << frame; };
    row("plain batch", R"({"msg":"events","count":2,"detail":[{"t":"a"},{"t":"b"}]})");
    row("escaped key spells msg", R"({"m\u0073g":"events","count":0})");
    row("escaped kind", R"({"msg":"ev\u0065nts","count":0})");
    row("escaped key spells count", R"({"msg":"events","co\u0075nt":1,"detail":[]})");
    // The two counts lead to different kinds: 0 needs no detail and gives Events, while 1 without
    // a detail gives Unknown. The row therefore shows which of the duplicates was taken.
    row("duplicate count", R"({"msg":"events","count":0,"count":1})");
    row("duplicate msg", R"({"msg":"data","msg":"events","count":0})");
    row("count 1.0", R"({"msg":"events","count":1.0,"detail":[]})");
    row("count 1e0", R"({"msg":"events","count":1e0,"detail":[]})");
    row("count -0", R"({"msg":"events","count":-0})");
    row("count 1.", R"({"msg":"events","count":1.})");
    row("count 01", R"({"msg":"events","count":01})");
    row("count +1", R"({"msg":"events","count":+1,"detail":[]})");
    // This has the form of a JSON number but lies beyond the range of a double.
    row("count 1e999", R"({"msg":"events","count":1e999})");
    row("count huge integer", R"({"msg":"events","count":99999999999999999999,"detail":[]})");
    row("count -1.5e0", R"({"msg":"events","count":-1.5e0})");
    row("count null", R"({"msg":"events","count":null})");
    row("detail before count", R"({"detail":[],"count":3,"msg":"events"})");
    row("detail an object", R"({"msg":"events","count":1,"detail":{}})");
    row("other number 1e999", R"({"msg":"events","count":0,"x":1e999})");
    row("other number -", R"({"msg":"events","count":0,"x":-})");
    // The byte 0xc3 opens a two-byte sequence, but 0x28 is a plain "(" and cannot continue it. The
    // next two rows have well-formed lead and continuation bytes that UTF-8 still forbids: an
    // overlong "/" and the surrogate U+D800.
    row("invalid UTF-8 in a string", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xc3\x28\"}");
    row("overlong UTF-8", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xc0\xaf\"}");
    row("UTF-8 surrogate", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xed\xa0\x80\"}");
    // One character each of two, three and four bytes. The last one, U+1F514, is the same that the
    // paired surrogate escapes below spell.
    row("good UTF-8", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x94\"}");
    row("lone surrogate escape", R"({"msg":"events","count":0,"t":"\ud800"})");
    row("paired surrogate escapes", R"({"msg":"events","count":0,"t":"\ud83d\udd14"})");
    row("unknown escape", R"({"msg":"events","count":0,"t":"\q"})");
    row("escaped NUL", R"({"msg":"events","count":0,"t":"\u0000"})");
    row("byte-order mark", "\xef\xbb\xbf{\"msg\":\"events\",\"count\":0}");
    row("garbage after", R"({"msg":"events","count":0} x)");
    row("two objects", R"({"msg":"events","count":0}{})");
    row("trailing comma", R"({"msg":"events","count":0,})");
    row("missing colon", R"({"msg" "events","count":0})");
    row("single quotes", R"({'msg':'events','count':0})");
    row("literals", R"({"msg":"events","count":0,"a":[true,false,null]})");
    row("bad literal", R"({"msg":"events","count":0,"a":tru})");
    // The brackets balance here and in the next row, so depth is the only thing a reader could
    // refuse.
    row("deep nesting",
        "{\"msg\":\"events\",\"count\":0,\"a\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}");
    row("very deep nesting",
        "{\"msg\":\"events\",\"count\":0,\"a\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}");
    row("kind not a string", R"({"msg":1,"count":0})");
    row("data frame", R"({"msg":"data","type":"user","SetAreas":{"R":[1]},"UnsetAreas":{"R":[]}})");
    row("data with escaped type", R"({"msg":"data","type":"us\u0065r"})");
    row("data type a number", R"({"msg":"data","type":5})");
    row("data truncated", R"({"msg":"data","type":"user")");
    row("whitespace everywhere", " \r\n\t{ \"msg\" : \"events\" , \"count\" : 1 , \"detail\" : [ ] } \n");
}

void tst_CloudMessage::fastPathAgreesWithParser()
{
    QFETCH(QByteArray, frame);
    // Each frame is tried on both channels, so an events frame must also come out Unknown on the
    // panel connection, and a data frame on the event stream.
    for (Channel eChannel : {Channel::PanelData, Channel::EventStream})
    {
        const CCloudMessage message = CCloudMessage::Parse(eChannel, frame);
        const Kind eExpected = ReferenceKind(eChannel, frame);
        QCOMPARE(message.GetKind(), eExpected);
        // Valid counts start at -1, so the fallback -99 cannot equal one by chance if the document
        // has no usable count.
        if (eExpected == Kind::Events)
            QCOMPARE(message.EventCount(), QJsonDocument::fromJson(frame).object().value("count").toInt(-99));
        if (eExpected == Kind::Data)
            QCOMPARE(message.DataType(), QJsonDocument::fromJson(frame).object().value("type").toString());
    }
}

void tst_CloudMessage::numbersAgreeWithParser_data()
{
    // plain: an ordinary frame, which the one pass must read itself (else every numbered batch
    // would cost a document).
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("plain");
    // The count is 3 whatever the number of items, and being above 0 it makes the detail array
    // compulsory. The item total expected by the test comes from the array: "one item" has 1 item
    // although its count says 3.
    const auto row = [](const char* pszName, const QByteArray& items, bool bPlain) {
        QTest::newRow(pszName) << QByteArray(R"({"msg":"events","count":3,"detail":[)" + items + "]}")
                               << bPlain;
    };
    // Strictly increasing is enough: 3, 4, 9 has a gap, and seq stands first in one item and last
    // in another. Expected is Increasing, 3 to 9, 3 items.
    row("increasing", R"({"seq":3,"t":"a"},{"t":"b","seq":4},{"seq":9,"input":{"e":"x","r":"1"}})", true);
    row("one item", R"({"dt":"01/02/24 10:11:12","seq":1,"t":"a"})", true);
    row("none numbered", R"({"t":"a"},{"t":"b"})", true);
    row("empty detail", "", true);
    row("decreasing", R"({"seq":4},{"seq":3})", true);
    row("repeated", R"({"seq":4},{"seq":4})", true);
    row("numbered, then not", R"({"seq":4},{"t":"b"})", true);
    row("not, then numbered", R"({"t":"a"},{"seq":4})", true);
    row("seq as text", R"({"seq":"4"},{"seq":"5"})", true);
    // All three values are below 1, so none is a valid number and the expected shape is None with
    // 3 items, not Irregular.
    row("seq 0 and below", R"({"seq":0},{"seq":-3},{"seq":-0})", true);
    row("seq with a fraction", R"({"seq":2.5},{"seq":3})", true);
    // The value counts, not its spelling: these are 4, 5 and 6, so the batch is Increasing from 4
    // to 6.
    row("seq 4.0 and 5e0", R"({"seq":4.0},{"seq":5e0},{"seq":0.6e1})", true);
    row("seq of 15 digits", R"({"seq":999999999999998},{"seq":999999999999999})", true);
    row("seq at the largest number", R"({"seq":9007199254740990},{"seq":9007199254740991})", true);
    // The second value is one too high and counts as no number, which leaves 1 numbered item of 2
    // and makes the batch Irregular.
    row("seq above it", R"({"seq":9007199254740991},{"seq":9007199254740992})", true);
    row("seq huge", R"({"seq":1e300},{"seq":99999999999999999999})", true);
    row("seq of other types", R"({"seq":null},{"seq":true},{"seq":[1]},{"seq":{"seq":2}})", true);
    // There are five items and only the last has a number. The text "seq" and the seq inside the
    // inner array must not be taken for one, so the result is Irregular with 5 items.
    row("items that are not objects", R"(1,"seq",[{"seq":2}],null,{"seq":5})", true);
    row("seq nested in the item", R"({"input":{"seq":3}},{"seq":4})", true);
    // The inner detail belongs to the item, not to the frame: its 7 is ignored and the batch is
    // one item numbered 2.
    row("seq in a nested detail", R"({"detail":[{"seq":7}],"seq":2})", true);
    // With plain false the scan must not claim to have read the frame, and the result is then
    // checked only through CCloudMessage::Parse.
    row("duplicate seq", R"({"seq":1,"seq":2})", false);
    row("escaped key spells seq", R"({"s\u0065q":5},{"seq":6})", false);
    // An escaped key in an item is enough to leave the frame to the parser, even if it does not
    // spell seq. Escapes in a text value, as in the next row, are not.
    row("escaped other key in an item", R"({"\u0074":"a","seq":5})", false);
    row("escaped text in an item", R"({"t":"\u00e9\n","seq":5})", true);
    row("seq 1e999", R"({"seq":1e999})", false);
    row("seq -", R"({"seq":-})", false);
    row("seq 01", R"({"seq":01})", false);
    row("seq +1", R"({"seq":+1})", false);
    row("seq missing its value", R"({"seq":})", false);
    // Member names are case-sensitive, so Detail is not the batch's detail and the summary has 0
    // items.
    QTest::newRow("Detail in capitals")
        << QByteArray(R"({"msg":"events","count":0,"Detail":[{"seq":1}]})") << true;
    // Here the items come before msg, so their numbers have to be gathered before the kind of the
    // frame is known.
    QTest::newRow("detail before msg")
        << QByteArray(R"({"detail":[{"seq":8},{"seq":9}],"count":2,"msg":"events"})") << true;
    QTest::newRow("whitespace everywhere")
        << QByteArray(" {\"msg\":\"events\",\"count\":2,\"detail\": [ { \"seq\" : 8 } ,\r\n{\"seq\":9 } ] }")
        << true;
    // The scan alone must number these two items as Irregular. On the event stream this frame is
    // Unknown, so the message's own numbering is not compared.
    QTest::newRow("a data frame with a detail")
        << QByteArray(R"({"msg":"data","type":"x","detail":[{"seq":2},{"seq":1}]})") << true;
}

void tst_CloudMessage::numbersAgreeWithParser()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, plain);

    const SNumbers expected = ReferenceNumbers(frame);
    CFrameScanner::SResult scanned;
    const bool bScanned = CFrameScanner::Scan(frame, &scanned) == CFrameScanner::Outcome::Scanned;
    // Calling the scanner directly shows whether the one pass read the frame itself. Through Parse
    // alone a needless fallback would go unnoticed, since the answers would be the same.
    QCOMPARE(bScanned, plain);
    if (bScanned)
        QVERIFY2(Same(scanned.numbering, expected), Describe(scanned.numbering));
    // Whichever way the frame was read, the message must agree with Qt's document in kind and, for
    // events, in all four values of the numbering.
    const CCloudMessage message = CCloudMessage::Parse(Channel::EventStream, frame);
    QCOMPARE(message.GetKind(), ReferenceKind(Channel::EventStream, frame));
    if (message.GetKind() == Kind::Events)
        QVERIFY2(Same(message.Numbering(), expected), Describe(message.Numbering()));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in a source file, and it must come after that
// class.
QTEST_GUILESS_MAIN(tst_CloudMessage)
#include "tst_cloudmessage.moc"

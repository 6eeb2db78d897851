// Classification of received frames: what the client may act on, and everything it must treat as
// unknown data.

#include <homectrl/CloudMessage.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtTest>

#include <cmath>

using HomeCtrl::CCloudMessage;
using Channel = CCloudMessage::Channel;
using Kind = CCloudMessage::Kind;

Q_DECLARE_METATYPE(CCloudMessage::Channel)
Q_DECLARE_METATYPE(CCloudMessage::Kind)

class tst_CloudMessage : public QObject
{
    Q_OBJECT

private slots:
    void classifies_data();
    void classifies();
    void extractsMembers();
    void sizeBound();
    void fastPathAgreesWithParser_data();
    void fastPathAgreesWithParser();
};

namespace
{
// What a data or events frame is, decided by Qt's parser alone: the classification the client had
// before it read these frames in one pass, and must keep.
Kind ReferenceKind(Channel eChannel, const QByteArray& frame)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(frame, &error).object();
    if (error.error != QJsonParseError::NoError)
        return Kind::Unknown;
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
    return dCount < 1 || object.value("detail").isArray() ? Kind::Events : Kind::Unknown;
}
} // namespace

void tst_CloudMessage::classifies_data()
{
    QTest::addColumn<Channel>("channel");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<Kind>("kind");

    const Channel P = Channel::PanelData;
    const Channel E = Channel::EventStream;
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
    QTest::newRow("handshake without token")
        << P << QByteArray(R"({"msg":"handshake","result":"ok"})") << Kind::Unknown;
    QTest::newRow("handshake with empty token")
        << P << QByteArray(R"({"msg":"handshake","result":"ok","token":""})") << Kind::Unknown;
    QTest::newRow("handshake with numeric token")
        << P << QByteArray(R"({"msg":"handshake","result":"ok","token":12})") << Kind::Unknown;
    QTest::newRow("data") << P << QByteArray(R"({"msg":"data","type":"panel","Panel":"Home","Areas":2})")
                          << Kind::Data;
    QTest::newRow("data nested under data")
        << P << QByteArray(R"({"msg":"data","data":{"type":"panel","Areas":2}})") << Kind::Unknown;
    QTest::newRow("data type a number") << P << QByteArray(R"({"msg":"data","type":5})") << Kind::Unknown;
    QTest::newRow("data type null") << P << QByteArray(R"({"msg":"data","type":null})") << Kind::Unknown;
    QTest::newRow("data type empty") << P << QByteArray(R"({"msg":"data","type":""})") << Kind::Data;
    QTest::newRow("ack") << P << QByteArray(R"({"msg":"ack","id":3})") << Kind::Ack;
    QTest::newRow("ack with fractional id") << P << QByteArray(R"({"msg":"ack","id":3.5})") << Kind::Unknown;
    QTest::newRow("ack with huge id") << P << QByteArray(R"({"msg":"ack","id":1e300})") << Kind::Unknown;
    QTest::newRow("nak") << P << QByteArray(R"({"msg":"nak","id":3,"code":"unknownArea"})") << Kind::Nak;
    QTest::newRow("resumed") << P << QByteArray(R"({"msg":"resumed"})") << Kind::Resumed;
    QTest::newRow("error on panel") << P << QByteArray(R"({"msg":"error","code":"panelBusy"})")
                                    << Kind::Error;
    QTest::newRow("error without code") << P << QByteArray(R"({"msg":"error"})") << Kind::Unknown;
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
    QTest::newRow("raw NUL inside a key")
        << E << QByteArrayLiteral("{\"msg\":\"events\",\"count\":0,\"a\0b\":1}") << Kind::Unknown;
    QTest::newRow("raw control character inside an events value")
        << E << QByteArray("{\"msg\":\"events\",\"count\":1,\"detail\":[{\"t\":\"a\x01\"}]}")
        << Kind::Unknown;
    QTest::newRow("raw control character between data members")
        << P << QByteArray("{\"msg\":\"data\",\x1f\"type\":\"area\"}") << Kind::Unknown;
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
    QCOMPARE(data.Payload(), dataFrame);

    const CCloudMessage handshake =
        CCloudMessage::Parse(Channel::PanelData, R"({"msg":"handshake","result":"ok","token":"0123abcd"})");
    QCOMPARE(handshake.Token(), QByteArray("0123abcd"));

    const CCloudMessage nak =
        CCloudMessage::Parse(Channel::PanelData, R"({"msg":"nak","id":7,"code":"unknownArea"})");
    QCOMPARE(nak.CommandId(), qint64(7));
    QCOMPARE(nak.Code(), QStringLiteral("unknownArea"));

    const QByteArray eventFrame = "{\"msg\":\"events\",\"count\":1,\r\n\"detail\":[{\"t\":\"Alarm\","
                                  "\"input\":{\"e\":\"x\",\"r\":\"2\"}}]}";
    const CCloudMessage events = CCloudMessage::Parse(Channel::EventStream, eventFrame);
    QCOMPARE(events.EventCount(), 1);
    QCOMPARE(events.Payload(), eventFrame);

    QCOMPARE(CCloudMessage::Parse(Channel::EventStream, R"({"msg":"events","count":-1})").EventCount(), -1);
}

void tst_CloudMessage::sizeBound()
{
    // A data message whose text is exactly at the bound is taken; one byte more is refused.
    const QByteArray head = R"({"msg":"data","type":"log","pad":")";
    const QByteArray tail = R"("})";
    QByteArray atBound =
        head + QByteArray(CCloudMessage::kMaxMessageBytes - head.size() - tail.size(), 'x') + tail;
    QCOMPARE(atBound.size(), CCloudMessage::kMaxMessageBytes);
    QCOMPARE(CCloudMessage::Parse(Channel::PanelData, atBound).GetKind(), Kind::Data);

    atBound.insert(head.size(), 'x');
    QCOMPARE(CCloudMessage::Parse(Channel::PanelData, atBound).GetKind(), Kind::Unknown);
}

void tst_CloudMessage::fastPathAgreesWithParser_data()
{
    // Frames that the one-pass reading must either read exactly as Qt's parser does or leave to
    // it: escapes, duplicates, number forms, broken UTF-8, nesting, a byte-order mark.
    QTest::addColumn<QByteArray>("frame");
    const auto row = [](const char* pszName, const QByteArray& frame) { QTest::newRow(pszName) << frame; };
    row("plain batch", R"({"msg":"events","count":2,"detail":[{"t":"a"},{"t":"b"}]})");
    row("escaped key spells msg", R"({"m\u0073g":"events","count":0})");
    row("escaped kind", R"({"msg":"ev\u0065nts","count":0})");
    row("escaped key spells count", R"({"msg":"events","co\u0075nt":1,"detail":[]})");
    row("duplicate count", R"({"msg":"events","count":0,"count":1})");
    row("duplicate msg", R"({"msg":"data","msg":"events","count":0})");
    row("count 1.0", R"({"msg":"events","count":1.0,"detail":[]})");
    row("count 1e0", R"({"msg":"events","count":1e0,"detail":[]})");
    row("count -0", R"({"msg":"events","count":-0})");
    row("count 1.", R"({"msg":"events","count":1.})");
    row("count 01", R"({"msg":"events","count":01})");
    row("count +1", R"({"msg":"events","count":+1,"detail":[]})");
    row("count 1e999", R"({"msg":"events","count":1e999})");
    row("count huge integer", R"({"msg":"events","count":99999999999999999999,"detail":[]})");
    row("count -1.5e0", R"({"msg":"events","count":-1.5e0})");
    row("count null", R"({"msg":"events","count":null})");
    row("detail before count", R"({"detail":[],"count":3,"msg":"events"})");
    row("detail an object", R"({"msg":"events","count":1,"detail":{}})");
    row("other number 1e999", R"({"msg":"events","count":0,"x":1e999})");
    row("other number -", R"({"msg":"events","count":0,"x":-})");
    row("invalid UTF-8 in a string", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xc3\x28\"}");
    row("overlong UTF-8", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xc0\xaf\"}");
    row("UTF-8 surrogate", "{\"msg\":\"events\",\"count\":0,\"t\":\"\xed\xa0\x80\"}");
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
    for (Channel eChannel : {Channel::PanelData, Channel::EventStream})
    {
        const CCloudMessage message = CCloudMessage::Parse(eChannel, frame);
        const Kind eExpected = ReferenceKind(eChannel, frame);
        QCOMPARE(message.GetKind(), eExpected);
        if (eExpected == Kind::Events)
            QCOMPARE(message.EventCount(), QJsonDocument::fromJson(frame).object().value("count").toInt(-99));
        if (eExpected == Kind::Data)
            QCOMPARE(message.DataType(), QJsonDocument::fromJson(frame).object().value("type").toString());
    }
}

QTEST_GUILESS_MAIN(tst_CloudMessage)
#include "tst_cloudmessage.moc"

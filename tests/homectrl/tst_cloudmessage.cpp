// Classification of received frames: what the client may act on, and everything it must treat as
// unknown data.

#include <homectrl/CloudMessage.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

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
};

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

QTEST_GUILESS_MAIN(tst_CloudMessage)
#include "tst_cloudmessage.moc"

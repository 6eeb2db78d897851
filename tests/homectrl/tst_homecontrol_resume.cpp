// HomeControl's event numbers against a scripted cloud: every opening of the stream subscribes from
// the last delivered number, the cloud's answer sets it and reports losses, and of each batch only
// the events above it are handed on (byte for byte when all are new, written anew when some are
// not, not at all when none is). A cloud without numbers works as before, broken numbers in the
// answer are unknown data, and handlers may close or delete the client inside the new signals.

#include "CloudFixture.h"
#include "FakeCloudPeer.h"

#include <QPointer>
#include <QtTest>

using namespace CloudFixture;
using SStreamAnswer = CFakeCloudPeer::SStreamAnswer;

namespace
{

// An event item with its members in the order Qt writes them, so that a frame written anew holds
// the very text of each item it kept.
QString Item(int iSeq)
{
    return QStringLiteral(R"({"dt":"01/02/24 10:11:12","keypad":{"e":"Panic"},"seq":%1,"t":"e%1"})")
        .arg(iSeq);
}

// An item without a number, or with strSeq as its "seq" member's text.
QString Unnumbered(const QString& strText, const QString& strSeq = QString())
{
    const QString strSeqMember = strSeq.isEmpty() ? QString() : QStringLiteral(R"("seq":%1,)").arg(strSeq);
    return QStringLiteral(R"({"dt":"01/02/24 10:11:12","keypad":{"e":"Panic"},%1"t":"%2"})")
        .arg(strSeqMember, strText);
}

QString Items(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int iSeq : numbers)
        list.append(Item(iSeq));
    return list.join(',');
}

// A batch as the cloud sends it, and one as the client writes it anew (Qt's member order).
QString Batch(int iCount, const QString& strItems)
{
    return QStringLiteral(R"({"msg":"events","count":%1,"detail":[%2]})").arg(iCount).arg(strItems);
}

QString Rewritten(int iCount, const QString& strItems)
{
    return QStringLiteral(R"({"count":%1,"detail":[%2],"msg":"events"})").arg(iCount).arg(strItems);
}

const QString kAlive = QStringLiteral(R"({"msg":"events","count":0})");

// A cloud that answers every subscribe with strSubscribed and the first {"count":0}.
CFakeCloudPeer::StreamAnswerer AnswerWith(const QString& strSubscribed)
{
    return [strSubscribed](int, const QJsonObject&) { return SStreamAnswer{{strSubscribed, kAlive}, false}; };
}

// The entries of the trail from the first iFrom on.
QStringList From(const QStringList& trail, int iFrom)
{
    return trail.mid(iFrom);
}

} // namespace

class tst_HomeControlResume : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void subscribeCarriesAfter_data();
    void subscribeCarriesAfter();
    void everyOpeningResumes();
    void subscribedSetsNumber_data();
    void subscribedSetsNumber();
    void lostReportedOnce_data();
    void lostReportedOnce();
    void batchesFiltered_data();
    void batchesFiltered();
    void malformedSubscribed_data();
    void malformedSubscribed();
    void handlerClosesOrDeletes_data();
    void handlerClosesOrDeletes();

private:
    // The peer listening, and the client pointed at it.
    bool Start(CFakeCloudPeer& peer);
    // Logs the client in, closes the panel-data connection (as the application does once the
    // pass is in) and opens the stream; true once it was subscribed (eventsConnected).
    bool OpenStream(HomeControl& client, CRecorder& rec);
    // Sends a last unnumbered batch and waits for it: everything sent before it has been read.
    bool Settle(CFakeCloudPeer& peer, CRecorder& rec);
};

void tst_HomeControlResume::init()
{
    qunsetenv("CORVANE_CLOUD_CA");
    qunsetenv("CORVANE_CLOUD_TIMEOUT_MS");
    qunsetenv("CORVANE_CLOUD_HEARTBEAT_MS");
}

bool tst_HomeControlResume::Start(CFakeCloudPeer& peer)
{
    if (!peer.Listen())
        return false;
    qputenv("CORVANE_CLOUD_URL", peer.Url().toString().toUtf8());
    return true;
}

bool tst_HomeControlResume::OpenStream(HomeControl& client, CRecorder& rec)
{
    const int iPass = rec.dataTypes.size();
    if (!ConnectToPanel(client) ||
        !QTest::qWaitFor([&]() { return rec.dataTypes.size() == iPass + kFullPass.size(); }, 5000))
        return false;
    client.closeCloud();
    const int iConnected = rec.events.count(HomeControl::eventsConnected);
    return InitEvents(client) &&
           QTest::qWaitFor([&]() { return rec.events.count(HomeControl::eventsConnected) > iConnected; },
                           5000);
}

bool tst_HomeControlResume::Settle(CFakeCloudPeer& peer, CRecorder& rec)
{
    peer.SendToStreams(Batch(1, Unnumbered("marker")));
    return QTest::qWaitFor(
        [&]() { return !rec.eventData.isEmpty() && rec.eventData.last().contains("marker"); }, 5000);
}

void tst_HomeControlResume::subscribeCarriesAfter_data()
{
    QTest::addColumn<QString>("panel"); // whose number the application gives
    QTest::addColumn<qint64>("given");
    QTest::addColumn<QJsonValue>("after"); // in the subscribe; Undefined: none

    QTest::newRow("none known") << kPanel << qint64(-1) << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("none delivered yet") << kPanel << qint64(0) << QJsonValue(0);
    QTest::newRow("a stored number") << kPanel << qint64(42) << QJsonValue(42);
    QTest::newRow("the largest number")
        << kPanel << qint64(9007199254740991) << QJsonValue(9007199254740991.0);
    QTest::newRow("another panel's number") << "OTHER001" << qint64(42) << QJsonValue(QJsonValue::Undefined);
}

void tst_HomeControlResume::subscribeCarriesAfter()
{
    QFETCH(QString, panel);
    QFETCH(qint64, given);
    QFETCH(QJsonValue, after);

    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false});
    QVERIFY(Start(peer));
    HomeControl client;
    CRecorder rec(&client);
    client.setDeliveredEventNumber(panel, given);
    QVERIFY(OpenStream(client, rec));

    QCOMPARE(peer.SubscribeMessages().size(), 1);
    const QJsonObject subscribe = peer.SubscribeMessages().at(0);
    QCOMPARE(subscribe.value("after"), after);
    QCOMPARE(subscribe.value("token").toString(), QStringLiteral("t1"));
    // A cloud without numbers leaves the number as it was.
    QCOMPARE(client.deliveredEventNumber(panel), given);
}

void tst_HomeControlResume::everyOpeningResumes()
{
    // The fourth subscribe is refused: the cloud lost the session, and the client logs in again.
    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false},
                        [](int iSubscription, const QJsonObject&)
                        {
                            if (iSubscription == 4)
                                return CFakeCloudPeer::Refusal();
                            return SStreamAnswer{{R"({"msg":"subscribed"})", kAlive}, false};
                        });
    QVERIFY(Start(peer));
    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(OpenStream(client, rec));
    QVERIFY(!peer.SubscribeMessages().at(0).contains("after"));

    // Numbers learned from the events handed on.
    peer.SendToStreams(Batch(2, Items({7, 8})));
    QTRY_COMPARE(client.deliveredEventNumber(kPanel), qint64(8));

    // The application opens the stream again.
    QVERIFY(client.initEvents());
    QTRY_COMPARE(peer.Subscriptions(), 2);
    QCOMPARE(peer.SubscribeMessages().at(1).value("after"), QJsonValue(8));

    // The stream drops; the application's cycle reopens it.
    QTRY_VERIFY(rec.events.count(HomeControl::eventsConnected) == 2);
    peer.DropStreams();
    QTRY_COMPARE(rec.trail.last(), QStringLiteral("count -1"));
    QVERIFY(client.initEvents());
    QTRY_COMPARE(peer.Subscriptions(), 3);
    QCOMPARE(peer.SubscribeMessages().at(2).value("after"), QJsonValue(8));

    // The next reopening is refused: the stream of the new login resumes from the number too.
    QTRY_VERIFY(rec.events.count(HomeControl::eventsConnected) == 3);
    peer.DropStreams();
    QTRY_COMPARE(rec.trail.count("count -1"), 2);
    QVERIFY(client.initEvents());
    QTRY_COMPARE(peer.Subscriptions(), 5);
    QCOMPARE(peer.Logins(), 2);
    const QJsonObject afterLogin = peer.SubscribeMessages().at(4);
    QCOMPARE(afterLogin.value("token").toString(), QStringLiteral("t2"));
    QCOMPARE(afterLogin.value("after"), QJsonValue(8));
}

void tst_HomeControlResume::subscribedSetsNumber_data()
{
    QTest::addColumn<qint64>("given");
    QTest::addColumn<QString>("subscribed");
    QTest::addColumn<QStringList>("opening"); // the trail from "sent Request" on
    QTest::addColumn<QString>("batch");       // the cloud's next batch, handed on as it is
    QTest::addColumn<QStringList>("batchTrail");
    QTest::addColumn<qint64>("number"); // after the batch

    QTest::newRow("a first number") << qint64(-1) << R"({"msg":"subscribed","after":5})"
                                    << QStringList{"e1", "n 5", "e2", "e3", "count 0"}
                                    << Batch(2, Items({6, 7})) << QStringList{"e3", "n 7", "count 2"}
                                    << qint64(7);
    QTest::newRow("the client's own number")
        << qint64(5) << R"({"msg":"subscribed","after":5})" << QStringList{"e1", "e2", "e3", "count 0"}
        << Batch(1, Items({6})) << QStringList{"e3", "n 6", "count 1"} << qint64(6);
    // A cloud installed afresh numbers from 1 again: its events are new all the same.
    QTest::newRow("the cloud's numbering started again")
        << qint64(900) << R"({"msg":"subscribed","after":0})"
        << QStringList{"e1", "n 0", "e2", "e3", "count 0"} << Batch(2, Items({1, 2}))
        << QStringList{"e3", "n 2", "count 2"} << qint64(2);
    QTest::newRow("a cloud without numbers")
        << qint64(9) << R"({"msg":"subscribed"})" << QStringList{"e1", "e2", "e3", "count 0"}
        << Batch(2, Unnumbered("a") + "," + Unnumbered("b")) << QStringList{"e3", "count 2"} << qint64(9);
    QTest::newRow("a cloud without numbers, none known")
        << qint64(-1) << R"({"msg":"subscribed"})" << QStringList{"e1", "e2", "e3", "count 0"}
        << Batch(1, Unnumbered("a")) << QStringList{"e3", "count 1"} << qint64(-1);
}

void tst_HomeControlResume::subscribedSetsNumber()
{
    QFETCH(qint64, given);
    QFETCH(QString, subscribed);
    QFETCH(QStringList, opening);
    QFETCH(QString, batch);
    QFETCH(QStringList, batchTrail);
    QFETCH(qint64, number);

    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false}, AnswerWith(subscribed));
    QVERIFY(Start(peer));
    HomeControl client;
    CRecorder rec(&client);
    rec.FollowNumbers(&client);
    client.setDeliveredEventNumber(kPanel, given);
    QVERIFY(OpenStream(client, rec));
    QTRY_COMPARE(rec.eventData.size(), 1);
    QCOMPARE(From(rec.trail, rec.trail.indexOf("e1")), opening);

    const int iMark = rec.trail.size();
    peer.SendToStreams(batch);
    QTRY_COMPARE(rec.eventData.size(), 2);
    QCOMPARE(rec.eventData.last(), batch.toUtf8());
    QCOMPARE(From(rec.trail, iMark), batchTrail);
    QCOMPARE(client.deliveredEventNumber(kPanel), number);
}

void tst_HomeControlResume::lostReportedOnce_data()
{
    QTest::addColumn<QString>("lost"); // the member in the first answer
    QTest::addColumn<QStringList>("opening");
    QTest::newRow("nothing lost") << "" << QStringList{"e1", "n 10", "e2", "e3", "count 0"};
    QTest::newRow("lost 0") << R"(,"lost":0)" << QStringList{"e1", "n 10", "e2", "e3", "count 0"};
    QTest::newRow("lost 4") << R"(,"lost":4)" << QStringList{"e1", "n 10", "e2", "lost 4", "e3", "count 0"};
}

void tst_HomeControlResume::lostReportedOnce()
{
    QFETCH(QString, lost);
    QFETCH(QStringList, opening);

    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false},
                        [lost](int iSubscription, const QJsonObject& subscribe)
                        {
                            // First the number and the loss; then a cloud that holds
                            // everything after the client's number.
                            const QString strAnswer =
                                iSubscription == 1
                                    ? QStringLiteral(R"({"msg":"subscribed","after":10%1})").arg(lost)
                                    : QStringLiteral(R"({"msg":"subscribed","after":%1})")
                                          .arg(subscribe.value("after").toInt());
                            return SStreamAnswer{{strAnswer, kAlive}, false};
                        });
    QVERIFY(Start(peer));
    HomeControl client;
    CRecorder rec(&client);
    rec.FollowNumbers(&client);
    QSignalSpy lostSpy(&client, &HomeControl::eventsLost);
    QVERIFY(OpenStream(client, rec));
    QTRY_COMPARE(rec.eventData.size(), 1);
    QCOMPARE(From(rec.trail, rec.trail.indexOf("e1")), opening);

    // Told once: neither the events that follow nor the next stream tell it again.
    peer.SendToStreams(Batch(1, Items({11})));
    QTRY_COMPARE(rec.eventData.size(), 2);
    const int iMark = rec.trail.size();
    QVERIFY(client.initEvents());
    QTRY_COMPARE(rec.eventData.size(), 3);
    QCOMPARE(From(rec.trail, iMark), (QStringList{"e8", "e1", "e2", "e3", "count 0"}));
    QCOMPARE(lostSpy.size(), lost.contains('4') ? 1 : 0);
    if (!lostSpy.isEmpty())
        QCOMPARE(lostSpy.at(0).at(0).toLongLong(), qint64(4));
    QCOMPARE(peer.SubscribeMessages().at(1).value("after"), QJsonValue(11));
}

void tst_HomeControlResume::batchesFiltered_data()
{
    QTest::addColumn<qint64>("given");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("delivered"); // exactly these bytes
    QTest::addColumn<QStringList>("trail");     // what the batches emitted
    QTest::addColumn<qint64>("number");

    const QString all34 = Batch(2, Items({3, 4}));
    QTest::newRow("every event new") << qint64(2) << QStringList{all34} << QStringList{all34}
                                     << QStringList{"e3", "n 4", "count 2"} << qint64(4);
    QTest::newRow("every event new, none known") << qint64(-1) << QStringList{all34} << QStringList{all34}
                                                 << QStringList{"e3", "n 4", "count 2"} << qint64(4);
    QTest::newRow("a replay overlapping what was delivered")
        << qint64(5) << QStringList{Batch(5, Items({3, 4, 5, 6, 7}))}
        << QStringList{Rewritten(2, Items({6, 7}))} << QStringList{"e3", "n 7", "count 2"} << qint64(7);
    QTest::newRow("a batch replayed twice")
        << qint64(-1) << QStringList{Batch(2, Items({1, 2})), Batch(2, Items({1, 2}))}
        << QStringList{Batch(2, Items({1, 2}))} << QStringList{"e3", "n 2", "count 2"} << qint64(2);
    QTest::newRow("a batch delivered before") << qint64(8) << QStringList{Batch(3, Items({6, 7, 8}))}
                                              << QStringList{} << QStringList{} << qint64(8);
    QTest::newRow("a live event, then the replay that holds it")
        << qint64(3) << QStringList{Batch(1, Items({4})), Batch(2, Items({4, 5}))}
        << QStringList{Batch(1, Items({4})), Rewritten(1, Items({5}))}
        << QStringList{"e3", "n 4", "count 1", "e3", "n 5", "count 1"} << qint64(5);
    const QString unnumbered = Batch(2, Unnumbered("a") + "," + Unnumbered("b"));
    QTest::newRow("events without numbers") << qint64(5) << QStringList{unnumbered} << QStringList{unnumbered}
                                            << QStringList{"e3", "count 2"} << qint64(5);
    QStringList listBroken;
    for (const char* pszSeq : {R"("6")", "0", "2.5", "-1", "null", "1e300", "9007199254740992", "{}", "[7]"})
        listBroken.append(Unnumbered(QStringLiteral("broken %1").arg(listBroken.size()), pszSeq));
    const QString broken = Batch(listBroken.size(), listBroken.join(','));
    QTest::newRow("broken numbers") << qint64(5) << QStringList{broken} << QStringList{broken}
                                    << QStringList{"e3", "count 9"} << qint64(5);
    const QString brokenAmongNew = Batch(3, Item(6) + "," + Unnumbered("x", R"("x")") + "," + Item(7));
    QTest::newRow("a broken number among new events")
        << qint64(5) << QStringList{brokenAmongNew} << QStringList{brokenAmongNew}
        << QStringList{"e3", "n 7", "count 3"} << qint64(7);
    QTest::newRow("old events and one without a number")
        << qint64(5) << QStringList{Batch(3, Item(4) + "," + Unnumbered("x") + "," + Item(6))}
        << QStringList{Rewritten(2, Unnumbered("x") + "," + Item(6))} << QStringList{"e3", "n 6", "count 2"}
        << qint64(6);
    QTest::newRow("numbers out of order")
        << qint64(0) << QStringList{Batch(3, Items({3, 2, 4}))} << QStringList{Rewritten(2, Items({3, 4}))}
        << QStringList{"e3", "n 4", "count 2"} << qint64(4);
    // "count" is the cloud's; only a batch written anew counts its own items.
    const QString miscounted = Batch(7, Items({6, 7}));
    QTest::newRow("a count that differs from the items")
        << qint64(5) << QStringList{miscounted} << QStringList{miscounted}
        << QStringList{"e3", "n 7", "count 7"} << qint64(7);
}

void tst_HomeControlResume::batchesFiltered()
{
    QFETCH(qint64, given);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, delivered);
    QFETCH(QStringList, trail);
    QFETCH(qint64, number);

    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false});
    QVERIFY(Start(peer));
    HomeControl client;
    CRecorder rec(&client);
    rec.FollowNumbers(&client);
    client.setDeliveredEventNumber(kPanel, given);
    QVERIFY(OpenStream(client, rec));
    QTRY_COMPARE(rec.eventData.size(), 1);

    const int iMark = rec.trail.size();
    for (const QString& strFrame : qAsConst(sent))
        peer.SendToStreams(strFrame);
    QVERIFY(Settle(peer, rec));

    QList<QByteArray> listExpected;
    for (const QString& strFrame : qAsConst(delivered))
        listExpected.append(strFrame.toUtf8());
    QCOMPARE(rec.eventData.mid(1, rec.eventData.size() - 2), listExpected);
    QCOMPARE(From(rec.trail, iMark), trail + QStringList({"e3", "count 1"})); // the marker
    QCOMPARE(client.deliveredEventNumber(kPanel), number);
}

void tst_HomeControlResume::malformedSubscribed_data()
{
    QTest::addColumn<QString>("subscribed");
    QTest::newRow("after as text") << R"({"msg":"subscribed","after":"5"})";
    QTest::newRow("after below 0") << R"({"msg":"subscribed","after":-1})";
    QTest::newRow("after with a fraction") << R"({"msg":"subscribed","after":1.5})";
    QTest::newRow("after null") << R"({"msg":"subscribed","after":null})";
    QTest::newRow("after too large") << R"({"msg":"subscribed","after":1e300})";
    QTest::newRow("lost as text") << R"({"msg":"subscribed","after":5,"lost":"2"})";
    QTest::newRow("lost below 0") << R"({"msg":"subscribed","after":5,"lost":-3})";
    QTest::newRow("lost without after, broken") << R"({"msg":"subscribed","lost":[1]})";
}

void tst_HomeControlResume::malformedSubscribed()
{
    QFETCH(QString, subscribed);

    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false}, AnswerWith(subscribed));
    QVERIFY(Start(peer));
    HomeControl client;
    CRecorder rec(&client);
    rec.FollowNumbers(&client);
    QSignalSpy lostSpy(&client, &HomeControl::eventsLost);
    client.setDeliveredEventNumber(kPanel, 4);
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.dataTypes, kFullPass);
    client.closeCloud();
    QVERIFY(InitEvents(client));

    // Unknown data as any other on the stream: the value, the end, and the stream closed.
    QTRY_COMPARE(rec.trail.last(), QStringLiteral("count -1"));
    QCOMPARE(From(rec.trail, rec.trail.indexOf("e8")), (QStringList{"e8", "e1", "e6", "count -1"}));
    QCOMPARE(client.lastErrorCode(), HomeControl::ProtocolError);
    QCOMPARE(client.deliveredEventNumber(kPanel), qint64(4));
    QVERIFY(lostSpy.isEmpty());
}

void tst_HomeControlResume::handlerClosesOrDeletes_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("how");
    for (const char* pszWhen : {"the subscription's number", "a batch's number", "events lost"})
    {
        for (const char* pszHow : {"closeEvents", "delete", "deleteLater"})
            QTest::addRow("%s at %s", pszHow, pszWhen) << pszWhen << pszHow;
    }
}

void tst_HomeControlResume::handlerClosesOrDeletes()
{
    QFETCH(QString, when);
    QFETCH(QString, how);

    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false},
                        AnswerWith(R"({"msg":"subscribed","after":5,"lost":2})"));
    QVERIFY(Start(peer));
    QPointer<HomeControl> pClient = new HomeControl;
    auto cleanup = qScopeGuard([&]() { delete pClient.data(); });
    CRecorder rec(pClient);
    rec.FollowNumbers(pClient);
    int iActedAt = -1;
    auto act = [&]()
    {
        if (iActedAt >= 0)
            return;
        iActedAt = rec.trail.size();
        if (how == "closeEvents")
            pClient->closeEvents();
        else if (how == "delete")
            delete pClient.data();
        else
            pClient->deleteLater();
    };
    // Context object nullptr: the handlers must not be disconnected by the deletion they cause.
    QObject::connect(pClient, &HomeControl::deliveredEventNumberChanged,
                     [&](const QString&, qint64 iNumber)
                     {
                         if ((when == "the subscription's number" && iNumber == 5) ||
                             (when == "a batch's number" && iNumber == 7))
                             act();
                     });
    QObject::connect(pClient, &HomeControl::eventsLost,
                     [&](qint64)
                     {
                         if (when == "events lost")
                             act();
                     });
    pClient->setDeliveredEventNumber(kPanel, 3);
    QVERIFY(ConnectToPanel(*pClient));
    QTRY_COMPARE(rec.dataTypes, kFullPass);
    pClient->closeCloud();
    QVERIFY(InitEvents(*pClient));
    if (when == "a batch's number")
    {
        QTRY_COMPARE(rec.eventData.size(), 1);
        peer.SendToStreams(Batch(2, Items({6, 7})));
    }
    QTRY_VERIFY(iActedAt >= 0);

    if (how != "closeEvents")
    {
        QTRY_VERIFY(pClient.isNull());
        return;
    }
    // Closed: nothing of that stream follows. The next stream, opened at once, shows that the
    // client goes on, and that a batch it did not hand on is asked for again.
    const QStringList after = From(rec.trail, iActedAt);
    QVERIFY2(after.isEmpty(), qPrintable(after.join(' ')));
    // The subscription's 5 stays; a batch's 7 went back to 5 with the batch it did not hand on.
    const qint64 iExpected = 5;
    QCOMPARE(pClient->deliveredEventNumber(kPanel), iExpected);
    QVERIFY(pClient->initEvents());
    QTRY_COMPARE(peer.Subscriptions(), 2);
    QCOMPARE(peer.SubscribeMessages().at(1).value("after"), QJsonValue(iExpected));
    QTRY_VERIFY(From(rec.trail, iActedAt).contains("count 0"));
    const QStringList reopened = From(rec.trail, iActedAt);
    QCOMPARE(reopened.mid(0, 3), (QStringList{"e8", "e1", "e2"}));
}

QTEST_GUILESS_MAIN(tst_HomeControlResume)
#include "tst_homecontrol_resume.moc"

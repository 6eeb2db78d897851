// The numbered events of the simulated cloud: every event of a panel gets the next number, the
// cloud keeps the newest ones whether a stream is open or not, and a subscribe is answered with
// the number it carries on from, the count of events it can no longer deliver and the replay.

#include "SimClient.h"
#include "TestScenario.h"

#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using CloudSim::CCloudServer;

namespace
{
const QString kPanel = QStringLiteral("AB12CD34");

QJsonArray Detail(const QJsonObject& frame)
{
    return frame.value("detail").toArray();
}

QList<qint64> Numbers(const QJsonArray& items)
{
    QList<qint64> list;
    for (const QJsonValue& item : items)
        list.append(static_cast<qint64>(item.toObject().value("seq").toDouble()));
    return list;
}

QList<qint64> Range(qint64 iFirst, qint64 iCount)
{
    QList<qint64> list;
    for (qint64 i = 0; i < iCount; ++i)
        list.append(iFirst + i);
    return list;
}

// The "event" control line for the n-th event of the panel: its text names its place, so a
// replayed item shows which event it is.
QString EventLine(int iEvent, int iPadding = 0)
{
    return QStringLiteral(R"(event %1 {"t":"Event %2%3","keypad":{"e":"Panic"}})")
        .arg(kPanel)
        .arg(iEvent)
        .arg(QString(iPadding, QLatin1Char('x')));
}

// What the stream got after its "subscribed" and {"count":0}, up to the answer to a ping sent
// after the subscribe: the replay, batch by batch. The server sends the whole replay before it
// reads the ping, so the pong marks its end.
QList<QJsonObject> ReplayOf(CSimClient& stream)
{
    stream.Send({{"msg", "ping"}});
    if (!stream.WaitUntil([&]() { return stream.Kinds().contains("pong"); }))
        return {};
    const int iPong = stream.Kinds().indexOf("pong");
    return stream.Messages().mid(2, iPong - 2);
}
} // namespace

class tst_CloudSimBacklog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numbersCountPerPanelAcrossSources();
    void subscribeReplays_data();
    void subscribeReplays();
    void restartKeepsNumbersAndBacklog();
    void newScenarioNumbersAfresh();
    void malformedAfterIsRefused_data();
    void malformedAfterIsRefused();

private:
    std::unique_ptr<CCloudServer> m_pServer;
};

void tst_CloudSimBacklog::init()
{
    m_pServer = std::make_unique<CCloudServer>();
    QString strError;
    QVERIFY2(TestScenario::Serve(*m_pServer, &strError), qPrintable(strError));
}

void tst_CloudSimBacklog::cleanup()
{
    m_pServer.reset();
}

void tst_CloudSimBacklog::numbersCountPerPanelAcrossSources()
{
    CloudSim::CScenarioBuilder builder;
    builder.AddPanel("SEQ00001", TestScenario::kAppPassword, TestScenario::kUserCode, 2)["events"] =
        QJsonArray{QJsonObject{{"afterMs", 0}, {"source", "keypad"}, {"e", "Panic"}}};
    builder.AddPanel("SEQ00002", TestScenario::kAppPassword, TestScenario::kUserCode);
    QVERIFY(m_pServer->LoadScenario(builder.ToJson()));

    CSimClient panel;
    const QString strToken =
        panel.Login(m_pServer->Url(), "SEQ00001", TestScenario::kAppPassword, TestScenario::kUserCode);
    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), "SEQ00001", strToken));
    // The scripted event, then a control line (its own "seq" is not the cloud's), then an arm of
    // two areas, which is one batch of two.
    QVERIFY(stream.WaitForMessages(3));
    QCOMPARE(m_pServer->ExecuteControlLine(R"(event SEQ00001 {"seq":99,"t":"Test","user":{"e":"Hello"}})"),
             QString("ok"));
    QVERIFY(stream.WaitForMessages(4));
    panel.Send({{"msg", "command"}, {"id", 1}, {"command", "arm"}, {"areas", QJsonArray{1, 2}}});
    QVERIFY(stream.WaitForMessages(5));
    QCOMPARE(Numbers(Detail(stream.Messages().at(2))), QList<qint64>{1});
    QCOMPARE(Numbers(Detail(stream.Messages().at(3))), QList<qint64>{2});
    QCOMPARE(Numbers(Detail(stream.Messages().at(4))), QList<qint64>({3, 4}));
    QCOMPARE(Detail(stream.Messages().at(4)).at(1).toObject().value("area").toObject(),
             Json(R"({"e":"Armed","r":"2"})"));
    // Members in alphabetical order, as every item of the simulator has them.
    QVERIFY2(stream.Texts().at(3).contains(R"("dt":)") &&
                 stream.Texts().at(3).contains(R"(,"seq":2,"t":"Test","user":{"e":"Hello"}})"),
             qPrintable(stream.Texts().at(3)));

    // Another panel counts on its own.
    CSimClient otherPanel;
    CSimClient otherStream;
    QVERIFY(otherStream.Subscribe(
        m_pServer->Url(), "SEQ00002",
        otherPanel.Login(m_pServer->Url(), "SEQ00002", TestScenario::kAppPassword, TestScenario::kUserCode)));
    QCOMPARE(m_pServer->ExecuteControlLine(R"(event SEQ00002 {"t":"Test","user":{"e":"Hello"}})"),
             QString("ok"));
    QVERIFY(otherStream.WaitForMessages(3));
    QCOMPARE(Numbers(Detail(otherStream.Messages().at(2))), QList<qint64>{1});
    QCOMPARE(stream.Messages().size(), 5);
}

void tst_CloudSimBacklog::subscribeReplays_data()
{
    QTest::addColumn<int>("iCapacity");    // -1: the default
    QTest::addColumn<bool>("bLowerLater"); // the capacity set once the events are in
    QTest::addColumn<int>("iSent");        // events sent on a first stream, which then drops
    QTest::addColumn<int>("iQueued");      // events raised while no stream is open
    QTest::addColumn<bool>("bForget");     // forget-events before the subscribe
    QTest::addColumn<int>("iPadding");     // bytes added to each item's text
    QTest::addColumn<QJsonValue>("after"); // undefined: the subscribe has none
    QTest::addColumn<qint64>("iA");
    QTest::addColumn<qint64>("iK");
    QTest::addColumn<qint64>("iFirst"); // of the replayed numbers, which run to the newest
    QTest::addColumn<QList<int>>("listBatches");

    const QJsonValue none(QJsonValue::Undefined);
    // Without "after": the events that no stream has carried yet.
    QTest::newRow("no after, none sent")
        << -1 << false << 0 << 3 << false << 0 << none << 0ll << 0ll << 1ll << QList<int>{3};
    QTest::newRow("no after, some sent")
        << -1 << false << 2 << 3 << false << 0 << none << 2ll << 0ll << 3ll << QList<int>{3};
    QTest::newRow("no after, nothing waiting")
        << -1 << false << 2 << 0 << false << 0 << none << 2ll << 0ll << 0ll << QList<int>{};
    // With "after": exactly what lies above it.
    QTest::newRow("after 0") << -1 << false << 2 << 3 << false << 0 << QJsonValue(0) << 0ll << 0ll << 1ll
                             << QList<int>{5};
    QTest::newRow("after a sent one")
        << -1 << false << 2 << 3 << false << 0 << QJsonValue(1) << 1ll << 0ll << 2ll << QList<int>{4};
    QTest::newRow("after a queued one")
        << -1 << false << 2 << 3 << false << 0 << QJsonValue(3) << 3ll << 0ll << 4ll << QList<int>{2};
    QTest::newRow("after the newest")
        << -1 << false << 2 << 3 << false << 0 << QJsonValue(5) << 5ll << 0ll << 0ll << QList<int>{};
    // The app's number is from an earlier numbering: everything held.
    QTest::newRow("after above the newest")
        << -1 << false << 2 << 3 << false << 0 << QJsonValue(6) << 0ll << 0ll << 1ll << QList<int>{5};
    QTest::newRow("250 in batches of 100") << -1 << false << 0 << 250 << false << 0 << QJsonValue(0) << 0ll
                                           << 0ll << 1ll << QList<int>({100, 100, 50});
    QTest::newRow("101 after a sent one") << -1 << false << 1 << 101 << false << 0 << QJsonValue(1) << 1ll
                                          << 0ll << 2ll << QList<int>({100, 1});
    // A batch stays under 512 KiB of items; one larger item goes alone.
    QTest::newRow("big items") << -1 << false << 0 << 5 << false << 200000 << QJsonValue(0) << 0ll << 0ll
                               << 1ll << QList<int>({2, 2, 1});
    QTest::newRow("items over the batch bound") << -1 << false << 0 << 3 << false << 600000 << QJsonValue(0)
                                                << 0ll << 0ll << 1ll << QList<int>({1, 1, 1});
    // The backlog keeps the newest 4 (numbers 4 to 7): the rest is reported lost.
    QTest::newRow("over capacity, after")
        << 4 << false << 2 << 5 << false << 0 << QJsonValue(1) << 1ll << 2ll << 4ll << QList<int>{4};
    QTest::newRow("over capacity, no after")
        << 4 << false << 2 << 5 << false << 0 << none << 2ll << 1ll << 4ll << QList<int>{4};
    QTest::newRow("over capacity, after above the newest")
        << 4 << false << 2 << 5 << false << 0 << QJsonValue(100) << 0ll << 3ll << 4ll << QList<int>{4};
    QTest::newRow("capacity lowered afterwards")
        << 4 << true << 2 << 5 << false << 0 << QJsonValue(1) << 1ll << 2ll << 4ll << QList<int>{4};
    QTest::newRow("capacity 0") << 0 << false << 0 << 3 << false << 0 << none << 0ll << 3ll << 0ll
                                << QList<int>{};
    QTest::newRow("forgotten, no after")
        << -1 << false << 2 << 3 << true << 0 << none << 2ll << 3ll << 0ll << QList<int>{};
    QTest::newRow("forgotten, after 0")
        << -1 << false << 2 << 3 << true << 0 << QJsonValue(0) << 0ll << 5ll << 0ll << QList<int>{};
}

void tst_CloudSimBacklog::subscribeReplays()
{
    QFETCH(int, iCapacity);
    QFETCH(bool, bLowerLater);
    QFETCH(int, iSent);
    QFETCH(int, iQueued);
    QFETCH(bool, bForget);
    QFETCH(int, iPadding);
    QFETCH(QJsonValue, after);
    QFETCH(qint64, iA);
    QFETCH(qint64, iK);
    QFETCH(qint64, iFirst);
    QFETCH(QList<int>, listBatches);

    if (iCapacity >= 0 && !bLowerLater)
        m_pServer->SetEventBacklog(iCapacity);
    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, m_pServer->Url());
    QVERIFY(!strToken.isEmpty());
    int iEvent = 0;
    if (iSent > 0)
    {
        CSimClient first;
        QVERIFY(first.Subscribe(m_pServer->Url(), kPanel, strToken));
        for (int i = 0; i < iSent; ++i)
            QCOMPARE(m_pServer->ExecuteControlLine(EventLine(++iEvent, iPadding)), QString("ok"));
        QVERIFY(first.WaitForMessages(2 + iSent));
        QCOMPARE(m_pServer->ExecuteControlLine("drop " + kPanel), QString("ok"));
    }
    for (int i = 0; i < iQueued; ++i)
        QCOMPARE(m_pServer->ExecuteControlLine(EventLine(++iEvent, iPadding)), QString("ok queued"));
    if (bLowerLater)
        m_pServer->SetEventBacklog(iCapacity);
    if (bForget)
        QCOMPARE(m_pServer->ExecuteControlLine("forget-events " + kPanel), QString("ok"));

    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), kPanel, strToken, after));
    QJsonObject subscribed{{"msg", "subscribed"}, {"after", iA}};
    if (iK > 0)
        subscribed.insert("lost", iK);
    QCOMPARE(stream.Messages().at(0), subscribed);

    const QList<QJsonObject> listReplay = ReplayOf(stream);
    QList<int> listSizes;
    QJsonArray items;
    for (const QJsonObject& frame : listReplay)
    {
        QCOMPARE(frame.value("msg").toString(), QString("events"));
        QCOMPARE(frame.value("count").toInt(), Detail(frame).size());
        listSizes.append(Detail(frame).size());
        for (const QJsonValue& item : Detail(frame))
            items.append(item);
    }
    QCOMPARE(listSizes, listBatches);
    const qint64 iReplayed = items.size();
    QCOMPARE(Numbers(items), Range(iFirst, iReplayed));
    if (iReplayed > 0)
    {
        QCOMPARE(iFirst + iReplayed - 1, qint64(iEvent)); // up to the newest
        // Each item is the event of its number, with the text it was raised with.
        const QJsonObject last = items.last().toObject();
        QCOMPARE(last.value("t").toString(),
                 QStringLiteral("Event %1%2").arg(iEvent).arg(QString(iPadding, QLatin1Char('x'))));
        QCOMPARE(last.value("keypad").toObject(), Json(R"({"e":"Panic"})"));
    }

    // Live events follow the replay with the next number.
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(++iEvent)), QString("ok"));
    QVERIFY(stream.WaitForMessages(stream.Messages().size() + 1));
    QCOMPARE(Numbers(Detail(stream.Messages().last())), QList<qint64>{iEvent});
}

void tst_CloudSimBacklog::restartKeepsNumbersAndBacklog()
{
    CSimClient panel;
    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), kPanel, TestScenario::Login(panel, m_pServer->Url())));
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(1)), QString("ok"));
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(2)), QString("ok"));
    QVERIFY(stream.WaitForMessages(4));

    QCOMPARE(m_pServer->ExecuteControlLine("restart"), QString("ok"));
    QVERIFY(stream.WaitForClosed());
    // Raised while the cloud has no session at all.
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(3)), QString("ok queued"));

    CSimClient again;
    const QString strToken = TestScenario::Login(again, m_pServer->Url());
    CSimClient resumed;
    QVERIFY(resumed.Subscribe(m_pServer->Url(), kPanel, strToken, 1));
    QCOMPARE(resumed.Messages().at(0), Json(R"({"msg":"subscribed","after":1})"));
    const QList<QJsonObject> listReplay = ReplayOf(resumed);
    QCOMPARE(listReplay.size(), 1);
    QCOMPARE(Numbers(Detail(listReplay.at(0))), QList<qint64>({2, 3}));
    QCOMPARE(Detail(listReplay.at(0)).at(0).toObject().value("t").toString(), QString("Event 2"));
    // What the replay carried counts as sent: a stream without "after" does not get it again.
    CSimClient second;
    QVERIFY(second.Subscribe(m_pServer->Url(), kPanel, strToken));
    QCOMPARE(second.Messages().at(0), Json(R"({"msg":"subscribed","after":3})"));
    QCOMPARE(ReplayOf(second), QList<QJsonObject>{});
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(4)), QString("ok"));
    QVERIFY(resumed.WaitForMessages(resumed.Messages().size() + 1));
    QCOMPARE(Numbers(Detail(resumed.Messages().last())), QList<qint64>{4});
}

void tst_CloudSimBacklog::newScenarioNumbersAfresh()
{
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(1)), QString("ok queued"));
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(2)), QString("ok queued"));
    QVERIFY(m_pServer->LoadScenario(TestScenario::Json()));
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(1)), QString("ok queued"));

    CSimClient panel;
    CSimClient stream;
    // The app's 2 is of the old numbering: above the newest, so it gets everything held.
    QVERIFY(stream.Subscribe(m_pServer->Url(), kPanel, TestScenario::Login(panel, m_pServer->Url()), 2));
    QCOMPARE(stream.Messages().at(0), Json(R"({"msg":"subscribed","after":0})"));
    const QList<QJsonObject> listReplay = ReplayOf(stream);
    QCOMPARE(listReplay.size(), 1);
    QCOMPARE(Numbers(Detail(listReplay.at(0))), QList<qint64>{1});
    QCOMPARE(Detail(listReplay.at(0)).at(0).toObject().value("t").toString(), QString("Event 1"));
}

void tst_CloudSimBacklog::malformedAfterIsRefused_data()
{
    QTest::addColumn<QJsonValue>("after");
    QTest::newRow("text") << QJsonValue("1");
    QTest::newRow("negative") << QJsonValue(-1);
    QTest::newRow("fraction") << QJsonValue(1.5);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("array") << QJsonValue(QJsonArray{1});
}

void tst_CloudSimBacklog::malformedAfterIsRefused()
{
    QFETCH(QJsonValue, after);
    QSignalSpy opened(m_pServer.get(), &CCloudServer::SignalEventStreamOpened);
    QCOMPARE(m_pServer->ExecuteControlLine(EventLine(1)), QString("ok queued"));
    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, m_pServer->Url());
    QVERIFY(!strToken.isEmpty());

    CSimClient stream;
    QVERIFY(stream.SubscribeRefused(m_pServer->Url(), kPanel, strToken, after));
    QCOMPARE(stream.Messages(),
             QList<QJsonObject>{Json(
                 R"({"msg":"error","code":"unknownData","text":"after must be a whole number from 0"})")});
    QCOMPARE(opened.count(), 0);
    // The refused stream took nothing: the queued event still waits for the next one.
    CSimClient next;
    QVERIFY(next.Subscribe(m_pServer->Url(), kPanel, strToken));
    QCOMPARE(next.Messages().at(0), Json(R"({"msg":"subscribed","after":0})"));
    QCOMPARE(Numbers(Detail(ReplayOf(next).value(0))), QList<qint64>{1});
}

QTEST_GUILESS_MAIN(tst_CloudSimBacklog)
#include "tst_cloudsim_backlog.moc"

// HomeControl and the cloud simulator together, over TLS: an event raised while the panel's event
// stream is down (dropped, the cloud restarted, the client logging in again, the application
// closed) is delivered once, in order and with its own time, when the stream is back; a loss the
// cloud can no longer make good is reported once.
//
// Every case has a simulator of its own, so that the numbers and backlogs of one case do not
// reach the next.

#include "CloudFixture.h"
#include "LinkProxy.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace CloudFixture;

namespace
{

// The "t" of every item the client handed on, in order, and whether any item came twice.
QStringList DeliveredTexts(const CRecorder& rec)
{
    QStringList listTexts;
    for (const QByteArray& frame : rec.eventData)
    {
        for (const QJsonValue& item : QJsonDocument::fromJson(frame).object().value("detail").toArray())
            listTexts << item.toObject().value("t").toString();
    }
    return listTexts;
}

QString EventLine(const QString& strText, int iSecond = 12)
{
    return QString(R"(event %1 {"dt":"01/02/24 10:11:%2","t":"%3","keypad":{"e":"Panic"}})")
        .arg(QLatin1String(kPanel))
        .arg(iSecond, 2, 10, QLatin1Char('0'))
        .arg(strText);
}

} // namespace

class tst_HomeControlReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eventsWhileDownArriveOnceInOrder_data();
    void eventsWhileDownArriveOnceInOrder();
    void newClientResumesFromStoredNumber();
    void liveEventsDuringReplayNoDuplicate();
    void lossReportedOnce_data();
    void lossReportedOnce();

private:
    bool OpenEvents(HomeControl& client, CRecorder& rec);
    // Writes the event and expects the answer.
    bool Write(const QString& strLine, const char* szAnswer);

    std::unique_ptr<CloudSim::CCloudServer> m_pCloud;
};

void tst_HomeControlReconnect::init()
{
    m_pCloud = StartCloud();
    QVERIFY(m_pCloud);
    ResetForCase(m_pCloud->Url());
}

void tst_HomeControlReconnect::cleanup()
{
    m_pCloud.reset();
}

bool tst_HomeControlReconnect::OpenEvents(HomeControl& client, CRecorder& rec)
{
    const int iBefore = rec.trail.size();
    return InitEvents(client) &&
           QTest::qWaitFor([&]() { return rec.trail.mid(iBefore).contains("count 0"); }, 5000);
}

bool tst_HomeControlReconnect::Write(const QString& strLine, const char* szAnswer)
{
    const QString strAnswer = m_pCloud->ExecuteControlLine(strLine);
    if (strAnswer == QLatin1String(szAnswer))
        return true;
    qWarning().noquote() << strLine << "answered" << strAnswer;
    return false;
}

void tst_HomeControlReconnect::eventsWhileDownArriveOnceInOrder_data()
{
    QTest::addColumn<QString>("how");
    // The network path dies: the cloud sends into it, and only the client's heartbeat notices.
    // What the cloud sent there is replayed from the client's number, not from what it sent.
    QTest::newRow("network falls silent") << "silence";
    QTest::newRow("dropped") << "drop";
    QTest::newRow("ended by the cloud") << "end-events";
    QTest::newRow("closed by the application") << "close";
    // Every session forgotten: the client logs in again before the stream opens; events written
    // during that login wait too.
    QTest::newRow("cloud restart and re-login") << "restart";
}

void tst_HomeControlReconnect::eventsWhileDownArriveOnceInOrder()
{
    QFETCH(QString, how);
    CLinkProxy proxy(m_pCloud->Url().port());
    QVERIFY(proxy.Listen());
    PointAt(proxy.Through(m_pCloud->Url()));
    qputenv("CORVANE_CLOUD_HEARTBEAT_MS", "100");
    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(client.closeCloud());
    QVERIFY(OpenEvents(client, rec));
    QVERIFY(Write(EventLine("before"), "ok"));
    QTRY_COMPARE(DeliveredTexts(rec), QStringList{"before"});
    const qint64 iBefore = client.deliveredEventNumber(QLatin1String(kPanel));
    QVERIFY(iBefore >= 1);

    QSignalSpy closed(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamClosed);
    if (how == "silence")
    {
        proxy.Silence();
        for (int i = 1; i <= 3; ++i)
            QVERIFY(Write(EventLine(QString("down %1").arg(i), i), "ok")); // into the dead path
        QTRY_VERIFY(rec.trail.contains("count -1"));
        QVERIFY(Write(QString("drop %1").arg(QLatin1String(kPanel)), "ok")); // as TCP would, later
    }
    else if (how == "close")
        QVERIFY(client.closeEvents());
    else if (how == "restart")
        QVERIFY(Write("restart", "ok"));
    else
        QVERIFY(Write(QString("%1 %2").arg(how, QLatin1String(kPanel)), "ok"));
    if (how != "close")
        QTRY_VERIFY(rec.trail.contains("count -1"));
    QTRY_COMPARE(closed.size(), 1); // the cloud knows the stream is gone

    if (how != "silence")
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(Write(EventLine(QString("down %1").arg(i), i), "ok queued"));
    }
    QVERIFY(client.initEvents());
    if (how == "restart")
        QVERIFY(Write(EventLine("during login", 4), "ok queued"));

    QStringList listExpected{"before", "down 1", "down 2", "down 3"};
    if (how == "restart")
        listExpected << "during login";
    QTRY_COMPARE(DeliveredTexts(rec), listExpected);
    // Late, but with the time the event happened.
    const QJsonArray replayed =
        QJsonDocument::fromJson(rec.eventData.last()).object().value("detail").toArray();
    QCOMPARE(replayed.last().toObject().value("dt").toString(),
             QString("01/02/24 10:11:%1").arg(how == "restart" ? "04" : "03"));
    QCOMPARE(client.deliveredEventNumber(QLatin1String(kPanel)), iBefore + listExpected.size() - 1);

    // Live events follow the replay, and nothing that was delivered comes again.
    QVERIFY(Write(EventLine("after"), "ok"));
    listExpected << "after";
    QTRY_COMPARE(DeliveredTexts(rec), listExpected);
}

// The application stored the number when it closed; a new client given that number gets what
// the panel raised in between, and a client without one gets nothing of the past.
void tst_HomeControlReconnect::newClientResumesFromStoredNumber()
{
    qint64 iStored = -1;
    QSignalSpy closed(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamClosed);
    {
        HomeControl first;
        CRecorder rec(&first);
        QVERIFY(LogInAndWaitForPass(first, rec));
        QVERIFY(OpenEvents(first, rec));
        QVERIFY(Write(EventLine("seen"), "ok"));
        QTRY_COMPARE(DeliveredTexts(rec), QStringList{"seen"});
        iStored = first.deliveredEventNumber(QLatin1String(kPanel));
    }
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(Write(EventLine("while closed 1", 1), "ok queued"));
    QVERIFY(Write(EventLine("while closed 2", 2), "ok queued"));

    HomeControl second;
    CRecorder rec(&second);
    QSignalSpy numbers(&second, &HomeControl::deliveredEventNumberChanged);
    second.setDeliveredEventNumber(QLatin1String(kPanel), iStored);
    QVERIFY(LogInAndWaitForPass(second, rec));
    QVERIFY(OpenEvents(second, rec));
    QTRY_COMPARE(DeliveredTexts(rec), (QStringList{"while closed 1", "while closed 2"}));
    QCOMPARE(second.deliveredEventNumber(QLatin1String(kPanel)), iStored + 2);
    QVERIFY(!numbers.isEmpty());
    QCOMPARE(numbers.last().at(1).toLongLong(), iStored + 2);

    // Without a number the stream starts with what no stream carried yet: nothing here.
    HomeControl fresh;
    CRecorder freshRec(&fresh);
    QVERIFY(LogInAndWaitForPass(fresh, freshRec));
    QVERIFY(OpenEvents(fresh, freshRec));
    QCOMPARE(fresh.deliveredEventNumber(QLatin1String(kPanel)), iStored + 2);
    QVERIFY(Write(EventLine("live"), "ok"));
    QTRY_COMPARE(DeliveredTexts(freshRec), QStringList{"live"});
}

// Events raised while the replay goes out come after it, each once.
void tst_HomeControlReconnect::liveEventsDuringReplayNoDuplicate()
{
    HomeControl client;
    CRecorder rec(&client);
    client.setDeliveredEventNumber(QLatin1String(kPanel), 0);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QStringList listExpected;
    for (int i = 1; i <= 250; ++i)
    {
        QVERIFY(Write(EventLine(QString("queued %1").arg(i), i % 60), "ok queued"));
        listExpected << QString("queued %1").arg(i);
    }
    QVERIFY(InitEvents(client));
    // Written while the stream subscribes and replays, until it is live.
    int iLive = 0;
    while (!rec.trail.contains("count 0") && iLive < 1000)
    {
        const QString strText = QString("live %1").arg(++iLive);
        const QString strAnswer = m_pCloud->ExecuteControlLine(EventLine(strText));
        QVERIFY2(strAnswer == "ok" || strAnswer == "ok queued", qPrintable(strAnswer));
        listExpected << strText;
        QTest::qWait(1);
    }
    QVERIFY(Write(EventLine("last"), "ok"));
    listExpected << "last";
    QTRY_COMPARE(DeliveredTexts(rec), listExpected);
    // The replay came in bounded batches.
    for (const QByteArray& frame : rec.eventData)
        QVERIFY(QJsonDocument::fromJson(frame).object().value("count").toInt() <= 100);
}

void tst_HomeControlReconnect::lossReportedOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("lost");
    QTest::addColumn<QStringList>("delivered");
    // Five events while down; the cloud forgets them, then one more comes.
    QTest::newRow("forgotten") << "forget" << qint64(5) << QStringList{"down 6"};
    // The backlog holds two: the three older are gone.
    QTest::newRow("backlog full") << "small backlog" << qint64(4) << QStringList{"down 5", "down 6"};
}

void tst_HomeControlReconnect::lossReportedOnce()
{
    QFETCH(QString, how);
    QFETCH(qint64, lost);
    QFETCH(QStringList, delivered);
    if (how == "small backlog")
        m_pCloud->SetEventBacklog(2);

    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy lostSpy(&client, &HomeControl::eventsLost);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(OpenEvents(client, rec));
    QSignalSpy closed(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamClosed);
    QVERIFY(client.closeEvents());
    QTRY_COMPARE(closed.size(), 1);
    for (int i = 1; i <= 5; ++i)
        QVERIFY(Write(EventLine(QString("down %1").arg(i), i), "ok queued"));
    if (how == "forget")
        QVERIFY(Write(QString("forget-events %1").arg(QLatin1String(kPanel)), "ok"));
    QVERIFY(Write(EventLine("down 6", 6), "ok queued"));

    const int iMark = rec.trail.size();
    QVERIFY(OpenEvents(client, rec));
    QTRY_COMPARE(DeliveredTexts(rec), delivered);
    QCOMPARE(lostSpy.size(), 1);
    QCOMPARE(lostSpy.at(0).at(0).toLongLong(), lost);
    // Told after the stream is connected, before anything of it is delivered.
    const QStringList reopened = rec.trail.mid(iMark);
    QVERIFY2(reopened.indexOf("e2") >= 0 && reopened.indexOf("e2") < reopened.indexOf("count 0"),
             qPrintable(reopened.join(' ')));

    // The next stream resumes where this one stopped: no second report.
    QVERIFY(client.closeEvents());
    QVERIFY(OpenEvents(client, rec));
    QVERIFY(Write(EventLine("later"), "ok"));
    QTRY_COMPARE(DeliveredTexts(rec), delivered + QStringList{"later"});
    QCOMPARE(lostSpy.size(), 1);
}

QTEST_MAIN(tst_HomeControlReconnect)
#include "tst_homecontrol_reconnect.moc"

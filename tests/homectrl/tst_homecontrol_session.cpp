// HomeControl after the login, against the cloud simulator over TLS: commands and the reopening of
// a closed panel-data connection, the event stream with its heartbeats and its end, drops, the
// recovery of a stream or a session the cloud lost, and closing or deleting the client from inside
// its own signal handlers.

#include "CloudFixture.h"
#include "FakeCloudPeer.h"
#include "LinkProxy.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace CloudFixture;

class tst_HomeControlSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void closeCloudIsSilentAndCommandsReopen();
    void commandsQueuedDuringLogin();
    void commandRefused_data();
    void commandRefused();
    void eventStream();
    void oneEventStreamAtATime();
    void heartbeats();
    void eventStreamNeedsValidToken();
    void drop();
    void streamEndRecovers_data();
    void streamEndRecovers();
    void refusedResumeLogsInAgain();
    void refusedReloginStops_data();
    void refusedReloginStops();
    void refusedFreshSessionStops();
    void closeInsideDataHandler();
    void deleteInsideHandler_data();
    void deleteInsideHandler();
    void credentialsNeverLogged();

private:
    bool OpenEvents(HomeControl& client, CRecorder& rec);
    // One event item through the simulator, and whether the client delivered it.
    bool EventArrives(CRecorder& rec, const QString& strText);

    std::unique_ptr<CloudSim::CCloudServer> m_pCloud;
};

void tst_HomeControlSession::initTestCase()
{
    m_pCloud = StartCloud();
    QVERIFY(m_pCloud);
}

void tst_HomeControlSession::init()
{
    ResetForCase(m_pCloud->Url());
    // The cloud keeps the events of earlier cases' commands that no stream took; a case's first
    // stream would start with them.
    QCOMPARE(m_pCloud->ExecuteControlLine(QStringLiteral("forget-events %1").arg(QLatin1String(kPanel))),
             QStringLiteral("ok"));
}

bool tst_HomeControlSession::OpenEvents(HomeControl& client, CRecorder& rec)
{
    const int iBefore = rec.eventData.size();
    return InitEvents(client) && QTest::qWaitFor([&]() { return rec.eventData.size() == iBefore + 1; }, 5000);
}

bool tst_HomeControlSession::EventArrives(CRecorder& rec, const QString& strText)
{
    const int iBefore = rec.eventData.size();
    const QString strLine = QString(R"(event %1 {"dt":"01/02/24 10:11:12","t":"%2","keypad":{"e":"Panic"}})")
                                .arg(kPanel, strText);
    return m_pCloud->ExecuteControlLine(strLine) == QLatin1String("ok") &&
           QTest::qWaitFor([&]() { return rec.eventData.size() > iBefore; }, 5000) &&
           rec.eventData.last().contains(strText.toUtf8());
}

// Whether the client has anything left that could act by itself: an armed timer. Its sockets are
// only there while a timer guards them.
bool NothingArmed(HomeControl& client)
{
    for (QTimer* pTimer : client.findChildren<QTimer*>())
    {
        if (pTimer->isActive())
            return false;
    }
    return true;
}

void tst_HomeControlSession::closeCloudIsSilentAndCommandsReopen()
{
    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy commands(m_pCloud.get(), &CloudSim::CCloudServer::SignalCommand);
    QVERIFY(LogInAndWaitForPass(client, rec));

    QVERIFY(client.closeCloud());
    QVERIFY(!client.closeCloud()); // nothing left to close

    QVERIFY(client.sendArmAreas(QByteArray("\x01\x02", 2), true));
    QTRY_COMPARE(commands.size(), 1);
    QJsonObject command = commands.at(0).at(1).toJsonObject();
    QCOMPARE(commands.at(0).at(0).toString(), QString(kPanel));
    QCOMPARE(command.value("command").toString(), QStringLiteral("arm"));
    QCOMPARE(command.value("areas").toArray(), (QJsonArray{1, 2}));
    QCOMPARE(command.value("mode").toBool(), true);
    QCOMPARE(command.value("id").toInt(), 1);
    QTRY_COMPARE(rec.dataTypes, kFullPass + kFullPass);

    // Area numbers are bytes: 0xff is area 255, which this panel lacks; the cloud says no and the
    // connection stays.
    QVERIFY(client.sendUnArmAreas(QByteArray(1, '\xff')));
    QTRY_COMPARE(commands.size(), 2);
    command = commands.at(1).at(1).toJsonObject();
    QCOMPARE(command.value("command").toString(), QStringLiteral("disarm"));
    QCOMPARE(command.value("areas").toArray(), QJsonArray{255});
    QCOMPARE(command.value("id").toInt(), 2);

    QVERIFY(client.sendGetLog(3));
    QTRY_COMPARE(rec.dataTypes.size(), 2 * kFullPass.size() + 1);
    QCOMPARE(rec.dataTypes.last(), QStringLiteral("log"));
    QCOMPARE(commands.at(2).at(1).toJsonObject().value("id").toInt(), 3);
    QCOMPARE(commands.at(2).at(1).toJsonObject().value("count").toInt(), 3);

    // Neither the close nor the reopening produced a progress value.
    QCOMPARE(rec.progress, kFullLogin);
    QCOMPARE(client.lastErrorCode(), HomeControl::NoError);
}

void tst_HomeControlSession::commandsQueuedDuringLogin()
{
    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy commands(m_pCloud.get(), &CloudSim::CCloudServer::SignalCommand);
    QVERIFY(ConnectToPanel(client));
    QVERIFY(client.sendOmitInput(2, 1));
    QVERIFY(client.sendUserOutput(1, 0));

    QTRY_COMPARE(commands.size(), 2);
    const QJsonObject omit = commands.at(0).at(1).toJsonObject();
    QCOMPARE(omit.value("command").toString(), QStringLiteral("omit"));
    QCOMPARE(omit.value("input").toInt(), 2);
    QCOMPARE(omit.value("value").toInt(), 1);
    const QJsonObject output = commands.at(1).at(1).toJsonObject();
    QCOMPARE(output.value("command").toString(), QStringLiteral("output"));
    QCOMPARE(output.value("output").toInt(), 1);
    QCOMPARE(output.value("value").toInt(), 0);
    QCOMPARE(output.value("id").toInt(), 2);
    // The login pass, then one fresh pass per command.
    QTRY_COMPARE(rec.dataTypes, kFullPass + kFullPass + kFullPass);
}

void tst_HomeControlSession::commandRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<HomeControl::Errors>("error");

    for (const char* pszCommand : {"arm", "disarm", "omit", "output", "log"})
        QTest::addRow("%s for a panel never logged in", pszCommand)
            << pszCommand << false << HomeControl::NotConnected;
    QTest::newRow("arm without areas") << "arm none" << true << HomeControl::InvalidArgument;
    QTest::newRow("disarm without areas") << "disarm none" << true << HomeControl::InvalidArgument;
    QTest::newRow("log of no entries") << "log 0" << true << HomeControl::InvalidArgument;
}

void tst_HomeControlSession::commandRefused()
{
    QFETCH(QString, command);
    QFETCH(bool, loggedIn);
    QFETCH(HomeControl::Errors, error);

    HomeControl client;
    CRecorder rec(&client);
    QJsonObject details = LoginDetails();
    client.setConnectionDetails(details);
    if (loggedIn)
        QVERIFY(LogInAndWaitForPass(client, rec));

    const QByteArray area(1, '\x01');
    bool bSent = true;
    if (command == "arm")
        bSent = client.sendArmAreas(area, false);
    else if (command == "disarm")
        bSent = client.sendUnArmAreas(area);
    else if (command == "omit")
        bSent = client.sendOmitInput(1, 1);
    else if (command == "output")
        bSent = client.sendUserOutput(1, 1);
    else if (command == "log")
        bSent = client.sendGetLog(100);
    else if (command == "arm none")
        bSent = client.sendArmAreas(QByteArray(), true);
    else if (command == "disarm none")
        bSent = client.sendUnArmAreas(QByteArray());
    else if (command == "log 0")
        bSent = client.sendGetLog(0);
    QVERIFY(!bSent);
    QCOMPARE(client.lastErrorCode(), error);
    // Refused at once: no connection was started for it.
    QCOMPARE(rec.progress.size(), loggedIn ? kFullLogin.size() : 0);
}

void tst_HomeControlSession::eventStream()
{
    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy opened(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamOpened);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(client.closeCloud()); // as the application does once the panel's data is in
    QVERIFY(OpenEvents(client, rec));

    QCOMPARE(rec.events, (QList<int>{HomeControl::eventsTryingToOpen, HomeControl::eventsSentRequest,
                                     HomeControl::eventsConnected, HomeControl::eventsReceivedData}));
    // The frame as the cloud sent it: the event message itself, with its "msg".
    QCOMPARE(QJsonDocument::fromJson(rec.eventData.at(0)).object(),
             (QJsonObject{{"msg", "events"}, {"count", 0}}));
    QCOMPARE(opened.size(), 1);

    QCOMPARE(
        m_pCloud->ExecuteControlLine(
            QString(R"(event %1 {"dt":"01/02/24 10:11:12","t":"Burglary","input":{"e":"Alarm","r":"2"}})")
                .arg(kPanel)),
        QStringLiteral("ok"));
    QTRY_COMPARE(rec.eventData.size(), 2);
    const QJsonObject batch = QJsonDocument::fromJson(rec.eventData.at(1)).object();
    QCOMPARE(batch.value("count").toInt(), 1);
    const QJsonObject item = batch.value("detail").toArray().at(0).toObject();
    QCOMPARE(item.value("t").toString(), QStringLiteral("Burglary"));
    QCOMPARE(item.value("input").toObject().value("r").toString(), QStringLiteral("2"));

    // The end of the stream is delivered like any batch, then the stream reports its end; the
    // close that follows adds no second end.
    QSignalSpy closed(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamClosed);
    QCOMPARE(m_pCloud->ExecuteControlLine(QString("end-events %1").arg(kPanel)), QStringLiteral("ok"));
    QTRY_COMPARE(rec.events.last(), int(HomeControl::eventsDisconnected));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(rec.trail.mid(rec.trail.size() - 3), (QStringList{"e3", "count -1", "e0"}));
    QCOMPARE(rec.trail.count("count -1"), 1);
    QCOMPARE(rec.progress, kFullLogin);
}

void tst_HomeControlSession::oneEventStreamAtATime()
{
    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy opened(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamOpened);
    QSignalSpy closed(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamClosed);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(OpenEvents(client, rec));
    QVERIFY(OpenEvents(client, rec));
    QCOMPARE(opened.size(), 2);
    QTRY_COMPARE(closed.size(), 1);
    // The first stream was closed without a value of its own.
    QVERIFY(!rec.HasEvents(HomeControl::eventsDisconnected));

    QVERIFY(client.closeEvents());
    QTRY_COMPARE(closed.size(), 2);
    QVERIFY(!rec.HasEvents(HomeControl::eventsDisconnected));
}

void tst_HomeControlSession::heartbeats()
{
    qputenv("CORVANE_CLOUD_HEARTBEAT_MS", "100");
    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(OpenEvents(client, rec));
    QTRY_VERIFY(rec.HasEvents(HomeControl::eventsReceivedHeartbeat));
    QVERIFY(rec.events.indexOf(HomeControl::eventsSentHeartbeat) <
            rec.events.indexOf(HomeControl::eventsReceivedHeartbeat));
    // Answered heartbeats keep the stream: several intervals pass without an end.
    QTRY_VERIFY(rec.events.count(HomeControl::eventsReceivedHeartbeat) >= 3);
    QVERIFY(!rec.HasEvents(HomeControl::eventsDisconnected));
}

void tst_HomeControlSession::eventStreamNeedsValidToken()
{
    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(!InitEvents(client));
    QCOMPARE(client.lastErrorCode(), HomeControl::NotConnected);
    QVERIFY(rec.events.isEmpty());

    // Details without a login are no session either.
    QJsonObject details = LoginDetails();
    client.setConnectionDetails(details);
    QVERIFY(!client.initEvents());
    QCOMPARE(client.lastErrorCode(), HomeControl::NotConnected);
    QVERIFY(rec.events.isEmpty() && rec.progress.isEmpty());
}

void tst_HomeControlSession::drop()
{
    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(OpenEvents(client, rec));
    QCOMPARE(m_pCloud->ExecuteControlLine(QString("drop %1").arg(kPanel)), QStringLiteral("ok"));
    QTRY_COMPARE(rec.progress.last(), int(HomeControl::disconnected));
    QTRY_COMPARE(rec.eventData.size(), 2);
    QCOMPARE(rec.progress, kFullLogin + QList<int>{HomeControl::disconnected});
    QCOMPARE(rec.events.count(HomeControl::eventsDisconnected), 1);
    QCOMPARE(rec.trail.mid(rec.trail.size() - 2), (QStringList{"e0", "count -1"}));
    QCOMPARE(client.lastErrorCode(), HomeControl::ConnectionLost);

    // The session outlives the connection: a command reopens it.
    QSignalSpy commands(m_pCloud.get(), &CloudSim::CCloudServer::SignalCommand);
    QVERIFY(client.sendGetLog(1));
    QTRY_COMPARE(commands.size(), 1);
}

void tst_HomeControlSession::streamEndRecovers_data()
{
    // How the stream ends, the values that end it, and the values of its reopening by the
    // application's cycle (initEvents) until the stream is live again.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("end");
    QTest::addColumn<QStringList>("reopening");

    const QStringList open = {"e8", "e1", "e2", "e3", "count 0"};
    QStringList relogin = {"e8", "e1", "e0", "count -1"}; // the old token refused
    for (int iProgress : kFullLogin.mid(0, 6))
        relogin.append(QStringLiteral("p%1").arg(iProgress));
    QTest::newRow("drop") << "drop" << QStringList{"e0", "count -1"} << open;
    QTest::newRow("heartbeat silence") << "silence" << QStringList{"e0", "count -1"} << open;
    QTest::newRow("the cloud's own end") << "end-events" << QStringList{"e3", "count -1", "e0"} << open;
    // A restart forgets every session: the old token is refused, the client logs in again with
    // the kept details (the whole login and pass) and opens the stream with the new session.
    QTest::newRow("cloud restart") << "restart" << QStringList{"e0", "count -1"} << relogin + open;
}

void tst_HomeControlSession::streamEndRecovers()
{
    QFETCH(QString, how);
    QFETCH(QStringList, end);
    QFETCH(QStringList, reopening);

    // Everything goes through a proxy that can silence the open links.
    CLinkProxy proxy(m_pCloud->Url().port());
    QVERIFY(proxy.Listen());
    PointAt(proxy.Through(m_pCloud->Url()));
    if (how == "silence")
        qputenv("CORVANE_CLOUD_HEARTBEAT_MS", "100");

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(client.closeCloud()); // as the application does once the panel's data is in
    QVERIFY(OpenEvents(client, rec));
    QVERIFY(EventArrives(rec, "before"));

    int iMark = rec.trail.size();
    if (how == "silence")
        proxy.Silence();
    else if (how == "restart")
        QCOMPARE(m_pCloud->ExecuteControlLine("restart"), QStringLiteral("ok")); // every session forgotten
    else
        QCOMPARE(m_pCloud->ExecuteControlLine(QString("%1 %2").arg(how, kPanel)), QStringLiteral("ok"));
    QTRY_VERIFY(rec.trail.size() >= iMark + end.size() && rec.trail.last() == end.last());
    QStringList ended = rec.trail.mid(iMark);
    ended.removeAll("e4"); // heartbeats, sent into the silence
    ended.removeAll("e5");
    QCOMPARE(ended, end);
    QCOMPARE(rec.progress, kFullLogin); // the panel-data connection was closed: no value from it

    // The application's cycle reopens the stream, which works again.
    iMark = rec.trail.size();
    QVERIFY(client.initEvents());
    QTRY_VERIFY(rec.trail.mid(iMark).contains("count 0"));
    if (how == "restart")
        QTRY_COMPARE(rec.dataTypes, kFullPass + kFullPass);
    QStringList reopened = rec.trail.mid(iMark);
    if (how == "restart")
    {
        // The login's pass flows on its own connection while the stream opens: take it out.
        for (const QString& strType : kFullPass)
            QVERIFY(reopened.removeOne(strType));
        QVERIFY(reopened.removeOne("p7"));
        QCOMPARE(rec.progress, kFullLogin + kFullLogin);
    }
    reopened.removeAll("e4");
    reopened.removeAll("e5");
    QCOMPARE(reopened.mid(0, reopened.indexOf("count 0") + 1), reopening);
    QVERIFY(EventArrives(rec, "after"));
    QCOMPARE(rec.trail.count("count -1"), how == "restart" ? 2 : 1);
}

void tst_HomeControlSession::refusedResumeLogsInAgain()
{
    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy commands(m_pCloud.get(), &CloudSim::CCloudServer::SignalCommand);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(client.closeCloud());
    QCOMPARE(m_pCloud->ExecuteControlLine("restart"), QStringLiteral("ok")); // the session is forgotten

    // The command's resume is refused; a new login carries it, with that login's values.
    QVERIFY(client.sendGetLog(2));
    QTRY_COMPARE(commands.size(), 1);
    QCOMPARE(commands.at(0).at(1).toJsonObject().value("command").toString(), QStringLiteral("log"));
    QTRY_COMPARE(rec.dataTypes, kFullPass + kFullPass + QStringList{"log"});
    QCOMPARE(rec.progress, kFullLogin + kFullLogin);
    QCOMPARE(client.lastErrorCode(), HomeControl::NoError);

    // The new session serves the stream as well.
    QVERIFY(client.closeCloud());
    QVERIFY(OpenEvents(client, rec));
    QVERIFY(EventArrives(rec, "after restart"));
}

void tst_HomeControlSession::refusedReloginStops_data()
{
    QTest::addColumn<bool>("stream"); // what finds the lost session: the stream, or a command
    QTest::newRow("stream") << true;
    QTest::newRow("command") << false;
}

void tst_HomeControlSession::refusedReloginStops()
{
    QFETCH(bool, stream);

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(client.closeCloud());
    if (stream)
        QVERIFY(OpenEvents(client, rec));

    // The cloud comes back without the session, and the panel's app password has changed.
    QByteArray changed = Scenario();
    changed.replace("\"appPassword\": \"app-secret\", \"userCode\": \"123456\", \"description\"",
                    "\"appPassword\": \"changed\", \"userCode\": \"123456\", \"description\"");
    QVERIFY(changed != Scenario());
    QVERIFY(m_pCloud->LoadScenario(changed));
    auto restore = qScopeGuard([this]() { m_pCloud->LoadScenario(Scenario()); });
    if (stream)
    {
        QTRY_COMPARE(rec.trail.mid(rec.trail.size() - 2), (QStringList{"e0", "count -1"}));
        QVERIFY(client.initEvents());
    }
    else
    {
        QVERIFY(client.sendUserOutput(1, 1));
    }

    // The login made for it is refused and reported as any refusal; then the client stops.
    const QList<int> refused = {HomeControl::sentDetails, HomeControl::cloudConnected,
                                HomeControl::sentPaneldetails, HomeControl::errorAccessDenied};
    QTRY_COMPARE(rec.progress, kFullLogin + refused);
    QCOMPARE(client.lastErrorCode(), HomeControl::Refused);
    QVERIFY(NothingArmed(client));
    // The panel counts as never logged in until the application logs it in again.
    QVERIFY(!client.sendGetLog(1));
    QCOMPARE(client.lastErrorCode(), HomeControl::NotConnected);
    if (stream)
    {
        QVERIFY(!client.initEvents());
        QCOMPARE(client.lastErrorCode(), HomeControl::NotConnected);
    }
    QCOMPARE(rec.progress, kFullLogin + refused);
}

void tst_HomeControlSession::refusedFreshSessionStops()
{
    // A cloud that logs in but refuses every stream: one new login, one more refusal, no loop.
    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), true});
    QVERIFY(peer.Listen());
    qputenv("CORVANE_CLOUD_URL", peer.Url().toString().toUtf8());

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(LogInAndWaitForPass(client, rec));
    QVERIFY(client.closeCloud());
    QVERIFY(InitEvents(client));
    QTRY_COMPARE(peer.Subscriptions(), 2);
    QTRY_COMPARE(rec.trail.count("count -1"), 2);
    QTRY_VERIFY(NothingArmed(client));
    QCOMPARE(peer.Logins(), 2);
    QCOMPARE(rec.progress, kFullLogin + kFullLogin);
    QCOMPARE(rec.trail.mid(rec.trail.size() - 2), (QStringList{"e0", "count -1"}));
    QCOMPARE(client.lastErrorCode(), HomeControl::Refused);
    QVERIFY(!client.initEvents());
    QCOMPARE(client.lastErrorCode(), HomeControl::NotConnected);
}

void tst_HomeControlSession::closeInsideDataHandler()
{
    // What the application does at the end of a pass, here already at its first message: close
    // the panel-data connection and open the event stream, inside the data signal.
    HomeControl client;
    CRecorder rec(&client);
    QJsonObject eventDetails = EventDetails();
    client.setEventConnectionDetails(eventDetails);
    QObject::connect(&client, &HomeControl::dataFromPanel, &client,
                     [&client](QByteArray&)
                     {
                         client.closeCloud();
                         client.initEvents();
                     });
    QVERIFY(ConnectToPanel(client));
    QTRY_VERIFY(rec.HasEvents(HomeControl::eventsConnected));
    QTRY_COMPARE(rec.eventData.size(), 1);
    // The rest of the pass had been sent already; none of it arrived after the close.
    QCOMPARE(rec.dataTypes, QStringList{"panel"});
    QCOMPARE(rec.progress, kFullLogin);
}

void tst_HomeControlSession::deleteInsideHandler_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("deleteLater");
    for (const char* pszWhen :
         {"sentDetails", "panelHandshake", "panel data", "events sent request", "event data"})
    {
        QTest::addRow("deleteLater at %s", pszWhen) << pszWhen << true;
        QTest::addRow("delete at %s", pszWhen) << pszWhen << false;
    }
}

void tst_HomeControlSession::deleteInsideHandler()
{
    QFETCH(QString, when);
    QFETCH(bool, deleteLater);

    QPointer<HomeControl> pClient = new HomeControl;
    bool bDeleted = false;
    auto destroy = [&]()
    {
        if (bDeleted)
            return;
        bDeleted = true;
        if (deleteLater)
            pClient->deleteLater();
        else
            delete pClient.data();
    };
    // Context object nullptr: the handlers must not be disconnected by the deletion they cause.
    QObject::connect(pClient, &HomeControl::cloudProgress,
                     [&](HomeControl::Progress e)
                     {
                         if ((when == "sentDetails" && e == HomeControl::sentDetails) ||
                             (when == "panelHandshake" && e == HomeControl::panelHandshake))
                             destroy();
                     });
    QObject::connect(pClient, &HomeControl::dataFromPanel,
                     [&](QByteArray&)
                     {
                         if (when == "panel data")
                             destroy();
                     });
    QObject::connect(pClient, &HomeControl::eventsProgress,
                     [&](HomeControl::events e)
                     {
                         if (when == "events sent request" && e == HomeControl::eventsSentRequest)
                             destroy();
                     });
    QObject::connect(pClient, &HomeControl::dataFromEvents,
                     [&](QByteArray&)
                     {
                         if (when == "event data")
                             destroy();
                     });

    CRecorder rec(pClient);
    QVERIFY(ConnectToPanel(*pClient));
    if (when.startsWith("event"))
    {
        QTRY_COMPARE(rec.dataTypes.size(), kFullPass.size());
        QVERIFY(InitEvents(*pClient));
    }
    QTRY_VERIFY(pClient.isNull());
    QVERIFY(bDeleted);

    // The cloud is still in order and serves the next client.
    HomeControl next;
    CRecorder nextRec(&next);
    QVERIFY(LogInAndWaitForPass(next, nextRec));
}

namespace
{
QStringList g_listClientLines;

void CollectClientLines(QtMsgType, const QMessageLogContext& context, const QString& strMessage)
{
    if (qstrcmp(context.category, "corvane.homectrl") == 0)
        g_listClientLines.append(strMessage);
}
} // namespace

void tst_HomeControlSession::credentialsNeverLogged()
{
    // Every debug line of the client through a login, a reopening with the token, a stream and
    // failures; none may hold the app password, the user code or a token (32 hex digits here).
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.homectrl.debug=true"));
    g_listClientLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectClientLines);
    {
        HomeControl client;
        CRecorder rec(&client);
        QVERIFY(LogInAndWaitForPass(client, rec));
        QVERIFY(client.closeCloud());
        QVERIFY(client.sendGetLog(2));
        QTRY_COMPARE(rec.dataTypes.size(), kFullPass.size() + 1);
        QVERIFY(OpenEvents(client, rec));
        QCOMPARE(m_pCloud->ExecuteControlLine(QString("raw-event %1 {\"msg\":\"nonsense\"}").arg(kPanel)),
                 QStringLiteral("ok"));
        QTRY_VERIFY(rec.HasEvents(HomeControl::eventsErrorUnknownData));
        QVERIFY(ConnectToPanel(client, LoginDetails(kPanel, "wrong-secret", "999999")));
        QTRY_VERIFY(rec.HasProgress(HomeControl::errorAccessDenied));
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(g_listClientLines.size() > 5); // the lines were there to be read
    const QRegularExpression token(QStringLiteral("[0-9a-f]{32}"));
    for (const QString& strLine : qAsConst(g_listClientLines))
    {
        QVERIFY2(!strLine.contains(kAppPassword) && !strLine.contains("wrong-secret"), qPrintable(strLine));
        QVERIFY2(!strLine.contains(kUserCode) && !strLine.contains("999999"), qPrintable(strLine));
        QVERIFY2(!token.match(strLine).hasMatch(), qPrintable(strLine));
    }
}

QTEST_GUILESS_MAIN(tst_HomeControlSession)
#include "tst_homecontrol_session.moc"

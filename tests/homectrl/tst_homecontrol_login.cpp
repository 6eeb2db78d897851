// The panel-data login of HomeControl against the cloud simulator over TLS: the progress values of
// a good login and of every refusal, certificate checks, bad details and endpoints, unknown data
// and silent peers.

#include "CloudFixture.h"
#include "FakeCloudPeer.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace CloudFixture;

namespace
{
// Every line of the client's logging category while one is installed.
QStringList g_listClientLines;

void CollectClientLines(QtMsgType, const QMessageLogContext& context, const QString& strMessage)
{
    if (qstrcmp(context.category, "corvane.homectrl") == 0)
        g_listClientLines.append(strMessage);
}

QTimer* PassTimer(HomeControl& client)
{
    return client.findChild<QTimer*>(QStringLiteral("passTimer"));
}
} // namespace

class tst_HomeControlLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void goodLoginAndFullPass();
    void refusal_data();
    void refusal();
    void untrustedServer_data();
    void untrustedServer();
    void missingDetails_data();
    void missingDetails();
    void endpointRefused_data();
    void endpointRefused();
    void unknownData_data();
    void unknownData();
    void silentLogin();
    void passStopsShort();
    void unansweredCommand();
    void strayAckIgnored();
    void names();

private:
    std::unique_ptr<CloudSim::CCloudServer> m_pCloud;
};

void tst_HomeControlLogin::initTestCase()
{
    m_pCloud = StartCloud();
    QVERIFY(m_pCloud);
}

void tst_HomeControlLogin::init()
{
    ResetForCase(m_pCloud->Url());
}

void tst_HomeControlLogin::goodLoginAndFullPass()
{
    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy loggedIn(m_pCloud.get(), &CloudSim::CCloudServer::SignalPanelLoggedIn);
    QVERIFY(ConnectToPanel(client));
    QCOMPARE(client.lastErrorCode(), HomeControl::NoError);
    QTRY_COMPARE(rec.dataTypes.size(), kFullPass.size());

    QCOMPARE(rec.progress, kFullLogin);
    QCOMPARE(rec.dataTypes, kFullPass);
    // panelData comes with the first data message, before it is delivered.
    QCOMPARE(rec.trail.mid(rec.trail.indexOf("p7"), 2), QStringList({"p7", "panel"}));
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toString(), QString(kPanel));

    const QJsonObject area = QJsonDocument::fromJson(rec.panelData.at(1)).object();
    QCOMPARE(area.value("isnew").toInt(), 1);
    QCOMPARE(area.value("Detail").toArray().size(), 2);
    QCOMPARE(client.lastErrorCode(), HomeControl::NoError);
}

void tst_HomeControlLogin::refusal_data()
{
    QTest::addColumn<QString>("panelId");
    QTest::addColumn<QString>("appPassword");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QList<int>>("expected");

    const QList<int> toLogin = {HomeControl::sentDetails, HomeControl::cloudConnected,
                                HomeControl::sentPaneldetails};
    const QList<int> toSubscription = toLogin + QList<int>{HomeControl::receivedCloudPwdData};
    const QList<int> toHandshake = toSubscription + QList<int>{HomeControl::receivedCloudSubscriptionData};

    QTest::newRow("wrong app password")
        << kPanel << "wrong" << kUserCode << (toLogin + QList<int>{HomeControl::errorAccessDenied});
    QTest::newRow("wrong user code") << kPanel << kAppPassword << "000000"
                                     << (toHandshake + QList<int>{HomeControl::errorAccessDenied});
    QTest::newRow("unknown panel") << "NOSUCH01" << kAppPassword << kUserCode
                                   << (toLogin + QList<int>{HomeControl::errorPanelUnknown});
    QTest::newRow("busy") << "BUSY0001" << kAppPassword << kUserCode
                          << (toHandshake + QList<int>{HomeControl::errorPanelBusy});
    QTest::newRow("not polling") << "NOPOLL01" << kAppPassword << kUserCode
                                 << (toHandshake + QList<int>{HomeControl::errorPanelNotPolling});
    QTest::newRow("comms") << "COMMS001" << kAppPassword << kUserCode
                           << (toHandshake + QList<int>{HomeControl::errorPanelComms});
    QTest::newRow("subscription expired")
        << "EXPIRED1" << kAppPassword << kUserCode
        << (toSubscription + QList<int>{HomeControl::errorPanelSubscriptionExpired});
}

void tst_HomeControlLogin::refusal()
{
    QFETCH(QString, panelId);
    QFETCH(QString, appPassword);
    QFETCH(QString, userCode);
    QFETCH(QList<int>, expected);

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(ConnectToPanel(client, LoginDetails(panelId, appPassword, userCode)));
    QTRY_COMPARE(rec.progress.size(), expected.size());
    QCOMPARE(rec.progress, expected);
    QCOMPARE(client.lastErrorCode(), HomeControl::Refused);
    // The refused login left no session: neither commands nor an event stream can use it.
    QVERIFY(!client.sendGetLog(1));
    QCOMPARE(client.lastErrorCode(), HomeControl::NotConnected);

    // Nothing else follows the refusal: the next values are those of a new, good login.
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.progress.size(), expected.size() + kFullLogin.size());
    QCOMPARE(rec.progress.mid(expected.size()), kFullLogin);
    QTRY_COMPARE(rec.dataTypes, kFullPass);
}

void tst_HomeControlLogin::untrustedServer_data()
{
    QTest::addColumn<bool>("otherCa");
    QTest::addColumn<QString>("host");
    QTest::newRow("certificate of another CA") << true << "localhost";
    // The certificate names localhost and 127.0.0.1; 127.0.0.2 reaches the same machine.
    QTest::newRow("host name not in the certificate") << false << "127.0.0.2";
}

void tst_HomeControlLogin::untrustedServer()
{
    QFETCH(bool, otherCa);
    QFETCH(QString, host);

    auto pUntrusted = StartCloud(otherCa, QHostAddress(host == "localhost" ? "127.0.0.1" : host));
    QVERIFY(pUntrusted);
    QUrl untrustedUrl = pUntrusted->Url();
    untrustedUrl.setHost(host);
    QSignalSpy loggedIn(pUntrusted.get(), &CloudSim::CCloudServer::SignalPanelLoggedIn);
    QSignalSpy streams(pUntrusted.get(), &CloudSim::CCloudServer::SignalEventStreamOpened);

    HomeControl client;
    CRecorder rec(&client);
    QJsonObject details = LoginDetails();
    client.setConnectionDetails(details);

    // Panel-data connection: one error value, nothing sent.
    PointAt(untrustedUrl);
    QVERIFY(client.connectToPanel());
    QTRY_COMPARE(rec.progress, QList<int>{HomeControl::errorPanelComms});
    QCOMPARE(client.lastErrorCode(), HomeControl::SslError);

    // Event stream: log in where the certificate is good, then open the stream at the other.
    PointAt(m_pCloud->Url());
    QVERIFY(client.connectToPanel());
    QTRY_COMPARE(rec.dataTypes.size(), kFullPass.size());
    QVERIFY(client.closeCloud());
    PointAt(untrustedUrl);
    QVERIFY(InitEvents(client));
    QTRY_COMPARE(rec.events,
                 (QList<int>{HomeControl::eventsTryingToOpen, HomeControl::eventsErrorCheckSSLCert}));
    QCOMPARE(rec.eventData, QList<QByteArray>{"{\"count\":-1}"});
    QCOMPARE(client.lastErrorCode(), HomeControl::SslError);
    QCOMPARE(loggedIn.size(), 0);
    QCOMPARE(streams.size(), 0);

    // No late "disconnected" from the failed stream: the next values belong to a good one.
    PointAt(m_pCloud->Url());
    QVERIFY(client.initEvents());
    QTRY_VERIFY(rec.HasEvents(HomeControl::eventsConnected));
    QCOMPARE(rec.events.mid(0, 5),
             (QList<int>{HomeControl::eventsTryingToOpen, HomeControl::eventsErrorCheckSSLCert,
                         HomeControl::eventsTryingToOpen, HomeControl::eventsSentRequest,
                         HomeControl::eventsConnected}));
}

void tst_HomeControlLogin::missingDetails_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("events");
    for (const char* pszKey : {"AppUser", "DeviceId", "PushId", "AppVersion", "AppType", "OSVersion",
                               "OSName", "NetworkType", "AppLang", "PanelId", "PanelPwd", "UserCode"})
        QTest::addRow("login without %s", pszKey) << pszKey << false;
    QTest::newRow("login with empty PanelId") << "" << false;
    for (const char* pszKey : {"apns", "panelid", "events"})
        QTest::addRow("event stream without %s", pszKey) << pszKey << true;
}

void tst_HomeControlLogin::missingDetails()
{
    QFETCH(QString, removed);
    QFETCH(bool, events);

    HomeControl client;
    CRecorder rec(&client);
    QSignalSpy loggedIn(m_pCloud.get(), &CloudSim::CCloudServer::SignalPanelLoggedIn);
    QJsonObject details = LoginDetails();
    QJsonObject eventDetails = EventDetails();
    if (events)
    {
        client.setConnectionDetails(details);
        QVERIFY(client.connectToPanel());
        QTRY_COMPARE(rec.dataTypes.size(), kFullPass.size());
        eventDetails.remove(removed);
        client.setEventConnectionDetails(eventDetails);
        QVERIFY(!client.initEvents());
        QCOMPARE(client.lastErrorCode(), HomeControl::MissingDetails);
        QVERIFY(rec.events.isEmpty());
        return;
    }

    if (removed.isEmpty())
        details.insert("PanelId", "");
    else
        details.remove(removed);
    client.setConnectionDetails(details);
    QVERIFY(!client.connectToPanel());
    QCOMPARE(client.lastErrorCode(), HomeControl::MissingDetails);
    QVERIFY(rec.progress.isEmpty());

    // Nothing was sent: a following good login is the only one the cloud sees.
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.progress, kFullLogin);
    QCOMPARE(loggedIn.size(), 1);
}

void tst_HomeControlLogin::endpointRefused_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("ws to a non-loopback address") << QByteArray("ws://192.0.2.10:7443");
    QTest::newRow("ws to a remote name") << QByteArray("ws://cloud.example:7443");
    QTest::newRow("not a WebSocket URL") << QByteArray("https://cloud.example");
    QTest::newRow("unset") << QByteArray();
}

void tst_HomeControlLogin::endpointRefused()
{
    QFETCH(QByteArray, url);
    if (url.isNull())
        qunsetenv("CORVANE_CLOUD_URL");
    else
        qputenv("CORVANE_CLOUD_URL", url);

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(!ConnectToPanel(client));
    QCOMPARE(client.lastErrorCode(), HomeControl::InvalidEndpoint);
    QVERIFY(rec.progress.isEmpty());
}

void tst_HomeControlLogin::unknownData_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<QString>("text");

    const QString strOverSize = QStringLiteral(R"({"msg":"data","type":"log","pad":"%1"})")
                                    .arg(QString(1024 * 1024, QLatin1Char('x')));
    for (bool bEvents : {false, true})
    {
        const char* pszWhere = bEvents ? "event stream" : "panel data";
        QTest::addRow("%s: not JSON", pszWhere) << bEvents << "this is not JSON";
        QTest::addRow("%s: JSON array", pszWhere) << bEvents << R"([{"msg":"pong"}])";
        QTest::addRow("%s: no msg", pszWhere) << bEvents << R"({"type":"panel"})";
        QTest::addRow("%s: kind of the other connection", pszWhere)
            << bEvents << (bEvents ? R"({"msg":"data","type":"panel"})" : R"({"msg":"events","count":0})");
        QTest::addRow("%s: login step out of turn", pszWhere)
            << bEvents << R"({"msg":"welcome","protocol":2})";
        QTest::addRow("%s: unknown error code", pszWhere) << bEvents << R"({"msg":"error","code":"mystery"})";
        QTest::addRow("%s: over 1 MiB", pszWhere) << bEvents << strOverSize;
    }
}

void tst_HomeControlLogin::unknownData()
{
    QFETCH(bool, events);
    QFETCH(QString, text);

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.dataTypes.size(), kFullPass.size());
    if (events)
    {
        QSignalSpy opened(m_pCloud.get(), &CloudSim::CCloudServer::SignalEventStreamOpened);
        QVERIFY(InitEvents(client));
        QTRY_COMPARE(opened.size(), 1);
        QTRY_COMPARE(rec.eventData.size(), 1);
    }

    const int iEventsBefore = rec.events.size();
    QCOMPARE(m_pCloud->ExecuteControlLine(
                 QString(events ? "raw-event %1 %2" : "raw-data %1 %2").arg(kPanel, text)),
             QStringLiteral("ok"));
    if (events)
    {
        // The stream is gone: its end follows the error value as an event message.
        QTRY_COMPARE(rec.events.size(), iEventsBefore + 1);
        QCOMPARE(rec.events.last(), int(HomeControl::eventsErrorUnknownData));
        QCOMPARE(rec.trail.mid(rec.trail.size() - 2), (QStringList{"e6", "count -1"}));
        QCOMPARE(rec.eventData.size(), 2);
    }
    else
    {
        QTRY_COMPARE(rec.progress.size(), kFullLogin.size() + 1);
        QCOMPARE(rec.progress.last(), int(HomeControl::errorUnknownData));
        QCOMPARE(rec.dataTypes.size(), kFullPass.size());
    }
    QCOMPARE(client.lastErrorCode(), HomeControl::ProtocolError);

    // The client closed the connection itself; a new one works and nothing of the old one follows.
    QVERIFY(client.connectToPanel());
    QTRY_COMPARE(rec.dataTypes.size(), 2 * kFullPass.size());
    if (!events)
        QCOMPARE(rec.progress.mid(kFullLogin.size() + 1), kFullLogin);
    else
        QCOMPARE(rec.events.size(), iEventsBefore + 1);
}

void tst_HomeControlLogin::silentLogin()
{
    CFakeCloudPeer peer({false, {}, false});
    QVERIFY(peer.Listen());
    qputenv("CORVANE_CLOUD_URL", peer.Url().toString().toUtf8());
    qputenv("CORVANE_CLOUD_TIMEOUT_MS", "150");

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.progress, (QList<int>{HomeControl::sentDetails, HomeControl::disconnected}));
    QCOMPARE(client.lastErrorCode(), HomeControl::Timeout);
}

void tst_HomeControlLogin::passStopsShort()
{
    // Logged in, then the "panel" message and nothing more: the pass has a timeout of its own.
    CFakeCloudPeer peer({true, {CFakeCloudPeer::FullPass().first()}, false});
    QVERIFY(peer.Listen());
    qputenv("CORVANE_CLOUD_URL", peer.Url().toString().toUtf8());
    qputenv("CORVANE_CLOUD_TIMEOUT_MS", "150");

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.progress, kFullLogin + QList<int>{HomeControl::errorPanelComms});
    QCOMPARE(rec.dataTypes, QStringList{"panel"});
    QCOMPARE(client.lastErrorCode(), HomeControl::Timeout);

    // A complete pass ends the timeout: nothing is left armed on the idle, logged-in connection.
    CFakeCloudPeer fullPeer({true, CFakeCloudPeer::FullPass(), false});
    QVERIFY(fullPeer.Listen());
    qputenv("CORVANE_CLOUD_URL", fullPeer.Url().toString().toUtf8());
    QVERIFY(client.connectToPanel());
    QTRY_COMPARE(rec.dataTypes.size(), 1 + kFullPass.size());
    QVERIFY(PassTimer(client));
    QVERIFY(!PassTimer(client)->isActive());
    QCOMPARE(rec.progress.mid(kFullLogin.size() + 1), kFullLogin);
}

void tst_HomeControlLogin::unansweredCommand()
{
    // A peer that logs in but never answers a command or a heartbeat.
    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false});
    QVERIFY(peer.Listen());
    qputenv("CORVANE_CLOUD_URL", peer.Url().toString().toUtf8());
    qputenv("CORVANE_CLOUD_TIMEOUT_MS", "150");
    qputenv("CORVANE_CLOUD_HEARTBEAT_MS", "50");

    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.dataTypes, kFullPass);

    QVERIFY(client.sendUserOutput(1, 1));
    QTRY_COMPARE(rec.progress.size(), kFullLogin.size() + 1);
    QCOMPARE(rec.progress.last(), int(HomeControl::disconnected));
    QCOMPARE(client.lastErrorCode(), HomeControl::Timeout);

    // The event stream of a silent peer ends after two heartbeat intervals without a pong, and
    // the end reaches the application as an event message.
    QVERIFY(client.connectToPanel());
    QTRY_COMPARE(rec.dataTypes.size(), 2 * kFullPass.size());
    QVERIFY(InitEvents(client));
    QTRY_COMPARE(rec.eventData.size(), 2);
    QCOMPARE(rec.events.mid(0, 4),
             (QList<int>{HomeControl::eventsTryingToOpen, HomeControl::eventsSentRequest,
                         HomeControl::eventsConnected, HomeControl::eventsReceivedData}));
    QVERIFY(!rec.HasEvents(HomeControl::eventsReceivedHeartbeat));
    QCOMPARE(rec.trail.mid(rec.trail.size() - 2), (QStringList{"e0", "count -1"}));
    QCOMPARE(client.lastErrorCode(), HomeControl::Timeout);
}

void tst_HomeControlLogin::strayAckIgnored()
{
    // An ack for a command id that was never sent must not count for the command that waits.
    CFakeCloudPeer peer({true, CFakeCloudPeer::FullPass(), false});
    QVERIFY(peer.Listen());
    qputenv("CORVANE_CLOUD_URL", peer.Url().toString().toUtf8());
    qputenv("CORVANE_CLOUD_TIMEOUT_MS", "150");

    QLoggingCategory::setFilterRules(QStringLiteral("corvane.homectrl.debug=true"));
    g_listClientLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectClientLines);
    HomeControl client;
    CRecorder rec(&client);
    QVERIFY(ConnectToPanel(client));
    QTRY_COMPARE(rec.dataTypes, kFullPass);
    QVERIFY(client.sendUserOutput(1, 1)); // id 1, never answered
    peer.SendToAll(R"({"msg":"ack","id":2})");
    peer.SendToAll(R"({"msg":"nak","id":0,"code":"unknownOutput"})");
    QTRY_COMPARE(rec.progress.size(), kFullLogin.size() + 1);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(rec.progress.last(), int(HomeControl::disconnected));
    QCOMPARE(client.lastErrorCode(), HomeControl::Timeout);
    QVERIFY(g_listClientLines.contains("panel AB12CD34 ignored ack for command 2 which is not outstanding"));
    QVERIFY(g_listClientLines.contains("panel AB12CD34 ignored nak for command 0 which is not outstanding"));
}

void tst_HomeControlLogin::names()
{
    // The texts the application shows and logs; out-of-range values have their own answers.
    QCOMPARE(HomeControl::progressName(0), QStringLiteral("disconnected"));
    QCOMPARE(HomeControl::progressName(13), QStringLiteral("errorPanelSubscriptionExpired"));
    QCOMPARE(HomeControl::progressName(14), QStringLiteral("errorUnknownData"));
    QCOMPARE(HomeControl::progressName(15), QString());
    QCOMPARE(HomeControl::progressName(-1), QString());
    QCOMPARE(HomeControl::eventsName(1), QStringLiteral("sent Request"));
    QCOMPARE(HomeControl::eventsName(8), QStringLiteral("Trying to open connection to Cloud"));
    QCOMPARE(HomeControl::eventsName(9), QStringLiteral("??"));
    QCOMPARE(HomeControl::eventsName(-1), QStringLiteral("??"));
}

QTEST_GUILESS_MAIN(tst_HomeControlLogin)
#include "tst_homecontrol_login.moc"

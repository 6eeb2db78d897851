// The event stream of the simulated cloud (/events) and the control lines that steer it.

#include "SimClient.h"
#include "TestScenario.h"

#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using CloudSim::CCloudServer;

namespace
{
// Returns the first event of an "events" frame. A frame without a "detail" array yields an empty
// object, because QJsonArray::at() gives an undefined value when out of range, so a wrong frame
// fails the caller's comparison instead of crashing.
QJsonObject FirstItem(const QJsonObject& message)
{
    return Data(message).value("detail").toArray().at(0).toObject();
}
} // namespace

// Qt Test fixture in which each test talks to a server of its own over real WebSockets. The tests
// rely on frame positions: after Subscribe(), index 0 of the stream is "subscribed" and index 1 is
// the empty events frame, so the first real event is at index 2. On a panel connection the login
// takes the first nine frames, indexes 0 to 8.
class tst_CloudSimEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, and for data-driven tests before each row, so
    // panel states, sessions and event numbers do not carry over from one row to the next.
    void init();
    void cleanup();

    void subscribeOpensTheStream();
    // Qt Test pairs this with subscribeRefusals() by the "_data" suffix: it fills the table once,
    // then the test runs once per row. Renaming one of the two without the other breaks the link.
    void subscribeRefusals_data();
    void subscribeRefusals();
    void pingIsAnsweredWithPong();
    void scriptedEventsArriveAfterTheirDelay();
    void scriptedEventWaitsForTheNextStream();
    void controlLines_data();
    void controlLines();
    void restartForgetsSessionsAndKeepsPanels();

private:
    // Created in init() and released in cleanup(), so it is valid throughout a test body.
    std::unique_ptr<CCloudServer> m_pServer;
};

void tst_CloudSimEvents::init()
{
    m_pServer = std::make_unique<CCloudServer>();
    QString strError;
    // Serve() loads the shared scenario and listens on loopback. The tests take the address from
    // Url() afterwards and do not assume a fixed one.
    QVERIFY2(TestScenario::Serve(*m_pServer, &strError), qPrintable(strError));
}

void tst_CloudSimEvents::cleanup()
{
    // The clients are locals of the test functions, so they are already destroyed when the server
    // goes.
    m_pServer.reset();
}

void tst_CloudSimEvents::subscribeOpensTheStream()
{
    // The spies must exist before the stream is opened, as a QSignalSpy records only what is
    // emitted after its construction.
    QSignalSpy opened(m_pServer.get(), &CCloudServer::SignalEventStreamOpened);
    QSignalSpy closed(m_pServer.get(), &CCloudServer::SignalEventStreamClosed);
    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, m_pServer->Url());
    QVERIFY(!strToken.isEmpty());

    // The panel-data connection may close: the session outlives it.
    panel.SendText(QString()); // unknown data: the server closes it
    QVERIFY(panel.WaitForClosed());

    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), "AB12CD34", strToken));
    // "after" is 0 because this panel has had no events on the new server, so there is no number
    // to carry on from.
    QCOMPARE(stream.Messages().at(0), Json(R"({"msg":"subscribed","after":0})"));
    QCOMPARE(stream.Messages().at(1), Json(R"({"msg":"events","count":0})"));
    QCOMPARE(stream.Messages().size(), 2);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QString("AB12CD34"));

    // Ends the stream from the server's side in the orderly way: the client gets a last frame with
    // count -1 before the close.
    QCOMPARE(m_pServer->ExecuteControlLine("end-events AB12CD34"), QString("ok"));
    QVERIFY(stream.WaitForClosed());
    QCOMPARE(stream.Messages().last(), Json(R"({"msg":"events","count":-1})"));
    // The client may notice the close before the server has emitted its own signal, so the count
    // is polled and not read once.
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toString(), QString("AB12CD34"));
}

void tst_CloudSimEvents::subscribeRefusals_data()
{
    QTest::addColumn<QString>("strPanelId");
    // Names the token symbolically, because real tokens exist only after the logins in the test
    // body.
    QTest::addColumn<QString>("strWhichToken"); // "own", "other panel's", "made up", "none"
    QTest::addColumn<QString>("strKind");
    QTest::addColumn<QString>("strCode");

    QTest::newRow("missing token") << "AB12CD34"
                                   << "none"
                                   << "subscribe"
                                   << "accessDenied";
    QTest::newRow("made-up token") << "AB12CD34"
                                   << "made up"
                                   << "subscribe"
                                   << "accessDenied";
    QTest::newRow("token of another panel") << "AB12CD34"
                                            << "other panel's"
                                            << "subscribe"
                                            << "accessDenied";
    // The token is genuine but belongs to AB12CD34. The refusal carries the same code as a bad
    // token does.
    QTest::newRow("unknown panel") << "NOPE0000"
                                   << "own"
                                   << "subscribe"
                                   << "accessDenied";
    // Panel and token are both right in this row, so the message kind alone causes the refusal,
    // and the code differs from that of the token rows.
    QTest::newRow("ping before subscribe") << "AB12CD34"
                                           << "own"
                                           << "ping"
                                           << "unknownData";
}

void tst_CloudSimEvents::subscribeRefusals()
{
    QFETCH(QString, strPanelId);
    QFETCH(QString, strWhichToken);
    QFETCH(QString, strKind);
    QFETCH(QString, strCode);
    QSignalSpy opened(m_pServer.get(), &CCloudServer::SignalEventStreamOpened);

    CSimClient own;
    CSimClient other;
    // Both logins are done for every row, although just one row uses the second token. This keeps
    // the setup the same, and a failed login is reported before the refusal is tested.
    const QString strOwnToken = TestScenario::Login(own, m_pServer->Url());
    const QString strOtherToken = TestScenario::Login(other, m_pServer->Url(), "OTHER001");
    QVERIFY(!strOwnToken.isEmpty() && !strOtherToken.isEmpty());

    CSimClient stream;
    QVERIFY(stream.Open(CSimClient::Endpoint(m_pServer->Url(), "/events")));
    // The message is complete apart from the token, so a refusal comes from what the row varies
    // and not from another missing member.
    QJsonObject subscribe{{"msg", strKind}, {"panelId", strPanelId}, {"apns", "a"}, {"events", "live"}};
    // "none" matches no branch on purpose: the member is then absent, which is a different case
    // from a token with a wrong value.
    if (strWhichToken == "own")
        subscribe.insert("token", strOwnToken);
    else if (strWhichToken == "other panel's")
        subscribe.insert("token", strOtherToken);
    else if (strWhichToken == "made up")
        subscribe.insert("token", QString(32, QLatin1Char('0')));
    stream.Send(subscribe);
    QVERIFY(stream.WaitForClosed());
    // The error is the sole frame, so the server sent no "subscribed" before it refused.
    QCOMPARE(stream.Kinds(), QStringList{"error"});
    QCOMPARE(stream.Messages().at(0).value("code").toString(), strCode);
    QCOMPARE(opened.count(), 0);
}

void tst_CloudSimEvents::pingIsAnsweredWithPong()
{
    CSimClient panel;
    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), "AB12CD34", TestScenario::Login(panel, m_pServer->Url())));
    // Two pings are sent without waiting in between. Each must get its own answer, which makes
    // four frames with the two from the subscribe.
    stream.Send({{"msg", "ping"}});
    stream.Send({{"msg", "ping"}});
    QVERIFY(stream.WaitForMessages(4));
    QCOMPARE(stream.Messages().at(2), Json(R"({"msg":"pong"})"));
    QCOMPARE(stream.Messages().at(3), Json(R"({"msg":"pong"})"));
    // Anything but a ping after the subscription is unknown data.
    stream.Send({{"msg", "subscribe"}});
    QVERIFY(stream.WaitForClosed());
    QCOMPARE(stream.Messages().last().value("code").toString(), QString("unknownData"));
}

void tst_CloudSimEvents::scriptedEventsArriveAfterTheirDelay()
{
    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, m_pServer->Url(), "EVENTS01");
    QVERIFY(!strToken.isEmpty());
    // Started before the connection is opened, so the measured time includes connecting and
    // subscribing. It can only be longer than the time since the server accepted the subscribe,
    // which suits the lower bounds checked below.
    QElapsedTimer sinceSubscribe;
    sinceSubscribe.start();
    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), "EVENTS01", strToken));

    // The third frame is the first scripted event, due 40 ms into the timeline.
    QVERIFY(stream.WaitForMessages(3));
    QVERIFY2(sinceSubscribe.elapsed() >= 40, qPrintable(QString::number(sinceSubscribe.elapsed())));
    QCOMPARE(Data(stream.Messages().at(2)).value("count").toInt(), 1);
    const QJsonObject alarm = FirstItem(stream.Messages().at(2));
    QCOMPARE(alarm.value("t").toString(), QString("Burglary"));
    // The scenario gives the zone as the number 2, while the event carries it as the text "2" in
    // "r".
    QCOMPARE(alarm.value("input").toObject(), Json(R"({"e":"Alarm","r":"2"})"));
    // The date has a two-digit year, which Qt reads as 19yy. Adding 100 years moves it to this
    // century: "26" is parsed as 1926 and becomes 2026.
    const QDateTime when =
        QDateTime::fromString(alarm.value("dt").toString(), "dd/MM/yy hh:mm:ss").addYears(100);
    // The tolerance of a minute absorbs the whole-second resolution of "dt" and a slow test
    // machine.
    QVERIFY2(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60, qPrintable(alarm.value("dt").toString()));

    QVERIFY(stream.WaitForMessages(4));
    QVERIFY(sinceSubscribe.elapsed() >= 80);
    const QJsonObject panic = FirstItem(stream.Messages().at(3));
    QCOMPARE(panic.value("t").toString(), QString("Keypad 1"));
    QCOMPARE(panic.value("keypad").toObject(), Json(R"({"e":"Panic"})")); // no "r" for a keypad
}

void tst_CloudSimEvents::scriptedEventWaitsForTheNextStream()
{
    // The first one at once, while the first stream is open; the others far enough out that the
    // stream is surely gone before they fire.
    CloudSim::CScenarioBuilder builder;
    // The id is the one the shared scenario uses, but loading the built scenario replaces that
    // panel, so the timeline here is the three events below and not the alarm at 40 ms.
    builder.AddPanel("EVENTS01", TestScenario::kAppPassword, TestScenario::kUserCode)["events"] =
        QJsonArray{QJsonObject{{"afterMs", 0}, {"source", "user"}, {"e", "Hello"}},
                   QJsonObject{{"afterMs", 250}, {"source", "input"}, {"number", 1}, {"e", "Alarm"}},
                   QJsonObject{{"afterMs", 260}, {"source", "keypad"}, {"e", "Panic"}}};
    QVERIFY(m_pServer->LoadScenario(builder.ToJson()));

    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, m_pServer->Url(), "EVENTS01");
    CSimClient first;
    QVERIFY(first.Subscribe(m_pServer->Url(), "EVENTS01", strToken));
    // Waits for the event at 0 ms, so that it has been carried by this stream and counts as sent
    // before the connection is dropped.
    QVERIFY(first.WaitForMessages(3));
    QCOMPARE(m_pServer->ExecuteControlLine("drop EVENTS01"), QString("ok"));
    QVERIFY(first.WaitForClosed());
    // Still the two subscribe frames and the first event: neither of the later events reached the
    // stream before it was cut.
    QCOMPARE(first.Messages().size(), 3);

    // The events are in the panel's log once they have fired: poll the log.
    CSimClient logClient;
    // A new login is needed because "drop" cuts the panel-data connections of the panel too, so
    // the first client can no longer ask for the log.
    QVERIFY(!TestScenario::Login(logClient, m_pServer->Url(), "EVENTS01").isEmpty());
    int iId = 0;
    // Repeats the log command until the log shows all three events. Subscribing earlier could find
    // the backlog incomplete, and the second stream would then get the events one at a time
    // instead of in one batch of two.
    QVERIFY(QTest::qWaitFor(
        [&]()
        {
            // WaitForMessages() takes a total and not an increment, so the count is noted before
            // sending. Each log command is expected to add two frames, the last of which holds the
            // log.
            const int iBefore = logClient.Messages().size();
            logClient.Send({{"msg", "command"}, {"id", ++iId}, {"command", "log"}, {"count", 10}});
            if (!logClient.WaitForMessages(iBefore + 2))
                return false;
            // Panel-data frames spell the member "Detail", unlike the "detail" of event frames.
            // The count of 10 in the request leaves room for the three entries.
            return Data(logClient.Messages().last()).value("Detail").toArray().size() == 3;
        },
        5000));

    CSimClient second;
    // Uses the token of the first login: the session outlives the dropped connections.
    QVERIFY(second.Subscribe(m_pServer->Url(), "EVENTS01", strToken));
    QVERIFY(second.WaitForMessages(3));
    const QJsonArray waiting = Data(second.Messages().at(2)).value("detail").toArray();
    // The first stream carried event 1, so the new one carries on from there and the waiting
    // events are numbers 2 and 3.
    QCOMPARE(second.Messages().at(0), Json(R"({"msg":"subscribed","after":1})"));
    QCOMPARE(Data(second.Messages().at(2)).value("count").toInt(), 2);
    QCOMPARE(waiting.at(0).toObject().value("input").toObject().value("e").toString(), QString("Alarm"));
    QCOMPARE(waiting.at(0).toObject().value("seq").toInt(), 2);
    QCOMPARE(waiting.at(1).toObject().value("keypad").toObject().value("e").toString(), QString("Panic"));
    QCOMPARE(waiting.at(1).toObject().value("seq").toInt(), 3);
    // The timeline ran once: a further stream gets nothing more (a second run would send the
    // first event again at once, before the answer to the ping).
    second.Send({{"msg", "ping"}});
    QVERIFY(second.WaitForMessages(4));
    QCOMPARE(second.Kinds(), QStringList({"subscribed", "events", "events", "pong"}));
}

// What a control line must bring about besides its answer. controlLines_data() names one for each
// row and controlLines() checks it, so a new value needs a case in the switch there.
enum class EEffect
{
    // The line must leave an open stream untouched. This holds for refused lines and also for an
    // accepted forget-events.
    None,
    EventItem,     // the stream got a batch of one with the item, numbered 1
    EventQueued,   // the next stream that subscribes gets the item, numbered 1
    RawOnStream,   // the stream got the text verbatim
    RawOnPanel,    // the panel-data connection got the text verbatim
    NextLoginBusy, // a new login is refused with panelBusy
    BothDropped,   // both connections gone without a close frame
    StreamEnded    // {"count":-1} and a close
};
// Registers the enum with Qt's metatype system, through which addColumn() and QFETCH pass their
// values. It has to stand at global scope, after the enum and before its first use as a column.
Q_DECLARE_METATYPE(EEffect)

void tst_CloudSimEvents::controlLines_data()
{
    QTest::addColumn<bool>("bConnected"); // a logged-in panel connection and an event stream
    QTest::addColumn<QString>("strLine");
    QTest::addColumn<QString>("strAnswer"); // exact, or the start of an error
    QTest::addColumn<EEffect>("effect");

    // The item has a fixed "dt" in the past, so the comparison with the delivered item also shows
    // that the server keeps the given time and does not put in its own.
    const QString strItem = R"({"dt":"01/02/24 10:11:12","t":"Fire","device":{"e":"Smoke"}})";
    QTest::newRow("event") << true << "event AB12CD34 " + strItem << "ok" << EEffect::EventItem;
    QTest::newRow("event without stream")
        << false << "event AB12CD34 " + strItem << "ok queued" << EEffect::EventQueued;
    QTest::newRow("event that is not JSON") << true << "event AB12CD34 {broken"
                                            << "error the event item" << EEffect::None;
    // The text is broken JSON and ends in a space, so the row shows that it is neither parsed nor
    // trimmed on its way to the stream.
    QTest::newRow("raw-event") << true << "raw-event AB12CD34 {not json at all "
                               << "ok" << EEffect::RawOnStream;
    QTest::newRow("raw-event without stream") << false << "raw-event AB12CD34 x"
                                              << "error no event stream" << EEffect::None;
    QTest::newRow("raw-data") << true << "raw-data AB12CD34 {not json at all "
                              << "ok" << EEffect::RawOnPanel;
    QTest::newRow("raw-data without connection") << false << "raw-data AB12CD34 x"
                                                 << "error no panel-data connection" << EEffect::None;
    // Run without connections, as the effect shows at the next login.
    QTest::newRow("health busy") << false << "health AB12CD34 busy"
                                 << "ok" << EEffect::NextLoginBusy;
    QTest::newRow("health unknown value") << false << "health AB12CD34 sleepy"
                                          << "error health must be" << EEffect::None;
    QTest::newRow("drop") << true << "drop AB12CD34"
                          << "ok" << EEffect::BothDropped;
    QTest::newRow("end-events") << true << "end-events AB12CD34"
                                << "ok" << EEffect::StreamEnded;
    QTest::newRow("end-events without stream") << false << "end-events AB12CD34"
                                               << "error no event stream" << EEffect::None;
    QTest::newRow("forget-events") << true << "forget-events AB12CD34"
                                   << "ok" << EEffect::None;
    QTest::newRow("forget-events of an unknown panel") << true << "forget-events NOPE0000"
                                                       << "error unknown panel NOPE0000" << EEffect::None;
    QTest::newRow("forget-events with extra argument")
        << true << "forget-events AB12CD34 all"
        << "error usage: forget-events <panelId>" << EEffect::None;
    QTest::newRow("unknown panel") << true << "health NOPE0000 ok"
                                   << "error unknown panel NOPE0000" << EEffect::None;
    // The expected text includes the whole command list up to its closing bracket, so a command
    // added to the server or moved in its list must be changed here as well.
    QTest::newRow("unknown command")
        << true << "explode AB12CD34"
        << "error unknown command explode (event, raw-data, raw-event, health, drop, end-events, "
           "forget-events, restart)"
        << EEffect::None;
    QTest::newRow("missing text") << true << "event AB12CD34"
                                  << "error usage: event" << EEffect::None;
    QTest::newRow("extra argument") << true << "drop AB12CD34 now"
                                    << "error usage: drop" << EEffect::None;
    QTest::newRow("empty line") << true << ""
                                << "error empty line" << EEffect::None;
}

void tst_CloudSimEvents::controlLines()
{
    QFETCH(bool, bConnected);
    QFETCH(QString, strLine);
    QFETCH(QString, strAnswer);
    QFETCH(EEffect, effect);

    CSimClient panel;
    CSimClient stream;
    if (bConnected)
        QVERIFY(stream.Subscribe(m_pServer->Url(), "AB12CD34", TestScenario::Login(panel, m_pServer->Url())));

    // Runs the line directly in the server and returns its answer at once. What it sends to the
    // clients arrives later, through the event loop, which is why the checks below wait.
    const QString strGot = m_pServer->ExecuteControlLine(strLine);
    if (strAnswer == "ok" || strAnswer == "ok queued")
        QCOMPARE(strGot, strAnswer);
    else
        QVERIFY2(strGot.startsWith(strAnswer), qPrintable(strGot));

    // Everything after the command and the panel id, with inner and trailing spaces kept:
    // "raw-event AB12CD34 {not json at all " gives "{not json at all ". Lines with fewer than
    // three fields give an empty text.
    const QString strText = strLine.section(' ', 2);
    switch (effect)
    {
    case EEffect::None:
        break;
    case EEffect::EventItem:
    case EEffect::EventQueued:
    {
        // The event was raised with no stream open, so the client subscribes only now and gets it
        // as the replay, in the same third frame in which an open stream gets it live.
        if (effect == EEffect::EventQueued)
            QVERIFY(
                stream.Subscribe(m_pServer->Url(), "AB12CD34", TestScenario::Login(panel, m_pServer->Url())));
        QVERIFY(stream.WaitForMessages(3));
        QCOMPARE(Data(stream.Messages().at(2)).value("count").toInt(), 1);
        QJsonObject item = QJsonDocument::fromJson(strText.toUtf8()).object();
        // The server adds the number to the item it was given. It is 1 because init() made a new
        // server and this is the panel's first event.
        item.insert("seq", 1);
        QCOMPARE(FirstItem(stream.Messages().at(2)), item);
        break;
    }
    case EEffect::RawOnStream:
        // Compares the raw text, since a frame that is not JSON is just an empty object in
        // Messages().
        QTRY_COMPARE(stream.Texts().size(), 3);
        QCOMPARE(stream.Texts().at(2), strText);
        break;
    case EEffect::RawOnPanel:
        // Nine frames come from the login, so the raw text is the tenth, at index 9.
        QTRY_COMPARE(panel.Texts().size(), 10);
        QCOMPARE(panel.Texts().at(9), strText);
        break;
    case EEffect::NextLoginBusy:
    {
        // Goes through the handshake by hand, because Login() returns just an empty text on
        // failure and the error code would be harder to tie to this step.
        CSimClient next;
        QVERIFY(next.Open(CSimClient::Endpoint(m_pServer->Url(), "/panel")));
        next.Send(CSimClient::Hello());
        next.Send(CSimClient::LoginMessage("AB12CD34", TestScenario::kAppPassword, TestScenario::kUserCode));
        QVERIFY(next.WaitForClosed());
        QCOMPARE(next.Messages().last().value("code").toString(), QString("panelBusy"));
        break;
    }
    case EEffect::BothDropped:
        QVERIFY(panel.WaitForClosed());
        QVERIFY(stream.WaitForClosed());
        QCOMPARE(panel.CloseReason(), QString()); // no close frame
        QCOMPARE(stream.CloseReason(), QString());
        // These two are the answer to the subscribe. A frame with count -1 would make it three.
        QCOMPARE(stream.Messages().size(), 2); // no goodbye
        break;
    case EEffect::StreamEnded:
        QVERIFY(stream.WaitForClosed());
        QCOMPARE(stream.Messages().last(), Json(R"({"msg":"events","count":-1})"));
        QVERIFY(!stream.CloseReason().isEmpty()); // a proper goodbye
        // end-events concerns the stream alone, so the panel-data connection stays open, in
        // contrast to "drop".
        QVERIFY(!panel.IsClosed());
        break;
    }
    // Rows without a connection have no stream on which silence could be checked.
    if (effect == EEffect::None && bConnected)
    {
        // A refused line sent nothing: the next frame on the stream is the answer to a ping.
        stream.Send({{"msg", "ping"}});
        // Frames arrive in the order they were sent, so anything the line had caused would come
        // before the pong and take its place at index 2.
        QVERIFY(stream.WaitForMessages(3));
        QCOMPARE(stream.Kinds(), QStringList({"subscribed", "events", "pong"}));
    }
}

void tst_CloudSimEvents::restartForgetsSessionsAndKeepsPanels()
{
    QSignalSpy closed(m_pServer.get(), &CCloudServer::SignalEventStreamClosed);
    CSimClient panel;
    const QString strToken = TestScenario::Login(panel, m_pServer->Url());
    CSimClient stream;
    QVERIFY(stream.Subscribe(m_pServer->Url(), "AB12CD34", strToken));
    CSimClient otherPanel;
    const QString strOtherToken = TestScenario::Login(otherPanel, m_pServer->Url(), "OTHER001");
    QVERIFY(!strOtherToken.isEmpty());
    // State that a restart must keep: area 1 set, the health of a panel.
    panel.Send({{"msg", "command"}, {"id", 1}, {"command", "arm"}, {"areas", QJsonArray{1}}});
    // Nine frames from the login plus six that the arm command brings. Waiting for them makes sure
    // that the area is set before the restart.
    QVERIFY(panel.WaitForMessages(9 + 6));
    QCOMPARE(m_pServer->ExecuteControlLine("health OTHER001 busy"), QString("ok"));

    // The refused form is tried first, while there are still connections to show that it closed
    // nothing.
    QCOMPARE(m_pServer->ExecuteControlLine("restart now"), QString("error usage: restart"));
    QVERIFY(!panel.IsClosed());
    QCOMPARE(m_pServer->ExecuteControlLine("restart"), QString("ok"));

    // Every connection gone as with a cloud that went away: no close frame, no goodbye.
    QVERIFY(panel.WaitForClosed());
    QVERIFY(stream.WaitForClosed());
    QVERIFY(otherPanel.WaitForClosed());
    QCOMPARE(panel.CloseReason(), QString());
    QCOMPARE(stream.CloseReason(), QString());
    QCOMPARE(stream.Kinds(), QStringList({"subscribed", "events", "events"})); // the arm's event only
    // One stream was open, so one signal is due, although three connections were cut.
    QTRY_COMPARE(closed.count(), 1);

    // The old sessions are forgotten on both endpoints.
    CSimClient oldStream;
    QVERIFY(oldStream.SubscribeRefused(m_pServer->Url(), "AB12CD34", strToken));
    QCOMPARE(oldStream.Messages().last().value("code").toString(), QString("accessDenied"));
    // Tries the old token on the panel-data endpoint too, with a resume in place of hello and
    // login.
    CSimClient oldResume;
    QVERIFY(oldResume.Open(CSimClient::Endpoint(m_pServer->Url(), "/panel")));
    oldResume.Send({{"msg", "resume"}, {"panelId", "AB12CD34"}, {"token", strToken}});
    QVERIFY(oldResume.WaitForClosed());
    QCOMPARE(oldResume.Kinds(), QStringList{"error"});
    QCOMPARE(oldResume.Messages().last().value("code").toString(), QString("accessDenied"));

    // A fresh login works and finds the panel as it was.
    CSimClient again;
    const QString strNewToken = TestScenario::Login(again, m_pServer->Url());
    QVERIFY(!strNewToken.isEmpty());
    // Four handshake frames come first, so index 4 + 4 is the fifth data message. Area 1 was armed
    // above and area 2 is "Set" in the scenario, so both are listed as set and none as unset. A
    // panel reloaded from the scenario would have area 1 unset.
    QCOMPARE(Data(again.Messages().at(4 + 4)),
             Json(R"({"type":"user","SetAreas":{"R":[1,2]},"UnsetAreas":{"R":[]}})"));
    CSimClient newStream;
    QVERIFY(newStream.Subscribe(m_pServer->Url(), "AB12CD34", strNewToken));
    // The busy state was given by a control line and is not in the scenario, so this refusal shows
    // that the restart kept the panel's health as well.
    CSimClient busy;
    QVERIFY(busy.Open(CSimClient::Endpoint(m_pServer->Url(), "/panel")));
    busy.Send(CSimClient::Hello());
    busy.Send(CSimClient::LoginMessage("OTHER001", TestScenario::kAppPassword, TestScenario::kUserCode));
    QVERIFY(busy.WaitForClosed());
    QCOMPARE(busy.Messages().last().value("code").toString(), QString("panelBusy"));
}

QTEST_GUILESS_MAIN(tst_CloudSimEvents)
#include "tst_cloudsim_events.moc"

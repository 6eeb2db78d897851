// A panel's event stream and log request: the stream flag following the messages with and without
// a host alarm callback, every event handed to the callback with the exact arguments in item order,
// the trace lines, a panel deleted while the host handles an alarm, events arriving from the
// simulator's stream, and GetLog only on an online panel. The delivered event number: stored after
// its delay and at once when the panel is let go or logged out, a failed write logged and tried
// again, given back to a fresh client before the stream opens only for the panel ID it was stored
// for; lost events told to the host as one alarm and to the log as one entry; an invalidated panel
// doing neither. Real connections go to the simulator on loopback, over TLS.

#include "AlarmRecorder.h"
#include "DatabaseTestHome.h"
#include "PanelTestSuite.h"

#include <QtMessageRecorder.h>

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DeviceEventNumberSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/LogCapture.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRefptr.h>
#include <Base/Singleton.h>

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace CorvaneDevicePlugin;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;

namespace
{

DeviceLoginSettings Settings()
{
    DeviceLoginSettings settings;
    settings.LoginMode = 3;
    settings.LoginAddress = CloudFixture::kPanel;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

void Deliver(CCorvaneDevice& panel, QByteArray data)
{
    panel.OnHomeControlEventsData(data);
}

const QByteArray kThreeEvents = R"({"msg":"events","count":3,"detail":[)"
                                R"({"dt":"23/12/26 18:59:05","t":"Armed","area":{"e":"Set","r":"1"}},)"
                                R"({"dt":"","t":"Panic","keypad":{"e":"PA"}},)"
                                R"({"dt":"","t":"Code","user":{"e":"Master"}}]})";

QByteArray WinterSeconds()
{
    return QByteArray::number(
        QDateTime(QDate(2026, 12, 23), QTime(18, 59, 5), Qt::LocalTime).toSecsSinceEpoch());
}

// The stored row of panel 3 as "<panel ID>:<number>", or "none".
QString StoredNumber()
{
    std::string strPanelId;
    int64_t iNumber = 0;
    switch (DeviceEventNumberSession::Query(3, strPanelId, iNumber))
    {
    case EQueryResult::kFound:
        return QString::fromStdString(strPanelId) + QLatin1Char(':') + QString::number(iNumber);
    case EQueryResult::kNotFound:
        return QStringLiteral("none");
    case EQueryResult::kFailed:
        break;
    }
    return QStringLiteral("failed");
}

void NumberDelivered(CCorvaneDevice& panel, qint64 iNumber)
{
    emit panel.GetCloudClient()->deliveredEventNumberChanged(QLatin1String(CloudFixture::kPanel), iNumber);
}

enum ECallBack
{
    kNone,
    kRegistered,
    kNoUserPointer
};

} // namespace

Q_DECLARE_METATYPE(ECallBack)

class tst_CorvaneDeviceEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    }
    void cleanup()
    {
        dal::SetCorvaneAlarmCallBack(nullptr, nullptr);
        QLoggingCategory::setFilterRules(QString());
        QtMessageRecorder::TakeCategoryLines();
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Three events give three calls in item order, each with command 100, an all-zero 372-byte
    // record, the text followed by a zero byte, the text's length and the registered user pointer;
    // the trace shows the message once and each text.
    void eventsReachTheCallback()
    {
        CAlarmRecorder recorder;
        recorder.Register();
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.trace.debug=true"));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        Deliver(*srPanel, kThreeEvents);

        const QList<QByteArray> texts{"3_0_-1#Set_Armed_" + WinterSeconds(), "3_0_-1#PA_Panic_4294967295",
                                      "3_0_-1#Master_Code_4294967295"};
        QCOMPARE(recorder.Texts(), texts);
        for (const CAlarmRecorder::SCall& call : recorder.vecCalls)
        {
            QCOMPARE(call.lCommand, 100L);
            QCOMPARE(call.alarmer, QByteArray(372, '\0'));
            QCOMPARE(call.buffer.right(1), QByteArray(1, '\0'));
            QCOMPARE(call.pUser, static_cast<void*>(&recorder));
        }
        QCOMPARE(recorder.vecCalls[1].uLength, 26UL);
        QVERIFY(srPanel->IsEventStreamOpen());

        QStringList lines{QStringLiteral("[kelvo]ID:AB12CD34  OnHomeControlEventsData---%1----")
                              .arg(QString::fromUtf8(kThreeEvents))};
        for (const QByteArray& text : texts)
            lines << QStringLiteral("[kelvo]ID:AB12CD34  strInfoToCenter---%1----")
                         .arg(QString::fromUtf8(text));
        QCOMPARE(QtMessageRecorder::TakeCategoryLines(), lines);
    }

    // The flag follows "count" whether or not the host takes alarms (a callback without a user
    // pointer counts as none); only a registered callback gets calls and the message's trace line.
    void streamFlagFollowsTheMessages_data()
    {
        QTest::addColumn<ECallBack>("eCallBack");
        QTest::newRow("callback") << kRegistered;
        QTest::newRow("no callback") << kNone;
        QTest::newRow("callback without user pointer") << kNoUserPointer;
    }
    void streamFlagFollowsTheMessages()
    {
        QFETCH(ECallBack, eCallBack);
        CAlarmRecorder recorder;
        if (eCallBack == kRegistered)
            recorder.Register();
        else if (eCallBack == kNoUserPointer)
            dal::SetCorvaneAlarmCallBack(&CAlarmRecorder::OnAlarm, nullptr);
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.trace.debug=true"));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));

        Deliver(*srPanel, R"({"msg":"events","count":0})");
        QVERIFY(srPanel->IsEventStreamOpen());
        Deliver(*srPanel, R"({"count":-1})");
        QVERIFY(!srPanel->IsEventStreamOpen());
        Deliver(*srPanel, R"({"count":-7})");
        QVERIFY(!srPanel->IsEventStreamOpen());
        Deliver(*srPanel, kThreeEvents);
        QVERIFY(srPanel->IsEventStreamOpen());
        Deliver(*srPanel, R"({"detail":[]})");
        QVERIFY(srPanel->IsEventStreamOpen());

        const bool bCalls = eCallBack == kRegistered;
        QCOMPARE(recorder.vecCalls.size(), size_t(bCalls ? 3 : 0));
        const QStringList lines = QtMessageRecorder::TakeCategoryLines();
        QCOMPARE(lines.filter(QStringLiteral("OnHomeControlEventsData")).size(), bCalls ? 5 : 0);
        QCOMPARE(lines.size(), bCalls ? 8 : 0);
    }

    // A deleted panel is silent: no flag change, no call; and a panel that the host deletes while
    // it handles the first of three alarms hands over no more.
    void deletedPanelForwardsNothing()
    {
        CAlarmRecorder recorder;
        recorder.Register();
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        recorder.fnOnCall = [&] { srPanel->Invalidate(); };
        Deliver(*srPanel, kThreeEvents);
        QCOMPARE(recorder.vecCalls.size(), size_t(1));

        Deliver(*srPanel, R"({"count":-1})");
        Deliver(*srPanel, kThreeEvents);
        QVERIFY(srPanel->IsEventStreamOpen());
        QCOMPARE(recorder.vecCalls.size(), size_t(1));
    }

    // The real stream: opening it sets the flag (the cloud's "count" 0), a scripted event arrives
    // as its alarm text, and the cloud's end of the stream clears the flag.
    void eventsFromTheCloud()
    {
        CAlarmRecorder recorder;
        recorder.Register();
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        srPanel->MarkFirstPassEnded();
        FireNow(srPanel->GetFirstPassDelay());
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());

        QCOMPARE(m_suite.Cloud().ExecuteControlLine(
                     R"(event AB12CD34 {"dt":"23/12/26 18:59:05","t":"Alarm","keypad":{"e":"Fire"}})"),
                 QStringLiteral("ok"));
        QTRY_COMPARE(recorder.Texts(), QList<QByteArray>{"3_0_-1#Fire_Alarm_" + WinterSeconds()});

        QCOMPARE(m_suite.Cloud().ExecuteControlLine(QStringLiteral("end-events AB12CD34")),
                 QStringLiteral("ok"));
        QTRY_VERIFY(!srPanel->IsEventStreamOpen());
        QCOMPARE(recorder.vecCalls.size(), size_t(1));
    }

    // The numbers the client delivers are kept and written when the panel's delay of a second
    // ends: a burst of events costs one write of its last number, and without a new number the
    // delay writes nothing.
    void eventNumberStoredAfterTheDelay()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QTimer* pDelay = srPanel->GetEventNumberDelay();
        QVERIFY(pDelay->isSingleShot());
        QCOMPARE(pDelay->interval(), 1000);
        QVERIFY(!pDelay->isActive());

        for (qint64 iNumber : {5, 6, 7})
            NumberDelivered(*srPanel, iNumber);
        QVERIFY(pDelay->isActive());
        QCOMPARE(StoredNumber(), QStringLiteral("none"));
        FireNow(pDelay);
        QCOMPARE(StoredNumber(), QStringLiteral("AB12CD34:7"));

        QVERIFY(CDatabaseConnection::ExecuteSql("DELETE FROM DeviceEventNumber"));
        FireNow(pDelay);
        QCOMPARE(StoredNumber(), QStringLiteral("none"));

        NumberDelivered(*srPanel, 8);
        QVERIFY(pDelay->isActive());
        FireNow(pDelay);
        QCOMPARE(StoredNumber(), QStringLiteral("AB12CD34:8"));
    }

    // Let go (the registry's unload or delete) or logged out: the number waiting is written at
    // once, so that a clean exit of the host loses nothing, and the delay has nothing left to do.
    void eventNumberStoredWhenLetGo_data()
    {
        QTest::addColumn<bool>("bLetGo"); // CloseConnections, else Disconnect
        QTest::newRow("CloseConnections") << true;
        QTest::newRow("Disconnect") << false;
    }
    void eventNumberStoredWhenLetGo()
    {
        QFETCH(bool, bLetGo);
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        NumberDelivered(*srPanel, 12);
        if (bLetGo)
            srPanel->CloseConnections();
        else
            srPanel->Disconnect();
        QCOMPARE(StoredNumber(), QStringLiteral("AB12CD34:12"));
        QVERIFY(!srPanel->GetEventNumberDelay()->isActive());
    }

    // A write that fails is logged and not fatal; the number keeps waiting and goes with the next
    // occasion (here the panel being let go).
    void failedNumberWriteLoggedAndTriedAgain()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QVERIFY(CDatabaseConnection::ExecuteSql("ALTER TABLE DeviceEventNumber RENAME TO Away"));
        NumberDelivered(*srPanel, 5);
        Base::test::CLogCapture capture("vbk");
        FireNow(srPanel->GetEventNumberDelay());
        QStringList lstPanelEntries;
        for (const Base::test::CLogCapture::Entry& entry : capture.Entries())
        {
            const QString strMessage = QString::fromStdString(entry.message);
            if (strMessage.startsWith(QLatin1String("Panel 3:")))
                lstPanelEntries << QString::fromStdString(entry.level) + QLatin1Char(' ') + strMessage;
        }
        QCOMPARE(lstPanelEntries.size(), 1);
        QVERIFY2(lstPanelEntries[0].startsWith(QLatin1String("ERROR ")), qPrintable(lstPanelEntries[0]));
        QVERIFY2(lstPanelEntries[0].contains(QLatin1String(" 5 ")), qPrintable(lstPanelEntries[0]));

        QVERIFY(CDatabaseConnection::ExecuteSql("ALTER TABLE Away RENAME TO DeviceEventNumber"));
        srPanel->CloseConnections();
        QCOMPARE(StoredNumber(), QStringLiteral("AB12CD34:5"));
    }

    // Before the stream opens, a client that knows no number for the panel ID gets the stored one,
    // and only when it was stored for that panel ID (a panel whose ID was changed starts afresh);
    // a client that has a number of its own keeps it. Read when the subscription is sent.
    void storedNumberGivenBeforeTheStream_data()
    {
        QTest::addColumn<QString>("strStoredId");  // empty: no row
        QTest::addColumn<qint64>("iClientNumber"); // -1: the client knows none
        QTest::addColumn<qint64>("iExpected");
        QTest::newRow("stored for this panel ID")
            << QString(CloudFixture::kPanel) << qint64(-1) << qint64(41);
        QTest::newRow("stored for another panel ID") << "ZZ99ZZ99" << qint64(-1) << qint64(-1);
        QTest::newRow("no row") << QString() << qint64(-1) << qint64(-1);
        QTest::newRow("client has its own") << QString(CloudFixture::kPanel) << qint64(57) << qint64(57);
    }
    void storedNumberGivenBeforeTheStream()
    {
        QFETCH(QString, strStoredId);
        QFETCH(qint64, iClientNumber);
        QFETCH(qint64, iExpected);
        if (!strStoredId.isEmpty())
            QVERIFY(DeviceEventNumberSession::Store(3, strStoredId.toStdString(), 41));
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        HomeControl* pClient = srPanel->GetCloudClient();
        const QString strPanelId = QLatin1String(CloudFixture::kPanel);
        pClient->setDeliveredEventNumber(strPanelId, iClientNumber);
        qint64 iAtSubscription = -2;
        connect(pClient, &HomeControl::eventsProgress, this,
                [&](HomeControl::events value)
                {
                    if (value == HomeControl::eventsSentRequest && iAtSubscription == -2)
                        iAtSubscription = pClient->deliveredEventNumber(strPanelId);
                });

        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        FireNow(srPanel->GetFirstPassDelay());
        QCOMPARE(pClient->deliveredEventNumber(strPanelId), iClientNumber); // not before the stream
        FireNow(srPanel->GetEventStreamDelay());
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
        QCOMPARE(iAtSubscription, iExpected);
        disconnect(pClient, nullptr, this, nullptr);
    }

    // Events the cloud no longer holds: one Error entry naming the panel and the count, and, for a
    // host that takes alarms, one alarm of the panel's own device with the count as its text and
    // the time of now.
    void eventsLostTold_data()
    {
        QTest::addColumn<bool>("bCallBack");
        QTest::newRow("callback") << true;
        QTest::newRow("no callback") << false;
    }
    void eventsLostTold()
    {
        QFETCH(bool, bCallBack);
        CAlarmRecorder recorder;
        if (bCallBack)
            recorder.Register();
        PanelRef srPanel(new CCorvaneDevice(3, "Front door", Settings(), {}));
        Base::test::CLogCapture capture("vbk");
        const qint64 iBefore = QDateTime::currentSecsSinceEpoch();
        emit srPanel->GetCloudClient()->eventsLost(1234);
        const qint64 iAfter = QDateTime::currentSecsSinceEpoch();

        const std::vector<Base::test::CLogCapture::Entry> vecEntries = capture.Entries();
        QCOMPARE(vecEntries.size(), size_t(1));
        QCOMPARE(vecEntries[0].level, std::string("ERROR"));
        const QString strMessage = QString::fromStdString(vecEntries[0].message);
        for (const char* szPart : {"Front door", "AB12CD34", "1234"})
            QVERIFY2(strMessage.contains(QLatin1String(szPart)), qPrintable(strMessage));

        QCOMPARE(recorder.vecCalls.size(), size_t(bCallBack ? 1 : 0));
        if (!bCallBack)
            return;
        const CAlarmRecorder::SCall& call = recorder.vecCalls[0];
        QCOMPARE(call.lCommand, 100L);
        QCOMPARE(call.alarmer, QByteArray(372, '\0'));
        QCOMPARE(call.buffer.right(1), QByteArray(1, '\0'));
        const QByteArray text = recorder.Texts().at(0);
        const QByteArray prefix = "3_0_-1#EventsLost_1234_";
        QVERIFY2(text.startsWith(prefix), text.constData());
        bool bNumber = false;
        const qint64 iSeconds = text.mid(prefix.size()).toLongLong(&bNumber);
        QVERIFY2(bNumber && iSeconds >= iBefore && iSeconds <= iAfter, text.constData());
    }

    // An invalidated panel (its ID may belong to a new panel by now) writes no number, neither
    // when the delay ends nor when it is let go, starts no delay, and tells no loss.
    void invalidatedPanelStoresAndTellsNothing()
    {
        CAlarmRecorder recorder;
        recorder.Register();
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        NumberDelivered(*srPanel, 4);
        srPanel->Invalidate();
        FireNow(srPanel->GetEventNumberDelay());
        srPanel->CloseConnections();
        NumberDelivered(*srPanel, 9);
        QVERIFY(!srPanel->GetEventNumberDelay()->isActive());
        QCOMPARE(StoredNumber(), QStringLiteral("none"));

        Base::test::CLogCapture capture("vbk");
        emit srPanel->GetCloudClient()->eventsLost(3);
        QVERIFY(recorder.vecCalls.empty());
        QVERIFY(capture.Entries().empty());
    }

    // Not online (never connected, or logged in but its data not yet taken in): false, and the
    // last error stays as it was.
    void getLogOnlyOnline_data()
    {
        QTest::addColumn<bool>("bLogIn");
        QTest::newRow("never connected") << false;
        QTest::newRow("handshake, no pass yet") << true;
    }
    void getLogOnlyOnline()
    {
        QFETCH(bool, bLogIn);
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);
        if (!bLogIn)
        {
            Base::Error::SetLastError({7, 77});
            QVERIFY(!srPanel->GetLog());
            QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{7, 77}));
        }
        else
        {
            // Asked at the handshake, before the pass that follows it makes the panel online.
            int iAsked = 0;
            connect(srPanel->GetCloudClient(), &HomeControl::cloudProgress, this,
                    [&](HomeControl::Progress value)
                    {
                        if (value != HomeControl::panelHandshake)
                            return;
                        ++iAsked;
                        Base::Error::SetLastError({7, 77});
                        QVERIFY(!srPanel->GetLog());
                        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{7, 77}));
                    });
            QVERIFY(srPanel->Connect(false));
            QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
            QCOMPARE(iAsked, 1);
            disconnect(srPanel->GetCloudClient(), nullptr, this, nullptr);
        }
        QCoreApplication::processEvents();
        QCOMPARE(spyCommands.count(), 0);
    }

    // Online, the panel asks the cloud for exactly 100 entries and leaves the command timer alone;
    // a client that cannot send (never logged in) gives (18, its code + 1000); a deleted panel
    // gives (0, 2).
    void getLog()
    {
        PanelRef srPanel(new CCorvaneDevice(3, "Home", Settings(), {}));
        QSignalSpy spyCommands(&m_suite.Cloud(), &CloudSim::CCloudServer::SignalCommand);
        QVERIFY(srPanel->Connect(false));
        QTRY_COMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        srPanel->MarkOnline();
        QCOMPARE(srPanel->GetProgressState(), int(HomeControl::panelData));
        QVERIFY(srPanel->GetLog());
        QTRY_COMPARE(spyCommands.count(), 1);
        const QJsonObject command = spyCommands.at(0).at(1).toJsonObject();
        QCOMPARE(command.value("command").toString(), QStringLiteral("log"));
        QCOMPARE(command.value("count").toInt(), 100);
        QVERIFY(!srPanel->GetCommandTimer()->isActive());

        PanelRef srNeverLoggedIn(new CCorvaneDevice(4, "Cottage", Settings(), {}));
        srNeverLoggedIn->MarkOnline();
        QVERIFY(!srNeverLoggedIn->GetLog());
        QCOMPARE(
            Base::Error::GetLastError(),
            (Base::Error::ErrorCode{18, int(srNeverLoggedIn->GetCloudClient()->lastErrorCode()) + 1000}));
        QCOMPARE(srNeverLoggedIn->GetCloudClient()->lastErrorCode(), HomeControl::NotConnected);

        srPanel->Invalidate();
        QVERIFY(!srPanel->GetLog());
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 2}));
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_GUILESS_MAIN(tst_CorvaneDeviceEvents)
#include "tst_corvanedeviceevents.moc"

// One cloud connection against a loopback WebSocket server: what it refuses, how it reports an end
// (after the frames that came before it), that it can be disposed of from inside its own signals,
// and that connections opened back to back wait their turn at the thread's gate.

#include <homectrl/CloudMessage.h>
#include <homectrl/CloudSocket.h>
#include <homectrl/ConnectionGate.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

using HomeCtrl::CCloudMessage;
using HomeCtrl::CCloudSocket;

Q_DECLARE_METATYPE(HomeCtrl::CCloudSocket::Failure)

namespace
{

// A plain ws server on 127.0.0.1 that keeps the one connection the test makes.
class CPeer
{
public:
    CPeer() : m_server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection,
                         [this]() { m_pSocket.reset(m_server.nextPendingConnection()); });
    }
    bool Listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl Url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/panel").arg(m_server.serverPort())); }
    QWebSocket* Socket() const { return m_pSocket.get(); }

private:
    QWebSocketServer m_server;
    std::unique_ptr<QWebSocket> m_pSocket;
};

struct CConnected
{
    CPeer peer;
    std::unique_ptr<CCloudSocket> pSocket = std::make_unique<CCloudSocket>(QSslConfiguration());
    QSignalSpy frames{pSocket.get(), &CCloudSocket::SignalFrame};
    QSignalSpy failures{pSocket.get(), &CCloudSocket::SignalFailed};

    bool Open()
    {
        QSignalSpy opened(pSocket.get(), &CCloudSocket::SignalOpened);
        if (!peer.Listen())
            return false;
        pSocket->Open(peer.Url());
        return opened.wait(5000) && QTest::qWaitFor([this]() { return peer.Socket() != nullptr; }, 5000);
    }
};

} // namespace

class tst_CloudSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<CCloudSocket::Failure>(); }
    void incoming_data();
    void incoming();
    void peerEnds_data();
    void peerEnds();
    void endAfterFrames();
    void unreachable();
    void sendsText();
    void disposeInsideSignalDefersDeletion();
    void disposeOutsideSignalDeletesNow();
    void openingsWaitAtTheGate();
};

void tst_CloudSocket::incoming_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("small text") << false << 20 << true;
    QTest::newRow("text at the bound") << false << CCloudMessage::kMaxMessageBytes << true;
    QTest::newRow("text one byte over") << false << CCloudMessage::kMaxMessageBytes + 1 << false;
    QTest::newRow("binary") << true << 20 << false;
}

void tst_CloudSocket::incoming()
{
    QFETCH(bool, binary);
    QFETCH(int, size);
    QFETCH(bool, delivered);

    CConnected c;
    QVERIFY(c.Open());
    // Multi-byte characters: the bound counts UTF-8 bytes, not characters.
    QString strText = QString(size / 2, QChar(0x00e9));
    if (size % 2)
        strText.append(QLatin1Char('x'));
    if (binary)
        c.peer.Socket()->sendBinaryMessage(strText.toUtf8());
    else
        c.peer.Socket()->sendTextMessage(strText);

    if (delivered)
    {
        QTRY_COMPARE_WITH_TIMEOUT(c.frames.size(), 1, 10000);
        QCOMPARE(c.frames.at(0).at(0).toByteArray(), strText.toUtf8());
        QCOMPARE(c.failures.size(), 0);
    }
    else
    {
        QTRY_COMPARE_WITH_TIMEOUT(c.failures.size(), 1, 10000);
        QCOMPARE(c.failures.at(0).at(0).value<CCloudSocket::Failure>(), CCloudSocket::Failure::UnknownData);
        QCOMPARE(c.frames.size(), 0);
    }
}

void tst_CloudSocket::peerEnds_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("close frame") << false;
    QTest::newRow("abort") << true;
}

void tst_CloudSocket::peerEnds()
{
    QFETCH(bool, abort);
    CConnected c;
    QVERIFY(c.Open());
    if (abort)
        c.peer.Socket()->abort();
    else
        c.peer.Socket()->close();
    QTRY_COMPARE(c.failures.size(), 1);
    QCOMPARE(c.failures.at(0).at(0).value<CCloudSocket::Failure>(), CCloudSocket::Failure::ConnectionLost);
    // Reported once, however many socket signals the end produced.
    QCoreApplication::processEvents();
    QCOMPARE(c.failures.size(), 1);
}

void tst_CloudSocket::endAfterFrames()
{
    CConnected c;
    QVERIFY(c.Open());
    QStringList listSeen;
    QObject::connect(c.pSocket.get(), &CCloudSocket::SignalFrame,
                     [&](const QByteArray& frame) { listSeen << QString::fromUtf8(frame); });
    QObject::connect(c.pSocket.get(), &CCloudSocket::SignalFailed,
                     [&]() { listSeen << QStringLiteral("end"); });
    // The frames and the close reach the socket together; what it hands on keeps their order.
    for (int i = 0; i < 3; ++i)
        c.peer.Socket()->sendTextMessage(QStringLiteral("{\"n\":%1}").arg(i));
    c.peer.Socket()->close();
    QTRY_COMPARE(listSeen, (QStringList{"{\"n\":0}", "{\"n\":1}", "{\"n\":2}", "end"}));
}

void tst_CloudSocket::unreachable()
{
    quint16 uPort = 0;
    {
        QTcpServer probe; // a port that was free a moment ago and is closed now
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        uPort = probe.serverPort();
    }
    CCloudSocket socket{QSslConfiguration()};
    QSignalSpy failures(&socket, &CCloudSocket::SignalFailed);
    socket.Open(QUrl(QStringLiteral("ws://127.0.0.1:%1/panel").arg(uPort)));
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0).at(0).value<CCloudSocket::Failure>(), CCloudSocket::Failure::ConnectionLost);
}

void tst_CloudSocket::sendsText()
{
    CConnected c;
    QVERIFY(c.Open());
    QSignalSpy received(c.peer.Socket(), &QWebSocket::textMessageReceived);
    QVERIFY(c.pSocket->Send(QByteArray("{\"msg\":\"ping\",\"x\":\"\xc3\xa9\"}")));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QString::fromUtf8("{\"msg\":\"ping\",\"x\":\"\xc3\xa9\"}"));

    c.peer.Socket()->abort();
    QTRY_COMPARE(c.failures.size(), 1);
    QVERIFY(!c.pSocket->Send(QByteArray("{}")));
}

void tst_CloudSocket::disposeInsideSignalDefersDeletion()
{
    CConnected c;
    QVERIFY(c.Open());
    QPointer<CCloudSocket> pWatch(c.pSocket.get());
    bool bAliveRightAfterDispose = false;
    int iFramesSeen = 0;
    QObject::connect(c.pSocket.get(), &CCloudSocket::SignalFrame,
                     [&]()
                     {
                         ++iFramesSeen;
                         CCloudSocket::Dispose(std::move(c.pSocket));
                         bAliveRightAfterDispose = !pWatch.isNull();
                     });
    QSignalSpy peerGone(c.peer.Socket(), &QWebSocket::disconnected);

    // Several frames in one go, so more are waiting in the socket when the first one is handled.
    for (int i = 0; i < 3; ++i)
        c.peer.Socket()->sendTextMessage(QStringLiteral("{\"n\":%1}").arg(i));

    QTRY_VERIFY(pWatch.isNull());
    QVERIFY(bAliveRightAfterDispose);
    QCOMPARE(iFramesSeen, 1);
    QCOMPARE(c.failures.size(), 0);
    QTRY_COMPARE(peerGone.size(), 1);
}

void tst_CloudSocket::disposeOutsideSignalDeletesNow()
{
    CConnected c;
    QVERIFY(c.Open());
    QPointer<CCloudSocket> pWatch(c.pSocket.get());
    QSignalSpy peerGone(c.peer.Socket(), &QWebSocket::disconnected);
    CCloudSocket::Dispose(std::move(c.pSocket));
    QVERIFY(pWatch.isNull());
    QTRY_COMPARE(peerGone.size(), 1);
}

void tst_CloudSocket::openingsWaitAtTheGate()
{
    CPeer peer;
    QVERIFY(peer.Listen());
    CCloudSocket first{QSslConfiguration()}, second{QSslConfiguration()};
    QSignalSpy firstOpened(&first, &CCloudSocket::SignalOpened),
        secondOpened(&second, &CCloudSocket::SignalOpened);
    const std::shared_ptr<HomeCtrl::CConnectionGate> pGate = HomeCtrl::CConnectionGate::ForThisThread();
    // An opening of an earlier case may still have its interval.
    QTRY_VERIFY(!pGate->GetIntervalTimer()->isActive());
    first.Open(peer.Url());
    second.Open(peer.Url());
    QCOMPARE(pGate->Waiting(), size_t(1));
    QTRY_COMPARE(firstOpened.size(), 1);
    QTRY_COMPARE(secondOpened.size(), 1);
    QCOMPARE(pGate->Waiting(), size_t(0));
}

QTEST_GUILESS_MAIN(tst_CloudSocket)
#include "tst_cloudsocket.moc"

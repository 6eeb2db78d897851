// What a client can cost the simulated cloud: sockets without Nagle's delay, a cap on open
// connections, frames refused by their header before they are buffered, and session tokens that
// expire once a newer login has superseded them.

#include "SimClient.h"
#include "TestScenario.h"

#include <TestCertificates.h>
#include <cloudsim/CloudServer.h>
#include <cloudsim/TokenStore.h>

#include <QDir>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

using CloudSim::CCloudServer;
using CloudSim::CTokenStore;

namespace
{
// The TCP_NODELAY flag of every connected socket of this process whose local port is iPort: the
// server's side of each accepted connection, read straight from the kernel.
QList<int> NoDelayOfAcceptedSockets(quint16 iPort)
{
    QList<int> list;
    const QStringList listFds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& strFd : listFds)
    {
        const int iFd = strFd.toInt();
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t iLocalSize = sizeof local;
        socklen_t iPeerSize = sizeof peer;
        if (getsockname(iFd, reinterpret_cast<sockaddr*>(&local), &iLocalSize) != 0 ||
            getpeername(iFd, reinterpret_cast<sockaddr*>(&peer), &iPeerSize) != 0 ||
            local.ss_family != AF_INET)
            continue;
        if (ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port) != iPort)
            continue;
        int iNoDelay = -1;
        socklen_t iSize = sizeof iNoDelay;
        if (getsockopt(iFd, IPPROTO_TCP, TCP_NODELAY, &iNoDelay, &iSize) == 0)
            list.append(iNoDelay);
    }
    return list;
}

// A bare TCP connection that has done the WebSocket upgrade on /panel, to send frames by hand.
bool OpenRawWebSocket(QTcpSocket& socket, const QUrl& url)
{
    // The server runs on this thread: wait with the event loop running, never blocking.
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(url.port()));
    if (!QTest::qWaitFor([&]() { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return false;
    socket.write("GET /panel HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray answer;
    if (!QTest::qWaitFor(
            [&]()
            {
                answer += socket.readAll();
                return answer.contains("\r\n\r\n");
            },
            5000))
        return false;
    return answer.startsWith("HTTP/1.1 101");
}

// The header of a masked text frame whose payload length is iLength, with its mask.
QByteArray TextFrameHeader(quint64 iLength)
{
    QByteArray header("\x81", 1);
    header.append(static_cast<char>(0x80 | 127));
    for (int iShift = 56; iShift >= 0; iShift -= 8)
        header.append(static_cast<char>((iLength >> iShift) & 0xff));
    header.append("\x01\x02\x03\x04", 4);
    return header;
}
} // namespace

class tst_CloudSimLimits : public QObject
{
    Q_OBJECT

private slots:
    void acceptedSocketsSendWithoutDelay_data();
    void acceptedSocketsSendWithoutDelay();
    void connectionsBeyondTheCapAreClosed_data();
    void connectionsBeyondTheCapAreClosed();
    void unfinishedHandshakeFreesItsPlace_data();
    void unfinishedHandshakeFreesItsPlace();
    void oversizeFrameIsRefusedByItsHeader_data();
    void oversizeFrameIsRefusedByItsHeader();

    void supersededTokensExpire_data();
    void supersededTokensExpire();
    void tokenTableStaysBounded();
    void olderLoginsTokenIsRefusedOnceExpired();
};

void tst_CloudSimLimits::acceptedSocketsSendWithoutDelay_data()
{
    QTest::addColumn<bool>("bTls");
    QTest::newRow("plain ws") << false;
    QTest::newRow("tls") << true;
}

void tst_CloudSimLimits::acceptedSocketsSendWithoutDelay()
{
    QFETCH(bool, bTls);
    CCloudServer server;
    QString strError;
    QVERIFY(server.LoadScenario(TestScenario::Json(), &strError));
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, bTls ? CORVANE_TEST_SERVER_CERT : QString(),
                           bTls ? CORVANE_TEST_SERVER_KEY : QString(), &strError),
             qPrintable(strError));
    CSimClient panel(bTls ? CORVANE_TEST_CA : QString());
    CSimClient stream(bTls ? CORVANE_TEST_CA : QString());
    QVERIFY(stream.Subscribe(server.Url(), "AB12CD34", TestScenario::Login(panel, server.Url())));

    QCOMPARE(NoDelayOfAcceptedSockets(static_cast<quint16>(server.Url().port())), QList<int>({1, 1}));
}

void tst_CloudSimLimits::connectionsBeyondTheCapAreClosed_data()
{
    QTest::addColumn<bool>("bTls");
    QTest::newRow("plain ws") << false;
    QTest::newRow("tls") << true;
}

void tst_CloudSimLimits::connectionsBeyondTheCapAreClosed()
{
    QFETCH(bool, bTls);
    CCloudServer server;
    server.SetMaxConnections(2);
    QString strError;
    QVERIFY(server.LoadScenario(TestScenario::Json(), &strError));
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, bTls ? CORVANE_TEST_SERVER_CERT : QString(),
                           bTls ? CORVANE_TEST_SERVER_KEY : QString(), &strError),
             qPrintable(strError));
    const QString strCa = bTls ? CORVANE_TEST_CA : QString();
    const QUrl url = CSimClient::Endpoint(server.Url(), "/panel");

    auto pFirst = std::make_unique<CSimClient>(strCa);
    CSimClient second(strCa);
    QVERIFY(pFirst->Open(url));
    QVERIFY(second.Open(url));
    QCOMPARE(server.OpenConnections(), 2);
    CSimClient third(strCa);
    QVERIFY(!third.Open(url));
    QVERIFY(third.IsClosed());
    QCOMPARE(server.OpenConnections(), 2);

    // A place that frees up is taken again: the count follows the sockets that really went.
    pFirst.reset();
    QTRY_COMPARE(server.OpenConnections(), 1);
    CSimClient fourth(strCa);
    QVERIFY(!TestScenario::Login(fourth, server.Url()).isEmpty());
}

void tst_CloudSimLimits::unfinishedHandshakeFreesItsPlace_data()
{
    QTest::addColumn<bool>("bTls");
    QTest::newRow("no upgrade request") << false;
    QTest::newRow("no TLS handshake") << true;
}

void tst_CloudSimLimits::unfinishedHandshakeFreesItsPlace()
{
    // A peer that connects and then says nothing must not hold a place under the cap for good.
    QFETCH(bool, bTls);
    CCloudServer server;
    server.SetIdleTimeoutMs(100);
    QString strError;
    QVERIFY(server.LoadScenario(TestScenario::Json(), &strError));
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, bTls ? CORVANE_TEST_SERVER_CERT : QString(),
                           bTls ? CORVANE_TEST_SERVER_KEY : QString(), &strError),
             qPrintable(strError));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.Url().port()));
    QTRY_COMPARE(server.OpenConnections(), 1);
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(server.OpenConnections(), 0);
}

void tst_CloudSimLimits::oversizeFrameIsRefusedByItsHeader_data()
{
    QTest::addColumn<quint64>("iLength");
    QTest::newRow("1 MiB and a byte") << quint64(1024 * 1024 + 1);
    QTest::newRow("15 MB") << quint64(15000000);
}

void tst_CloudSimLimits::oversizeFrameIsRefusedByItsHeader()
{
    QFETCH(quint64, iLength);
    CCloudServer server;
    QString strError;
    QVERIFY2(TestScenario::Serve(server, &strError), qPrintable(strError));
    QTcpSocket socket;
    QVERIFY(OpenRawWebSocket(socket, server.Url()));

    // Only the header and a little of the payload: a server that buffered the frame would wait
    // for the rest and say nothing.
    socket.write(TextFrameHeader(iLength) + QByteArray(64, 'x'));
    QByteArray answer;
    QVERIFY(QTest::qWaitFor(
        [&]()
        {
            answer += socket.readAll();
            return answer.size() >= 4 || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000));
    // A close frame with code 1009 (message too big).
    QVERIFY2(answer.size() >= 4, answer.toHex().constData());
    QCOMPARE(static_cast<quint8>(answer[0]), quint8(0x88));
    QCOMPARE((static_cast<quint8>(answer[2]) << 8) | static_cast<quint8>(answer[3]), 1009);
}

void tst_CloudSimLimits::supersededTokensExpire_data()
{
    QTest::addColumn<qint64>("iGraceMs");
    QTest::addColumn<qint64>("iLaterMs"); // after the newer login
    QTest::addColumn<bool>("bOldValid");

    QTest::newRow("within the grace") << qint64(1000) << qint64(999) << true;
    QTest::newRow("at the end of the grace") << qint64(1000) << qint64(1000) << false;
    QTest::newRow("long after") << qint64(1000) << qint64(3600000) << false;
    QTest::newRow("no grace") << qint64(0) << qint64(0) << false;
}

void tst_CloudSimLimits::supersededTokensExpire()
{
    QFETCH(qint64, iGraceMs);
    QFETCH(qint64, iLaterMs);
    QFETCH(bool, bOldValid);

    qint64 iNowMs = 5000;
    CTokenStore tokens([&iNowMs]() { return iNowMs; });
    tokens.SetGraceMs(iGraceMs);
    const QString strOld = tokens.Issue("P1", "Old user");
    const QString strOther = tokens.Issue("P2", "Other panel");
    iNowMs += 10 * iGraceMs + 1; // the latest token never expires, however long it waits
    QVERIFY(tokens.Check("P1", strOld));
    const QString strNew = tokens.Issue("P1", "New user");
    iNowMs += iLaterMs;

    QString strAppUser;
    QCOMPARE(tokens.Check("P1", strOld, &strAppUser), bOldValid);
    if (bOldValid)
        QCOMPARE(strAppUser, QString("Old user"));
    QVERIFY(tokens.Check("P1", strNew, &strAppUser));
    QCOMPARE(strAppUser, QString("New user"));
    // A login of one panel never supersedes another panel's token.
    QVERIFY(tokens.Check("P2", strOther));
    QVERIFY(!tokens.Check("P2", strNew));
}

void tst_CloudSimLimits::tokenTableStaysBounded()
{
    qint64 iNowMs = 0;
    CTokenStore tokens([&iNowMs]() { return iNowMs; });
    QStringList listTokens;
    // A client that reconnects in a loop, faster than the grace.
    for (int i = 0; i < 1000; ++i)
    {
        listTokens.append(tokens.Issue("P1", "App"));
        iNowMs += 10;
    }
    QCOMPARE(tokens.Size(), 1 + CTokenStore::kMaxSupersededPerPanel);
    QVERIFY(tokens.Check("P1", listTokens.last()));
    QVERIFY(tokens.Check("P1", listTokens.at(listTokens.size() - 1 - CTokenStore::kMaxSupersededPerPanel)));
    QVERIFY(!tokens.Check("P1", listTokens.at(listTokens.size() - 2 - CTokenStore::kMaxSupersededPerPanel)));
    QVERIFY(!tokens.Check("P1", listTokens.first()));

    // Once the grace has passed, a login sweeps what expired.
    iNowMs += CTokenStore::kDefaultGraceMs;
    tokens.Issue("P1", "App");
    QCOMPARE(tokens.Size(), 2);
}

void tst_CloudSimLimits::olderLoginsTokenIsRefusedOnceExpired()
{
    // End to end with no grace: the older login's token is refused at once on both endpoints.
    CCloudServer server;
    server.SetTokenGraceMs(0);
    QString strError;
    QVERIFY2(TestScenario::Serve(server, &strError), qPrintable(strError));
    CSimClient first;
    CSimClient second;
    const QString strOld = TestScenario::Login(first, server.Url());
    const QString strNew = TestScenario::Login(second, server.Url());
    QVERIFY(!strOld.isEmpty() && !strNew.isEmpty());

    CSimClient oldStream;
    QVERIFY(oldStream.SubscribeRefused(server.Url(), "AB12CD34", strOld));
    QCOMPARE(oldStream.Messages().last().value("code").toString(), QString("accessDenied"));
    CSimClient oldResume;
    QVERIFY(oldResume.Open(CSimClient::Endpoint(server.Url(), "/panel")));
    oldResume.Send({{"msg", "resume"}, {"panelId", "AB12CD34"}, {"token", strOld}});
    QVERIFY(oldResume.WaitForClosed());
    QCOMPARE(oldResume.Messages().last().value("code").toString(), QString("accessDenied"));
    CSimClient newStream;
    QVERIFY(newStream.Subscribe(server.Url(), "AB12CD34", strNew));
}

QTEST_GUILESS_MAIN(tst_CloudSimLimits)
#include "tst_cloudsim_limits.moc"

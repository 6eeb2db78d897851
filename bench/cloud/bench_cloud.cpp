// bench_cloud: what HomeControl costs on top of the bare transport, measured in one run.
//
// (a) Full pass: connectToPanel to the last data message of a panel with 32 areas, 512 zones and
//     64 outputs, against a bare TLS WebSocket client that opens the same kind of connection,
//     sends the same two login messages and reads the same frames, replayed by a bare server.
// (b) Event delivery: events per second through dataFromEvents once the cloud has handed every
//     frame to its socket (the client's own cost), against QJsonDocument::fromJson of the same
//     frames; and, for comparison, the rate while the cloud streams them.
//
// Both servers run on a thread of their own, so that the figures are the client's work. Every
// figure is printed beside its bare limit and the ratio, then once more as a RESULT line for
// scripts:
//   RESULT cloud_login <ms> ms bare <ms> ms ratio <client / bare>
//   RESULT cloud_events <events/s> events/s bare <events/s> events/s ratio <bare / client>
//   RESULT replay_events <ms> ms bare <ms> ms ratio <replay / live>
//
// (c) Replay: 1,000 events that the cloud kept while the stream was closed, from initEvents to
//     the last of them handed on, against the same 1,000 events sent live on a stream opened the
//     same way (the cloud sends them the moment the stream has subscribed). Both include opening
//     the stream; the replay must not cost much more than taking the same events live.
// "--smoke" runs a tiny version that only checks that everything arrives.

#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>
#include <cloudsim/TcpAcceptor.h>
#include <homectrl/HomeControl.h>

#include <TestCertificates.h>

#include "BenchCloud.h"
#include "BenchLoop.h"
#include "BenchMedian.h"
#include "ServerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using Bench::CServerThread;
using Bench::WaitFor;

namespace
{

using Bench::Median;

const char* const kPanel = "BIG00001";
const char* const kAppPassword = "bench-pw";
const char* const kUserCode = "123456";

struct CSizes
{
    int iAreas = 32;
    int iZones = 512;
    int iOutputs = 64;
    int iWarmups = 3;
    int iRounds = 15;
    int iEvents = 20000;
    int iReplayEvents = 1000;
};

QJsonObject LoginDetails()
{
    return QJsonObject{
        {"AppUser", "bench"}, {"PushId", "x"},      {"DeviceId", "x"},          {"AppVersion", "2.02.057"},
        {"AppType", 6},       {"OSVersion", "9.2"}, {"OSName", "windows"},      {"NetworkType", "ethernet"},
        {"AppLang", "uk"},    {"PanelId", kPanel},  {"PanelPwd", kAppPassword}, {"UserCode", kUserCode},
        {"SaveAppPwd", 0}};
}

QSslConfiguration ClientTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslCertificate::fromPath(QStringLiteral(CORVANE_TEST_CA)));
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

QSslConfiguration ServerTls()
{
    QFile keyFile(QStringLiteral(CORVANE_TEST_SERVER_KEY));
    keyFile.open(QIODevice::ReadOnly);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(
        QSslCertificate::fromPath(QStringLiteral(CORVANE_TEST_SERVER_CERT)));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

void PrintFigure(const char* pszWhat, double dValue, const char* pszUnit, const char* pszBare, double dBare,
                 bool bHigherIsBetter)
{
    const double dRatio =
        bHigherIsBetter ? (dValue > 0 ? dBare / dValue : 0) : (dBare > 0 ? dValue / dBare : 0);
    std::printf("%-44s %12.2f %-9s | bare: %-34s %12.2f %-9s | ratio %.2fx\n", pszWhat, dValue, pszUnit,
                pszBare, dBare, pszUnit, dRatio);
}

// Talks to the simulator with a plain socket once, to learn the frames a login and pass consist
// of; the bare server replays exactly these.
bool RecordLoginFrames(const QUrl& baseUrl, QList<QString>* pClientFrames, QList<QString>* pServerFrames)
{
    QWebSocket socket;
    socket.setSslConfiguration(ClientTls());
    const QJsonObject details = LoginDetails();
    const QString strHello = QString::fromUtf8(QJsonDocument(QJsonObject{{"msg", "hello"},
                                                                         {"appUser", "bench"},
                                                                         {"deviceId", "x"},
                                                                         {"pushId", "x"},
                                                                         {"appVersion", "2.02.057"},
                                                                         {"appType", 6},
                                                                         {"osVersion", "9.2"},
                                                                         {"osName", "windows"},
                                                                         {"networkType", "ethernet"},
                                                                         {"appLang", "uk"}})
                                                   .toJson(QJsonDocument::Compact));
    const QString strLogin = QString::fromUtf8(QJsonDocument(QJsonObject{{"msg", "login"},
                                                                         {"panelId", kPanel},
                                                                         {"appPassword", kAppPassword},
                                                                         {"userCode", kUserCode},
                                                                         {"saveAppPwd", 0}})
                                                   .toJson(QJsonDocument::Compact));
    bool bDone = false;
    QObject::connect(&socket, &QWebSocket::connected, [&]() { socket.sendTextMessage(strHello); });
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& strFrame)
                     {
                         pServerFrames->append(strFrame);
                         if (pServerFrames->size() == 1)
                             socket.sendTextMessage(strLogin);
                         if (strFrame.contains(QLatin1String("\"type\":\"user\"")))
                             bDone = true;
                     });
    QUrl url = baseUrl;
    url.setPath(QStringLiteral("/panel"));
    socket.open(url);
    if (!WaitFor([&]() { return bDone; }))
        return false;
    *pClientFrames = {strHello, strLogin};
    return true;
}

// (a) with HomeControl: connectToPanel to the last message of the pass. Also the share of it that
// follows the handshake, when only panel data flows.
bool MeasureClientPass(const CSizes& sizes, std::vector<double>* pTotalMs, std::vector<double>* pPassMs)
{
    const int iMessages = 5;
    for (int iRound = 0; iRound < sizes.iWarmups + sizes.iRounds; ++iRound)
    {
        HomeControl client;
        QJsonObject details = LoginDetails();
        client.setConnectionDetails(details);
        QElapsedTimer timer;
        qint64 iHandshakeNs = 0;
        qint64 iLastNs = 0;
        int iReceived = 0;
        bool bFailed = false;
        QObject::connect(&client, &HomeControl::cloudProgress,
                         [&](HomeControl::Progress e)
                         {
                             if (e == HomeControl::panelHandshake)
                                 iHandshakeNs = timer.nsecsElapsed();
                             else if (e == HomeControl::disconnected || e >= HomeControl::errorAccessDenied)
                                 bFailed = true;
                         });
        QObject::connect(&client, &HomeControl::dataFromPanel,
                         [&](QByteArray&)
                         {
                             if (++iReceived == iMessages)
                                 iLastNs = timer.nsecsElapsed();
                         });
        timer.start();
        if (!client.connectToPanel() || !WaitFor([&]() { return iReceived == iMessages || bFailed; }) ||
            bFailed)
            return false;
        if (iRound >= sizes.iWarmups)
        {
            pTotalMs->push_back(iLastNs / 1e6);
            pPassMs->push_back((iLastNs - iHandshakeNs) / 1e6);
        }
    }
    return true;
}

// (a) bare: a plain QWebSocket over TLS sends the same two messages and reads the same frames.
bool MeasureBarePass(const CSizes& sizes, CServerThread& serverThread, const QList<QString>& clientFrames,
                     const QList<QString>& serverFrames, std::vector<double>* pTotalMs,
                     std::vector<double>* pPassMs)
{
    QUrl url;
    serverThread.Run(
        [&]()
        {
            // The bare server accepts as the simulator does (TCP_NODELAY before TLS), so both
            // sides of the figure pay the same transport.
            auto pAcceptor = std::make_shared<CloudSim::CTcpAcceptor>();
            pAcceptor->SetTls(ServerTls());
            auto* pRaw = new QWebSocketServer(QStringLiteral("bare"), QWebSocketServer::NonSecureMode,
                                              pAcceptor.get());
            CloudSim::CTcpAcceptor* pAccept = pAcceptor.get();
            QObject::connect(pAccept, &CloudSim::CTcpAcceptor::SignalReady, pRaw,
                             &QWebSocketServer::handleConnection);
            QObject::connect(pRaw, &QWebSocketServer::newConnection, pRaw,
                             [pRaw, pAccept, serverFrames]()
                             {
                                 QWebSocket* pSocket = pRaw->nextPendingConnection();
                                 pSocket->setParent(pRaw);
                                 pAccept->GiveSocketTo(pSocket, pSocket->peerAddress(), pSocket->peerPort());
                                 QObject::connect(pSocket, &QWebSocket::disconnected, pSocket,
                                                  &QObject::deleteLater);
                                 auto piSeen = std::make_shared<int>(0);
                                 QObject::connect(pSocket, &QWebSocket::textMessageReceived, pSocket,
                                                  [pSocket, piSeen, serverFrames]()
                                                  {
                                                      if (++*piSeen == 1)
                                                      {
                                                          pSocket->sendTextMessage(serverFrames.at(0));
                                                          return;
                                                      }
                                                      for (int i = 1; i < serverFrames.size(); ++i)
                                                          pSocket->sendTextMessage(serverFrames.at(i));
                                                  });
                             });
            pAcceptor->listen(QHostAddress::LocalHost, 0);
            // An address, not a name, as for the simulator: no host lookup in the figure.
            url = QUrl(QStringLiteral("wss://127.0.0.1:%1/panel").arg(pAcceptor->serverPort()));
            serverThread.Keep(pAcceptor);
        });

    const QSslConfiguration tls = ClientTls();
    for (int iRound = 0; iRound < sizes.iWarmups + sizes.iRounds; ++iRound)
    {
        QWebSocket socket;
        socket.setSslConfiguration(tls);
        QElapsedTimer timer;
        int iReceived = 0;
        qint64 iHandshakeNs = 0;
        qint64 iLastNs = 0;
        QObject::connect(&socket, &QWebSocket::connected,
                         [&]() { socket.sendTextMessage(clientFrames.at(0)); });
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [&](const QString& strFrame)
                         {
                             // Read the frame as the client must: as UTF-8 JSON.
                             const QJsonDocument document = QJsonDocument::fromJson(strFrame.toUtf8());
                             Q_UNUSED(document);
                             ++iReceived;
                             if (iReceived == 1)
                                 socket.sendTextMessage(clientFrames.at(1));
                             if (iReceived == 4)
                                 iHandshakeNs = timer.nsecsElapsed();
                             if (iReceived == serverFrames.size())
                                 iLastNs = timer.nsecsElapsed();
                         });
        timer.start();
        socket.open(url);
        if (!WaitFor([&]() { return iReceived == serverFrames.size(); }))
            return false;
        if (iRound >= sizes.iWarmups)
        {
            pTotalMs->push_back(iLastNs / 1e6);
            pPassMs->push_back((iLastNs - iHandshakeNs) / 1e6);
        }
    }
    return true;
}

// Logs the client in, waits for its pass and closes the panel-data connection, as the plug-in
// does before it opens the event stream.
bool LogInForEvents(HomeControl& client)
{
    QJsonObject details = LoginDetails();
    client.setConnectionDetails(details);
    int iPassMessages = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&client, &HomeControl::dataFromPanel, [&](QByteArray&) { ++iPassMessages; });
    const bool bLoggedIn = client.connectToPanel() && WaitFor([&]() { return iPassMessages == 5; });
    QObject::disconnect(counting);
    client.closeCloud();
    return bLoggedIn;
}

// (b) events through HomeControl, and the bare parse of the same texts.
bool MeasureEvents(const CSizes& sizes, CServerThread& serverThread, CloudSim::CCloudServer* pCloud,
                   double* pEventsPerSecond, double* pStreamedPerSecond, double* pBarePerSecond,
                   double* pSendSeconds)
{
    HomeControl client;
    if (!LogInForEvents(client))
        return false;

    int iDelivered = 0;
    QObject::connect(&client, &HomeControl::dataFromEvents, [&](QByteArray&) { ++iDelivered; });
    QJsonObject eventDetails{{"apns", "x"}, {"panelid", kPanel}, {"events", "live"}};
    client.setEventConnectionDetails(eventDetails);
    if (!client.initEvents() || !WaitFor([&]() { return iDelivered == 1; })) // the {"count":0}
        return false;

    // Numbered as the cloud numbers them, each round above the last, so that every event is new
    // to the client and takes its usual path.
    auto makeTexts = [&sizes](int iRound)
    {
        QStringList listTexts;
        listTexts.reserve(sizes.iEvents);
        for (int i = 0; i < sizes.iEvents; ++i)
            listTexts.append(
                QStringLiteral(R"({"msg":"events","count":1,"detail":[{"dt":"01/02/24 10:11:%1","seq":%2,)"
                               R"("t":"Burglary","input":{"e":"Alarm","r":"%3"}}]})")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(static_cast<qint64>(iRound) * sizes.iEvents + i + 1)
                    .arg(1 + i % 512));
        return listTexts;
    };

    // Streamed: the cloud's thread sends while this thread receives, so the figure is the rate
    // of the whole pipeline (whichever side is slower, and one wake-up of this thread for nearly
    // every frame).
    QElapsedTimer timer;
    timer.start();
    auto pdSendSeconds = std::make_shared<std::atomic<double>>(0.0);
    auto sender = [pCloud, pdSendSeconds](QStringList listTexts)
    {
        return [pCloud, pdSendSeconds, listTexts]()
        {
            QElapsedTimer sendTimer;
            sendTimer.start();
            for (const QString& strText : listTexts)
                pCloud->ExecuteControlLine(
                    QStringLiteral("raw-event %1 %2").arg(QLatin1String(kPanel), strText));
            *pdSendSeconds = sendTimer.nsecsElapsed() / 1e9;
        };
    };
    const QStringList listTexts = makeTexts(0);
    serverThread.Post(sender(listTexts));
    if (!WaitFor([&]() { return iDelivered == 1 + sizes.iEvents; }, 120000))
        return false;
    *pStreamedPerSecond = sizes.iEvents / (timer.nsecsElapsed() / 1e9);
    *pSendSeconds = *pdSendSeconds;

    // Sent first: the cloud has handed every frame to its socket before this thread reads, so
    // the figure is what the client itself costs per event, from the socket to dataFromEvents.
    // Median of three rounds: the machine may be busy with other work.
    std::vector<double> vecRates;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        const int iBefore = iDelivered;
        serverThread.Run(sender(makeTexts(1 + iRound)));
        serverThread.Run([]() { QCoreApplication::processEvents(); });
        timer.restart();
        if (!WaitFor([&]() { return iDelivered == iBefore + sizes.iEvents; }, 120000))
            return false;
        vecRates.push_back(sizes.iEvents / (timer.nsecsElapsed() / 1e9));
    }
    *pEventsPerSecond = Median(vecRates);

    std::vector<QByteArray> vecUtf8;
    for (const QString& strText : listTexts)
        vecUtf8.push_back(strText.toUtf8());
    std::vector<double> vecBareRates;
    int iParsed = 0;
    for (int iRound = 0; iRound < 5; ++iRound)
    {
        iParsed = 0;
        timer.restart();
        for (const QByteArray& text : vecUtf8)
            iParsed += QJsonDocument::fromJson(text).isObject() ? 1 : 0;
        vecBareRates.push_back(iParsed / (timer.nsecsElapsed() / 1e9));
    }
    *pBarePerSecond = Median(vecBareRates);
    return iParsed == sizes.iEvents;
}

// (c) the replay of iReplayEvents kept events against the same events live, both timed from
// initEvents to the last event handed on; medians of iRounds rounds each.
bool MeasureReplay(const CSizes& sizes, CServerThread& serverThread, CloudSim::CCloudServer* pCloud,
                   double* pReplayMs, double* pLiveMs)
{
    HomeControl client;
    if (!LogInForEvents(client))
        return false;

    // Items handed on, counted by their one "t" member each: the same cost for both ways.
    int iItems = 0;
    int iStreamStarts = 0;
    QObject::connect(&client, &HomeControl::dataFromEvents,
                     [&](QByteArray& data)
                     {
                         iItems += data.count("\"t\":");
                         iStreamStarts += data.contains("\"count\":0") ? 1 : 0;
                     });
    QJsonObject eventDetails{{"apns", "x"}, {"panelid", kPanel}, {"events", "live"}};
    client.setEventConnectionDetails(eventDetails);

    QStringList listLines;
    for (int i = 0; i < sizes.iReplayEvents; ++i)
        listLines.append(QStringLiteral(R"(event %1 {"dt":"01/02/24 10:11:%2","t":"Burglary",)"
                                        R"("input":{"e":"Alarm","r":"%3"}})")
                             .arg(QLatin1String(kPanel))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % 512));
    auto piClosed = std::make_shared<std::atomic<int>>(0);
    auto pbSendOnOpen = std::make_shared<std::atomic<bool>>(false);
    auto pbAllOk = std::make_shared<std::atomic<bool>>(true);
    serverThread.Run(
        [pCloud, piClosed, pbSendOnOpen, pbAllOk, listLines]()
        {
            // Direct connections: these run on the cloud's thread, the live events the moment the
            // stream is registered.
            QObject::connect(pCloud, &CloudSim::CCloudServer::SignalEventStreamClosed, pCloud,
                             [piClosed](const QString&) { ++*piClosed; });
            QObject::connect(pCloud, &CloudSim::CCloudServer::SignalEventStreamOpened, pCloud,
                             [pCloud, pbSendOnOpen, pbAllOk, listLines](const QString&)
                             {
                                 if (!pbSendOnOpen->exchange(false))
                                     return;
                                 for (const QString& strLine : listLines)
                                     *pbAllOk = *pbAllOk && pCloud->ExecuteControlLine(strLine) == "ok";
                             });
        });
    // Once, so that the client knows its number and every later stream resumes from it.
    if (!client.initEvents() || !WaitFor([&]() { return iStreamStarts == 1; }))
        return false;

    std::vector<double> vecReplay, vecLive;
    QElapsedTimer timer;
    for (int iRound = 0; iRound < 2 * sizes.iRounds; ++iRound)
    {
        const bool bReplay = iRound % 2 == 0;
        const int iClosedBefore = *piClosed;
        client.closeEvents();
        if (!WaitFor([&]() { return *piClosed == iClosedBefore + 1; }))
            return false;
        if (bReplay)
        {
            serverThread.Run(
                [pCloud, pbAllOk, listLines]()
                {
                    for (const QString& strLine : listLines)
                        *pbAllOk = *pbAllOk && pCloud->ExecuteControlLine(strLine) == "ok queued";
                });
        }
        else
        {
            *pbSendOnOpen = true;
        }
        const int iBefore = iItems;
        timer.restart();
        if (!client.initEvents() || !WaitFor([&]() { return iItems == iBefore + sizes.iReplayEvents; }))
            return false;
        (bReplay ? vecReplay : vecLive).push_back(timer.nsecsElapsed() / 1e6);
    }
    *pReplayMs = Median(vecReplay);
    *pLiveMs = Median(vecLive);
    return *pbAllOk && iItems == (2 * sizes.iRounds) * sizes.iReplayEvents;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CSizes sizes;
    const bool bSmoke = app.arguments().contains(QStringLiteral("--smoke"));
    if (bSmoke)
        sizes = CSizes{2, 4, 2, 0, 2, 200, 150};

    CServerThread serverThread;
    CloudSim::CScenarioBuilder builder;
    builder.AddPanel(QLatin1String(kPanel), QLatin1String(kAppPassword), QLatin1String(kUserCode),
                     sizes.iAreas, sizes.iZones, sizes.iOutputs);
    QUrl url;
    CloudSim::CCloudServer* pCloud = Bench::StartCloud(serverThread, builder.ToJson(), &url);

    QList<QString> clientFrames;
    QList<QString> serverFrames;
    if (!RecordLoginFrames(url, &clientFrames, &serverFrames))
    {
        std::fprintf(stderr, "bench_cloud: could not record the login frames\n");
        return 1;
    }
    qint64 iPassBytes = 0;
    for (const QString& strFrame : serverFrames)
        iPassBytes += strFrame.toUtf8().size();

    std::vector<double> vecClientTotal, vecClientPass, vecBareTotal, vecBarePass;
    if (!MeasureClientPass(sizes, &vecClientTotal, &vecClientPass))
    {
        std::fprintf(stderr, "bench_cloud: the HomeControl login or pass failed\n");
        return 1;
    }
    if (!MeasureBarePass(sizes, serverThread, clientFrames, serverFrames, &vecBareTotal, &vecBarePass))
    {
        std::fprintf(stderr, "bench_cloud: the bare replay failed\n");
        return 1;
    }
    double dEventsPerSecond = 0;
    double dStreamedPerSecond = 0;
    double dBarePerSecond = 0;
    double dSendSeconds = 0;
    if (!MeasureEvents(sizes, serverThread, pCloud, &dEventsPerSecond, &dStreamedPerSecond, &dBarePerSecond,
                       &dSendSeconds))
    {
        std::fprintf(stderr, "bench_cloud: not every event arrived\n");
        return 1;
    }

    double dReplayMs = 0;
    double dLiveMs = 0;
    if (!MeasureReplay(sizes, serverThread, pCloud, &dReplayMs, &dLiveMs))
    {
        std::fprintf(stderr, "bench_cloud: not every kept or live event arrived once\n");
        return 1;
    }

    std::printf(
        "panel %d areas, %d zones, %d outputs: %d frames, %lld bytes from the cloud; median of %d rounds\n",
        sizes.iAreas, sizes.iZones, sizes.iOutputs, int(serverFrames.size()),
        static_cast<long long>(iPassBytes), sizes.iRounds);
    PrintFigure("(a) connectToPanel -> last pass message", Median(vecClientTotal), "ms",
                "TLS WebSocket, same frames", Median(vecBareTotal), false);
    PrintFigure("    of which handshake -> last message", Median(vecClientPass), "ms", "the same span",
                Median(vecBarePass), false);
    PrintFigure("(b) events delivered by dataFromEvents", dEventsPerSecond, "events/s",
                "QJsonDocument::fromJson", dBarePerSecond, true);
    PrintFigure("    the same while the cloud streams them", dStreamedPerSecond, "events/s",
                "QJsonDocument::fromJson", dBarePerSecond, true);
    std::printf("    (streamed: the cloud's thread needed %.0f ms to hand over the %d events; delivery took\n"
                "     %.0f ms)\n",
                dSendSeconds * 1e3, sizes.iEvents, sizes.iEvents / dStreamedPerSecond * 1e3);
    char szReplay[64];
    std::snprintf(szReplay, sizeof szReplay, "(c) replay of %d kept events", sizes.iReplayEvents);
    PrintFigure(szReplay, dReplayMs, "ms", "the same events live", dLiveMs, false);
    std::printf(
        "(ratio: how many times the bare limit's cost HomeControl takes. A TLS 1.3 server that leaves\n"
        " Nagle's algorithm on waits about 40 ms per connection, bare or not; the span after the\n"
        " handshake shows the client's own cost.)\n");

    const double dLoginMs = Median(vecClientTotal);
    const double dBareLoginMs = Median(vecBareTotal);
    std::printf("RESULT cloud_login %.2f ms bare %.2f ms ratio %.2f\n", dLoginMs, dBareLoginMs,
                dBareLoginMs > 0 ? dLoginMs / dBareLoginMs : 0.0);
    std::printf("RESULT cloud_events %.2f events/s bare %.2f events/s ratio %.2f\n", dEventsPerSecond,
                dBarePerSecond, dEventsPerSecond > 0 ? dBarePerSecond / dEventsPerSecond : 0.0);
    std::printf("RESULT replay_events %.2f ms bare %.2f ms ratio %.2f\n", dReplayMs, dLiveMs,
                dLiveMs > 0 ? dReplayMs / dLiveMs : 0.0);
    return 0;
}

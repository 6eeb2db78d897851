#pragma once
// Shared pieces of the client's end-to-end tests: the simulator on loopback with the test
// certificates, connection details for its panels, and a recorder of everything one client
// emits, in order.
//
// Thread rules: the test's main thread only.

#include <cloudsim/CloudServer.h>
#include <homectrl/HomeControl.h>

#include <TestCertificates.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTest>

#include <memory>

namespace CloudFixture
{

inline const char* const kPanel = "AB12CD34";
inline const char* const kAppPassword = "app-secret";
inline const char* const kUserCode = "123456";

inline QByteArray Scenario()
{
    return R"({"panels": [
  {"panelId": "AB12CD34", "appPassword": "app-secret", "userCode": "123456", "description": "Home",
   "areas": [{"number": 1, "name": "House"}, {"number": 2, "name": "Garage"}],
   "zones": [{"number": 1, "name": "Front door"}, {"number": 2, "name": "Hall"}, {"number": 5, "name": "Kitchen"}],
   "outputs": [{"number": 1, "name": "Siren"}]},
  {"panelId": "BUSY0001", "appPassword": "app-secret", "userCode": "123456", "health": "busy"},
  {"panelId": "NOPOLL01", "appPassword": "app-secret", "userCode": "123456", "health": "notPolling"},
  {"panelId": "COMMS001", "appPassword": "app-secret", "userCode": "123456", "health": "comms"},
  {"panelId": "EXPIRED1", "appPassword": "app-secret", "userCode": "123456", "health": "expired"}
]})";
}

inline QJsonObject LoginDetails(const QString& strPanelId = QLatin1String(kPanel),
                                const QString& strAppPassword = QLatin1String(kAppPassword),
                                const QString& strUserCode = QLatin1String(kUserCode))
{
    return QJsonObject{{"AppUser", "tester"},
                       {"PushId", "2:1:0:0:0:0"},
                       {"DeviceId", "0:0:0:0:1:2"},
                       {"AppVersion", "2.02.057"},
                       {"AppType", 6},
                       {"OSVersion", "9.2"},
                       {"OSName", "windows"},
                       {"NetworkType", "ethernet"},
                       {"AppLang", "uk"},
                       {"PanelId", strPanelId},
                       {"PanelPwd", strAppPassword},
                       {"UserCode", strUserCode},
                       {"SaveAppPwd", 0}};
}

inline QJsonObject EventDetails(const QString& strPanelId = QLatin1String(kPanel))
{
    return QJsonObject{{"apns", "2:1:0:0:0:0"}, {"panelid", strPanelId}, {"events", "live"}};
}

// A TLS simulator. bOtherCa: serve the certificate of the CA the client does not trust.
inline std::unique_ptr<CloudSim::CCloudServer>
StartCloud(bool bOtherCa = false, const QHostAddress& address = QHostAddress::LocalHost)
{
    auto pServer = std::make_unique<CloudSim::CCloudServer>();
    QString strError;
    if (!pServer->LoadScenario(Scenario(), &strError) ||
        !pServer->Listen(
            address, 0, QLatin1String(bOtherCa ? CORVANE_TEST_OTHER_SERVER_CERT : CORVANE_TEST_SERVER_CERT),
            QLatin1String(bOtherCa ? CORVANE_TEST_OTHER_SERVER_KEY : CORVANE_TEST_SERVER_KEY), &strError))
    {
        qWarning("cloud simulator: %s", qPrintable(strError));
        return nullptr;
    }
    return pServer;
}

inline void PointAt(const QUrl& url)
{
    qputenv("CORVANE_CLOUD_URL", url.toString().toUtf8());
    qputenv("CORVANE_CLOUD_CA", CORVANE_TEST_CA);
}

// For init(): every case starts at the shared simulator with the client's own timings, whatever
// the case before it set. The simulator is reached by its address (the test certificate names
// 127.0.0.1 too): by name, the first connection of every test would go through Qt's host-lookup
// thread, whose hand-over of the result (a queued call under Qt's own lock) the thread sanitizer
// cannot see. The cases about host names point at a name themselves.
inline void ResetForCase(const QUrl& cloudUrl)
{
    QUrl byAddress = cloudUrl;
    if (byAddress.host() == QLatin1String("localhost"))
        byAddress.setHost(QStringLiteral("127.0.0.1"));
    PointAt(byAddress);
    qunsetenv("CORVANE_CLOUD_TIMEOUT_MS");
    qunsetenv("CORVANE_CLOUD_HEARTBEAT_MS");
}

// Hands the client its details and opens the panel-data connection (or the event stream);
// returns what the opening call returned. The client keeps its own copy of the details.
inline bool ConnectToPanel(HomeControl& client, QJsonObject details = LoginDetails())
{
    client.setConnectionDetails(details);
    return client.connectToPanel();
}

inline bool InitEvents(HomeControl& client, QJsonObject details = EventDetails())
{
    client.setEventConnectionDetails(details);
    return client.initEvents();
}

// Everything one client emits, in order. Data messages are recorded by their "type" (panel data)
// or as "count N" (event messages); the raw texts are kept too.
class CRecorder
{
public:
    explicit CRecorder(HomeControl* pClient)
    {
        QObject::connect(pClient, &HomeControl::cloudProgress, pClient,
                         [this](HomeControl::Progress e)
                         {
                             progress.append(e);
                             trail.append(QStringLiteral("p%1").arg(e));
                         });
        QObject::connect(pClient, &HomeControl::eventsProgress, pClient,
                         [this](HomeControl::events e)
                         {
                             events.append(e);
                             trail.append(QStringLiteral("e%1").arg(e));
                         });
        QObject::connect(
            pClient, &HomeControl::dataFromPanel, pClient,
            [this](QByteArray& data)
            {
                panelData.append(data);
                const QString strType =
                    QJsonDocument::fromJson(data).object().value(QLatin1String("type")).toString();
                dataTypes.append(strType);
                trail.append(strType);
            });
        QObject::connect(
            pClient, &HomeControl::dataFromEvents, pClient,
            [this](QByteArray& data)
            {
                eventData.append(data);
                trail.append(
                    QStringLiteral("count %1")
                        .arg(
                            QJsonDocument::fromJson(data).object().value(QLatin1String("count")).toInt(-99)));
            });
    }

    // Adds the event numbers to the trail: "n <number>" for each deliveredEventNumberChanged (of
    // any panel) and "lost <count>" for eventsLost. Not by default: the suites that compare whole
    // trails read only the values and the data.
    void FollowNumbers(HomeControl* pClient)
    {
        QObject::connect(pClient, &HomeControl::deliveredEventNumberChanged, pClient,
                         [this](const QString&, qint64 iNumber)
                         { trail.append(QStringLiteral("n %1").arg(iNumber)); });
        QObject::connect(pClient, &HomeControl::eventsLost, pClient,
                         [this](qint64 iCount) { trail.append(QStringLiteral("lost %1").arg(iCount)); });
    }

    bool HasProgress(HomeControl::Progress e) const { return progress.contains(e); }
    bool HasEvents(HomeControl::events e) const { return events.contains(e); }

    QList<int> progress;
    QList<int> events;
    QList<QByteArray> panelData;
    QStringList dataTypes;
    QList<QByteArray> eventData;
    QStringList trail;
};

// Logs the client in and waits for its full pass (five panel-data messages).
inline bool LogInAndWaitForPass(HomeControl& client, CRecorder& rec)
{
    const int iBefore = rec.dataTypes.size();
    return ConnectToPanel(client) &&
           QTest::qWaitFor([&]() { return rec.dataTypes.size() == iBefore + 5; }, 5000);
}

inline const QList<int> kFullLogin = {HomeControl::sentDetails,
                                      HomeControl::cloudConnected,
                                      HomeControl::sentPaneldetails,
                                      HomeControl::receivedCloudPwdData,
                                      HomeControl::receivedCloudSubscriptionData,
                                      HomeControl::panelHandshake,
                                      HomeControl::panelData};
inline const QStringList kFullPass = {"panel", "area", "input", "output", "user"};

} // namespace CloudFixture

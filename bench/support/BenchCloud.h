#pragma once
// StartCloud runs the cloud simulator on a benchmark's server thread, over TLS with the test
// certificates, and points the cloud client's settings at it, so that the panels of the benchmark
// reach it as they would reach the cloud:
//
//   CloudSim::CScenarioBuilder builder;
//   builder.AddPanel("PANEL-1", "app-password-1", "code-1", 1, 1, 1);
//   CloudSim::CCloudServer* pCloud = Bench::StartCloud(serverThread, builder.ToJson());
//
// The server belongs to the server thread (it is destroyed there); call it only through Run.
// pUrl, when given, receives the address the settings point at.
// The address is 127.0.0.1, not a name: no host lookup on Qt's own pool thread for every
// connection (the server's certificate names both). Exits the program when the simulator does not
// start.
//
// Thread rules: the benchmark's main thread.

#include "ServerThread.h"

#include <cloudsim/CloudServer.h>

#include <TestCertificates.h>

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Bench
{

inline CloudSim::CCloudServer* StartCloud(CServerThread& serverThread, const QByteArray& scenario,
                                          QUrl* pUrl = nullptr)
{
    CloudSim::CCloudServer* pCloud = nullptr;
    QUrl url;
    QString strError;
    serverThread.Run(
        [&]
        {
            auto pServer = std::make_shared<CloudSim::CCloudServer>();
            if (!pServer->LoadScenario(scenario, &strError) ||
                !pServer->Listen(QHostAddress::LocalHost, 0, QStringLiteral(CORVANE_TEST_SERVER_CERT),
                                 QStringLiteral(CORVANE_TEST_SERVER_KEY), &strError))
                return;
            url = pServer->Url();
            url.setHost(QStringLiteral("127.0.0.1"));
            pCloud = pServer.get();
            serverThread.Keep(pServer);
        });
    if (!pCloud)
    {
        std::fprintf(stderr, "the cloud simulator did not start: %s\n", qPrintable(strError));
        std::exit(1);
    }
    qputenv("CORVANE_CLOUD_URL", url.toString().toUtf8());
    qputenv("CORVANE_CLOUD_CA", CORVANE_TEST_CA);
    if (pUrl)
        *pUrl = url;
    return pCloud;
}

} // namespace Bench

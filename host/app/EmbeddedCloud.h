#pragma once
// CEmbeddedCloud is the panel cloud that nolvek-host brings along when it is given none: the cloud
// simulator (CloudSim::CCloudServer) serving a scenario on 127.0.0.1, on a free port, over TLS with
// certificates made at start (CDemoCertificates), on a thread of its own. A demo or a script then
// needs neither a cloud account nor any set-up, and the plug-in still goes through the whole real
// path: name resolution, TLS with verification, the cloud protocol.
//
//   CEmbeddedCloud cloud;
//   QString strError;
//   if (!cloud.Start(scenario, strError)) ...report, exit...
//   qputenv("CORVANE_CLOUD_URL", cloud.Url().toString().toUtf8());
//   qputenv("CORVANE_CLOUD_CA", QFile::encodeName(cloud.CaFile()));
//   ...load and run the plug-in...
//   cloud.Stop(); // or the destructor
//
// Why a thread of its own: the cloud must answer while the host's user-interface thread waits (for
// an observer, for the worker at Uninit), and a real cloud is never slowed by the host's own work.
//
// Thread rules: Start, Stop and the destructor on one thread (the host's main thread); Url,
// CaFile and ExecuteControlLine from any thread once Start succeeded and until Stop.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

class QObject;
class QThread;

namespace CloudSim
{
class CCloudServer;
}

namespace NolvekHost
{

class CDemoCertificates;

class CEmbeddedCloud
{
public:
    CEmbeddedCloud();
    ~CEmbeddedCloud();
    CEmbeddedCloud(const CEmbeddedCloud&) = delete;
    CEmbeddedCloud& operator=(const CEmbeddedCloud&) = delete;

    // The scenario is the simulator's JSON (docs/cloudsim.md). False with a one-line reason, and
    // nothing left running.
    bool Start(const QByteArray& scenario, QString& strError);
    void Stop();

    // wss://localhost:PORT; empty before Start.
    QUrl Url() const { return m_url; }
    // The authority the server's certificate is signed by, for the client to trust alone.
    QString CaFile() const;
    // A control line of the simulator (docs/cloudsim.md), answered "ok" or "error ...".
    QString ExecuteControlLine(const QString& strLine);

private:
    std::unique_ptr<CDemoCertificates> m_pCertificates;
    std::unique_ptr<QThread> m_pThread;
    // Lives on m_pThread: the queued calls to the server run in its context.
    std::unique_ptr<QObject> m_pContext;
    // Made, used and destroyed on m_pThread.
    CloudSim::CCloudServer* m_pServer = nullptr;
    QUrl m_url;
};

} // namespace NolvekHost

#pragma once
// CEmbeddedCloud is the panel cloud that nolvek-host brings along when it is given none: the cloud
// simulator (CloudSim::CCloudServer) serving a scenario on 127.0.0.1, on a free port, over TLS with
// certificates made at start (CDemoCertificates), on a thread of its own. A demo or a script then
// needs neither a cloud account nor any set-up, and the plug-in still goes through the whole real
// path: TLS with verification against an authority, the cloud protocol, its refusals.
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
// Everything handed between the threads goes through this object's lock; the simulator's thread
// is told only "there is work", stopping included, through a pipe (CThreadWaker).
//
// Thread rules: Start, Stop and the destructor on one thread (the host's main thread); Url,
// CaFile and ExecuteControlLine from any thread once Start succeeded and until Stop.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;

namespace CloudSim
{
class CCloudServer;
}

namespace NolvekHost
{

class CDemoCertificates;
class CThreadWaker;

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

    // wss://127.0.0.1:PORT; empty before Start.
    QUrl Url() const { return m_url; }
    // The authority the server's certificate is signed by, for the client to trust alone.
    QString CaFile() const;
    // A control line of the simulator (docs/cloudsim.md), answered "ok" or "error ...".
    QString ExecuteControlLine(const QString& strLine);

private:
    struct SRequest
    {
        QString strLine;
        QString strAnswer;
        bool bDone = false;
    };

    // The simulator's thread: the server and its event loop live and die there.
    void Run(QByteArray scenario, QString strCertFile, QString strKeyFile);
    // On the simulator's thread: answers the requests queued so far.
    void Serve();

    std::unique_ptr<CDemoCertificates> m_pCertificates;
    std::thread m_thread;
    QUrl m_url;

    std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    // Under m_mutex: the start's outcome, and what the running simulator's thread offers.
    bool m_bStarted = false;
    bool m_bListening = false;
    bool m_bStopRequested = false;
    QString m_strStartError;
    QUrl m_startUrl;
    QEventLoop* m_pLoop = nullptr;
    CThreadWaker* m_pWaker = nullptr;
    std::deque<SRequest*> m_requests;
    // Only on the simulator's thread, while it runs.
    CloudSim::CCloudServer* m_pServerForServe = nullptr;
};

} // namespace NolvekHost

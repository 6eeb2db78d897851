/*
 * Runs the cloud simulator on its own thread and passes control lines to it from other threads.
 * Start launches Run and waits until it reports listening or an error. ExecuteControlLine then
 * queues a request, wakes the simulator's event loop and sleeps until Serve has filled in the
 * answer. One mutex and one condition variable serve both the start and the requests, so each
 * waiter checks its own flag. Stop wakes the loop the same way, and Run answers whatever is still
 * queued before it ends.
 */
#include "EmbeddedCloud.h"

#include "DemoCertificates.h"
#include "ThreadWaker.h"

#include <cloudsim/CloudServer.h>

#include <QEventLoop>
#include <QHostAddress>
#include <QObject>

namespace NolvekHost
{

CEmbeddedCloud::CEmbeddedCloud() = default;

CEmbeddedCloud::~CEmbeddedCloud()
{
    Stop();
}

bool CEmbeddedCloud::Start(const QByteArray& scenario, QString& strError)
{
    // Makes a second Start possible: assigning to a std::thread that is still joinable would end
    // the process.
    Stop();
    // Held locally until the start succeeds, so a failed start discards the certificates on
    // return. Start waits for Run's report, so they exist while the server loads them.
    auto pCertificates = std::make_unique<CDemoCertificates>();
    if (!pCertificates->Make(strError))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStarted = false;
        m_bListening = false;
        m_bStopRequested = false;
    }
    m_thread = std::thread(&CEmbeddedCloud::Run, this, scenario, pCertificates->ServerCertFile(),
                           pCertificates->ServerKeyFile());
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag in the predicate covers a report that arrives before this wait begins.
    m_cvChanged.wait(lock, [this] { return m_bStarted; });
    if (!m_bListening)
    {
        strError = m_strStartError;
        // Run takes the mutex once more on its way out, so joining with the lock held would
        // deadlock.
        lock.unlock();
        m_thread.join();
        return false;
    }
    // A copy for Url(), which reads it without the lock.
    m_url = m_startUrl;
    m_pCertificates = std::move(pCertificates);
    return true;
}

void CEmbeddedCloud::Run(QByteArray scenario, QString strCertFile, QString strKeyFile)
{
    // The loop first: the server's sockets need this thread's event dispatcher, which it makes.
    QEventLoop loop;
    // Destruction runs in reverse: the server in the inner block first, then the waker, then the
    // loop they depend on.
    CThreadWaker waker;
    QObject::connect(&waker, &CThreadWaker::SignalWoken, [this] { Serve(); });
    bool bListening = false;
    QString strError;
    QUrl url;
    {
        CloudSim::CCloudServer server;
        QString strReason;
        if (!server.LoadScenario(scenario, &strReason))
            strError = QStringLiteral("the embedded cloud's scenario does not load: %1").arg(strReason);
        else if (!waker.IsValid())
            strError = QStringLiteral("the embedded cloud cannot make its wake-up pipe");
        else if (!server.Listen(QHostAddress::LocalHost, 0, strCertFile, strKeyFile, &strReason))
            strError = QStringLiteral("the embedded cloud cannot listen: %1").arg(strReason);
        else
        {
            // Port 0 lets the system pick a free port, so the URL is complete only after Listen.
            bListening = true;
            // The address, not the name: the certificate covers both, and a connection to a name
            // first waits for its resolution on a thread of Qt's own.
            url = server.Url();
            url.setHost(QStringLiteral("127.0.0.1"));
        }
        m_pServerForServe = &server;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStarted = true;
            m_bListening = bListening;
            m_strStartError = strError;
            m_startUrl = url;
            // The pointers are published only for a listening server; while m_pWaker is null,
            // ExecuteControlLine refuses at once.
            if (bListening)
            {
                m_pLoop = &loop;
                m_pWaker = &waker;
            }
        }
        m_cvChanged.notify_all();
        if (bListening)
            loop.exec();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared under the same lock that empties the queue, so no request can slip in
            // afterwards and wait for ever.
            m_pLoop = nullptr;
            m_pWaker = nullptr;
            // What was asked and not served gets its answer: the server goes now.
            for (SRequest* pRequest : m_requests)
            {
                pRequest->strAnswer = QStringLiteral("error the embedded cloud stopped");
                pRequest->bDone = true;
            }
            m_requests.clear();
        }
        m_cvChanged.notify_all();
        m_pServerForServe = nullptr;
    }
}

void CEmbeddedCloud::Serve()
{
    for (;;)
    {
        SRequest* pRequest = nullptr;
        QString strLine;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Serve runs inside loop.exec(), where quit() takes effect; a quit() before exec()
            // would be lost, which is why Stop only wakes the thread. The requests already queued
            // are still answered before the loop ends.
            if (m_bStopRequested && m_pLoop)
                m_pLoop->quit();
            if (m_requests.empty())
                return;
            pRequest = m_requests.front();
            m_requests.pop_front();
            strLine = pRequest->strLine;
        }
        // Without the lock: the server may take its time, and other threads queue meanwhile.
        const QString strAnswer = m_pServerForServe->ExecuteControlLine(strLine);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pRequest->strAnswer = strAnswer;
            // Once this is set and the lock released, the waiting caller may return and its
            // request cease to exist, so pRequest is not touched again.
            pRequest->bDone = true;
        }
        m_cvChanged.notify_all();
    }
}

void CEmbeddedCloud::Stop()
{
    // Not joinable means never started or already stopped, so repeated calls do no harm.
    if (m_thread.joinable())
    {
        {
            // Under the lock: the waker is not gone while it is used.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopRequested = true;
            if (m_pWaker)
                m_pWaker->Wake();
        }
        m_thread.join();
    }
    // After the join, because the server may use the certificate files until its thread has ended.
    m_pCertificates.reset();
    m_url.clear();
}

QString CEmbeddedCloud::CaFile() const
{
    return m_pCertificates ? m_pCertificates->CaFile() : QString();
}

QString CEmbeddedCloud::ExecuteControlLine(const QString& strLine)
{
    // Lives on this thread's stack while the queue holds its address; waiting for bDone keeps it
    // alive as long as the simulator's thread needs it.
    SRequest request;
    request.strLine = strLine;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_pWaker)
        return QStringLiteral("error the embedded cloud is not running");
    m_requests.push_back(&request);
    m_pWaker->Wake();
    m_cvChanged.wait(lock, [&] { return request.bDone; });
    return request.strAnswer;
}

} // namespace NolvekHost

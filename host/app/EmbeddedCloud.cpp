#include "EmbeddedCloud.h"

#include "DemoCertificates.h"

#include <cloudsim/CloudServer.h>

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace NolvekHost
{

CEmbeddedCloud::CEmbeddedCloud() = default;

CEmbeddedCloud::~CEmbeddedCloud()
{
    Stop();
}

bool CEmbeddedCloud::Start(const QByteArray& scenario, QString& strError)
{
    Stop();
    auto pCertificates = std::make_unique<CDemoCertificates>();
    if (!pCertificates->Make(strError))
        return false;

    m_pThread = std::make_unique<QThread>();
    m_pThread->setObjectName(QStringLiteral("embedded cloud"));
    m_pContext = std::make_unique<QObject>();
    m_pContext->moveToThread(m_pThread.get());
    m_pThread->start();

    // Blocking is safe: the cloud's thread never waits for this one.
    bool bListening = false;
    QUrl url;
    QMetaObject::invokeMethod(
        m_pContext.get(),
        [&]
        {
            auto pServer = std::make_unique<CloudSim::CCloudServer>();
            QString strReason;
            if (!pServer->LoadScenario(scenario, &strReason))
            {
                strError = QStringLiteral("the embedded cloud's scenario does not load: %1").arg(strReason);
                return;
            }
            if (!pServer->Listen(QHostAddress::LocalHost, 0, pCertificates->ServerCertFile(),
                                 pCertificates->ServerKeyFile(), &strReason))
            {
                strError = QStringLiteral("the embedded cloud cannot listen: %1").arg(strReason);
                return;
            }
            url = pServer->Url();
            m_pServer = pServer.release();
            bListening = true;
        },
        Qt::BlockingQueuedConnection);
    if (!bListening)
    {
        Stop();
        return false;
    }
    m_pCertificates = std::move(pCertificates);
    m_url = url;
    return true;
}

void CEmbeddedCloud::Stop()
{
    if (m_pThread)
    {
        if (m_pServer)
        {
            QMetaObject::invokeMethod(
                m_pContext.get(), [this] { delete std::exchange(m_pServer, nullptr); },
                Qt::BlockingQueuedConnection);
        }
        m_pThread->quit();
        m_pThread->wait();
    }
    // The context goes once its thread has ended: no event of it is left to deliver.
    m_pContext.reset();
    m_pThread.reset();
    m_pCertificates.reset();
    m_url.clear();
}

QString CEmbeddedCloud::CaFile() const
{
    return m_pCertificates ? m_pCertificates->CaFile() : QString();
}

QString CEmbeddedCloud::ExecuteControlLine(const QString& strLine)
{
    QString strAnswer = QStringLiteral("error the embedded cloud is not running");
    if (m_pServer)
        QMetaObject::invokeMethod(
            m_pContext.get(), [&] { strAnswer = m_pServer->ExecuteControlLine(strLine); },
            Qt::BlockingQueuedConnection);
    return strAnswer;
}

} // namespace NolvekHost

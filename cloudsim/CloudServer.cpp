#include "CloudServer.h"

#include "CloudSimLog.h"
#include "CloudState.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

namespace CloudSim
{

namespace
{
bool Fail(QString* pError, const QString& strError)
{
    if (pError)
        *pError = strError;
    return false;
}

bool ReadFile(const QString& strPath, QByteArray* pData, QString* pError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(pError, QStringLiteral("cannot read %1: %2").arg(strPath, file.errorString()));
    *pData = file.readAll();
    return true;
}

bool MakeSslConfiguration(const QString& strCertFile, const QString& strKeyFile, QSslConfiguration* pConfig,
                          QString* pError)
{
    QByteArray certData;
    QByteArray keyData;
    if (!ReadFile(strCertFile, &certData, pError) || !ReadFile(strKeyFile, &keyData, pError))
        return false;
    QList<QSslCertificate> listChain = QSslCertificate::fromData(certData, QSsl::Pem);
    if (listChain.isEmpty())
        return Fail(pError, QStringLiteral("%1 holds no PEM certificate").arg(strCertFile));
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa})
    {
        key = QSslKey(keyData, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return Fail(pError,
                    QStringLiteral("%1 holds no unencrypted PEM private key (EC or RSA)").arg(strKeyFile));

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(listChain); // the first one is the server's own
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // apps do not present certificates
    config.setProtocol(QSsl::TlsV1_2OrLater);
    *pConfig = config;
    return true;
}
} // namespace

CCloudServer::CCloudServer(QObject* pParent)
    : CCloudSignals(pParent), m_pState(std::make_unique<CCloudState>())
{
    Relay(m_pState.get());
}

CCloudServer::~CCloudServer()
{
    if (m_pServer)
        m_pServer->disconnect(this);
    // The state's connections go before the server that accepted their sockets.
    m_pState.reset();
    m_pServer.reset();
}

bool CCloudServer::LoadScenario(const QByteArray& json, QString* pError)
{
    return m_pState->LoadScenario(json, pError);
}

bool CCloudServer::LoadScenarioFile(const QString& strPath, QString* pError)
{
    QByteArray json;
    if (!ReadFile(strPath, &json, pError))
        return false;
    QString strError;
    if (!m_pState->LoadScenario(json, &strError))
        return Fail(pError, QStringLiteral("%1: %2").arg(strPath, strError));
    return true;
}

bool CCloudServer::Listen(const QHostAddress& address, quint16 port, const QString& strCertFile,
                          const QString& strKeyFile, QString* pError)
{
    if (m_pServer && m_pServer->isListening())
        return Fail(pError, QStringLiteral("already listening on %1").arg(Url().toString()));
    if (strCertFile.isEmpty() != strKeyFile.isEmpty())
        return Fail(pError, QStringLiteral("TLS needs both a certificate file and a key file"));
    const bool bSecure = !strCertFile.isEmpty();
    if (!bSecure && !address.isLoopback())
        return Fail(pError,
                    QStringLiteral("refusing plain WebSocket on %1: without a certificate and key the "
                                   "simulator listens on a loopback address only")
                        .arg(address.toString()));

    auto pServer = std::make_unique<QWebSocketServer>(QStringLiteral("corvane-cloudsim"),
                                                      bSecure ? QWebSocketServer::SecureMode
                                                              : QWebSocketServer::NonSecureMode);
    if (bSecure)
    {
        QSslConfiguration config;
        if (!MakeSslConfiguration(strCertFile, strKeyFile, &config, pError))
            return false;
        pServer->setSslConfiguration(config);
        connect(pServer.get(), &QWebSocketServer::sslErrors, this,
                [](const QList<QSslError>& listErrors)
                {
                    for (const QSslError& error : listErrors)
                        qCInfo(lcCloudSim).noquote() << "TLS:" << error.errorString();
                });
    }
    if (!pServer->listen(address, port))
        return Fail(pError, QStringLiteral("cannot listen on %1 port %2: %3")
                                .arg(address.toString())
                                .arg(port)
                                .arg(pServer->errorString()));
    connect(pServer.get(), &QWebSocketServer::newConnection, this, &CCloudServer::OnNewConnection);
    m_pServer = std::move(pServer);
    m_address = address;
    m_bSecure = bSecure;
    qCInfo(lcCloudSim).noquote() << "listening on" << Url().toString();
    return true;
}

bool CCloudServer::IsListening() const
{
    return m_pServer && m_pServer->isListening();
}

QUrl CCloudServer::Url() const
{
    if (!IsListening())
        return {};
    QUrl url;
    url.setScheme(m_bSecure ? QStringLiteral("wss") : QStringLiteral("ws"));
    const bool bAnyAddress = m_address == QHostAddress::Any || m_address == QHostAddress::AnyIPv4 ||
                             m_address == QHostAddress::AnyIPv6;
    // A certificate names hosts, not the address we happen to bind.
    if (m_bSecure && (m_address.isLoopback() || bAnyAddress))
        url.setHost(QStringLiteral("localhost"));
    else
        url.setHost(m_address.toString());
    url.setPort(m_pServer->serverPort());
    return url;
}

QString CCloudServer::ExecuteControlLine(const QString& strLine)
{
    return m_pState->ExecuteControlLine(strLine);
}

void CCloudServer::SetIdleTimeoutMs(int iMs)
{
    m_pState->SetIdleTimeoutMs(iMs);
}

void CCloudServer::Close()
{
    if (m_pServer)
    {
        m_pServer->disconnect(this);
        m_pServer->close();
        m_pServer.reset();
    }
    m_pState->DropAll();
}

void CCloudServer::OnNewConnection()
{
    while (m_pServer->hasPendingConnections())
    {
        std::unique_ptr<QWebSocket> pSocket(m_pServer->nextPendingConnection());
        // The socket's lifetime is ours from here, not the server's.
        pSocket->setParent(nullptr);
        m_pState->Accept(std::move(pSocket));
    }
}

} // namespace CloudSim

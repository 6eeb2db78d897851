/*
 * Puts the simulated cloud on a network port. A TCP acceptor takes connections and runs TLS, hands
 * each ready socket to a WebSocket server for the upgrade, and OnNewConnection() passes the
 * finished WebSocket to the cloud state, which owns it from then on. Listen() builds the acceptor
 * and the WebSocket server, and Close() destroys both but keeps the state, so Listen() can be
 * called again with the same scenario. The timeout and connection limit are also stored here, so
 * they can be set before Listen() and survive Close().
 */
#include "CloudServer.h"

#include "CloudSimLog.h"
#include "CloudState.h"
#include "TcpAcceptor.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace CloudSim
{

namespace
{
// Always returns false, so a caller can store the reason and leave in one return statement. A null
// pError just drops the text.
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

// A key that is not the certificate's own would let the simulator start and then fail every TLS
// handshake, which clients only see as a connection that hangs or drops.
bool KeyBelongsToCertificate(const QByteArray& certData, const QByteArray& keyData)
{
    using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
    // Both BIOs read straight from the byte arrays without copying, so the arrays have to outlive
    // them.
    BioPtr pCertBio(BIO_new_mem_buf(certData.constData(), certData.size()), &BIO_free);
    BioPtr pKeyBio(BIO_new_mem_buf(keyData.constData(), keyData.size()), &BIO_free);
    if (!pCertBio || !pKeyBio)
        return false;
    std::unique_ptr<X509, decltype(&X509_free)> pCert(
        PEM_read_bio_X509(pCertBio.get(), nullptr, nullptr, nullptr), &X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pKey(
        PEM_read_bio_PrivateKey(pKeyBio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // Data that does not parse gives a null pointer, and the && stops before the check sees it.
    // The caller gets the same false as for a mismatch.
    return pCert && pKey && X509_check_private_key(pCert.get(), pKey.get()) == 1;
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
    // QSslKey has to be told the algorithm and is null when the data does not fit it, so each is
    // tried in turn: an RSA key gives a null key on the first pass and loads on the second.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa})
    {
        key = QSslKey(keyData, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return Fail(pError,
                    QStringLiteral("%1 holds no unencrypted PEM private key (EC or RSA)").arg(strKeyFile));
    if (!KeyBelongsToCertificate(certData, keyData))
        return Fail(pError,
                    QStringLiteral("the key in %1 does not belong to the certificate in %2 (the first "
                                   "certificate of the file must be the server's own)")
                        .arg(strKeyFile, strCertFile));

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
    : CCloudSignals(pParent), m_pState(std::make_unique<CCloudState>()),
      m_iMaxConnections(CTcpAcceptor::kDefaultMaxConnections)
{
    Relay(m_pState.get());
}

CCloudServer::~CCloudServer()
{
    // Cut first, so that no newConnection can call OnNewConnection() while the members it uses are
    // being reset.
    if (m_pServer)
        m_pServer->disconnect(this);
    if (m_pAcceptor)
        m_pAcceptor->disconnect(this);
    // The state's connections go before the servers that accepted their sockets.
    m_pState.reset();
    m_pServer.reset();
    m_pAcceptor.reset();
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

// Members change only after every step that can fail, so a failed call leaves the server not
// listening and free to try again. Port 0 lets the system choose a free port, which Url() then
// reports.
bool CCloudServer::Listen(const QHostAddress& address, quint16 port, const QString& strCertFile,
                          const QString& strKeyFile, QString* pError)
{
    if (IsListening())
        return Fail(pError, QStringLiteral("already listening on %1").arg(Url().toString()));
    // Unequal means just one of the two was given, for example a certificate path with an empty
    // key path (false != true). Both empty selects plain WebSocket, both set selects TLS.
    if (strCertFile.isEmpty() != strKeyFile.isEmpty())
        return Fail(pError, QStringLiteral("TLS needs both a certificate file and a key file"));
    const bool bSecure = !strCertFile.isEmpty();
    // The wildcard addresses are not loopback either, so plain WebSocket on all interfaces is
    // refused too.
    if (!bSecure && !address.isLoopback())
        return Fail(pError,
                    QStringLiteral("refusing plain WebSocket on %1: without a certificate and key the "
                                   "simulator listens on a loopback address only")
                        .arg(address.toString()));

    std::optional<QSslConfiguration> tlsConfig;
    if (bSecure)
    {
        QSslConfiguration config;
        if (!MakeSslConfiguration(strCertFile, strKeyFile, &config, pError))
            return false;
        tlsConfig = config;
    }
    auto pAcceptor = std::make_unique<CTcpAcceptor>();
    // Empty for plain WebSocket. The limits are set before listen(), so they hold from the first
    // connection on.
    pAcceptor->SetTls(tlsConfig);
    pAcceptor->SetMaxConnections(m_iMaxConnections);
    pAcceptor->SetHandshakeTimeoutMs(m_iIdleTimeoutMs);
    if (!pAcceptor->listen(address, port))
        return Fail(pError, QStringLiteral("cannot listen on %1 port %2: %3")
                                .arg(address.toString())
                                .arg(port)
                                .arg(pAcceptor->errorString()));
    // The acceptor has done TLS already: the WebSocket server only runs the upgrade, so it is in
    // non-secure mode whichever the connection is.
    auto pServer = std::make_unique<QWebSocketServer>(QStringLiteral("corvane-cloudsim"),
                                                      QWebSocketServer::NonSecureMode);
    pServer->setHandshakeTimeout(std::chrono::milliseconds(m_iIdleTimeoutMs));
    connect(pAcceptor.get(), &CTcpAcceptor::SignalReady, pServer.get(), &QWebSocketServer::handleConnection);
    connect(pServer.get(), &QWebSocketServer::newConnection, this, &CCloudServer::OnNewConnection);
    m_pAcceptor = std::move(pAcceptor);
    m_pServer = std::move(pServer);
    m_address = address;
    m_bSecure = bSecure;
    qCInfo(lcCloudSim).noquote() << "listening on" << Url().toString();
    return true;
}

bool CCloudServer::IsListening() const
{
    return m_pAcceptor && m_pAcceptor->isListening();
}

// Empty while not listening. With TLS, a loopback or wildcard address turns into the host name
// localhost; any other address is used as it was given to Listen().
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
    // Asked from the acceptor, because the port passed to Listen() may have been 0.
    url.setPort(m_pAcceptor->serverPort());
    return url;
}

QString CCloudServer::ExecuteControlLine(const QString& strLine)
{
    return m_pState->ExecuteControlLine(strLine);
}

// One value serves three stages: the state uses it for connections it accepts, the acceptor and
// the WebSocket server for their handshakes. The stored copy is for a later Listen(), which builds
// the latter two anew.
void CCloudServer::SetIdleTimeoutMs(int iMs)
{
    m_iIdleTimeoutMs = iMs;
    m_pState->SetIdleTimeoutMs(iMs);
    if (m_pAcceptor)
        m_pAcceptor->SetHandshakeTimeoutMs(iMs);
    if (m_pServer)
        m_pServer->setHandshakeTimeout(std::chrono::milliseconds(iMs));
}

void CCloudServer::SetMaxConnections(int iMax)
{
    m_iMaxConnections = iMax;
    if (m_pAcceptor)
        m_pAcceptor->SetMaxConnections(iMax);
}

void CCloudServer::SetTokenGraceMs(qint64 iMs)
{
    m_pState->SetTokenGraceMs(iMs);
}

void CCloudServer::SetEventBacklog(int iCapacity)
{
    m_pState->SetEventBacklog(iCapacity);
}

int CCloudServer::OpenConnections() const
{
    return m_pAcceptor ? m_pAcceptor->OpenConnections() : 0;
}

// Stops new connections first, then drops the existing ones, then destroys the two servers. With
// both pointers null, as on a second call, only DropAll() is left to run.
void CCloudServer::Close()
{
    if (m_pAcceptor)
    {
        m_pAcceptor->disconnect(this);
        m_pAcceptor->close();
    }
    if (m_pServer)
    {
        m_pServer->disconnect(this);
        m_pServer->close();
    }
    m_pState->DropAll();
    // Sockets still in a handshake belong to these two and go with them; connections already
    // made hold their own sockets.
    m_pServer.reset();
    m_pAcceptor.reset();
}

void CCloudServer::OnNewConnection()
{
    // Emptied in a loop, so that connections queued up behind one signal are not left waiting.
    while (m_pServer->hasPendingConnections())
    {
        std::unique_ptr<QWebSocket> pSocket(m_pServer->nextPendingConnection());
        // The socket's lifetime is ours from here, not the server's, and its TCP socket goes
        // with it.
        pSocket->setParent(nullptr);
        // Has to come before Accept(): the move there leaves pSocket null, and the peer address
        // and port could no longer be read.
        m_pAcceptor->GiveSocketTo(pSocket.get(), pSocket->peerAddress(), pSocket->peerPort());
        m_pState->Accept(std::move(pSocket));
    }
}

} // namespace CloudSim

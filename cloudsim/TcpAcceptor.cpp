#include "TcpAcceptor.h"

#include "CloudSimLog.h"

#include <QSslSocket>
#include <QTimer>

namespace CloudSim
{

namespace
{
// Holds one place of the count for as long as its parent socket lives.
class COpenPlace : public QObject
{
public:
    COpenPlace(std::shared_ptr<int> pOpen, QObject* pSocket) : QObject(pSocket), m_pOpen(std::move(pOpen))
    {
        ++*m_pOpen;
    }
    ~COpenPlace() override { --*m_pOpen; }

private:
    // Shared, so that a socket that outlives the acceptor still has a count to give back to.
    std::shared_ptr<int> m_pOpen;
};
} // namespace

CTcpAcceptor::CTcpAcceptor(QObject* pParent) : QTcpServer(pParent), m_pOpen(std::make_shared<int>(0)) {}

bool CTcpAcceptor::GiveSocketTo(QObject* pOwner, const QHostAddress& peerAddress, quint16 iPeerPort)
{
    for (QSslSocket* pSocket : findChildren<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (pSocket->peerPort() == iPeerPort && pSocket->peerAddress() == peerAddress)
        {
            pSocket->setParent(pOwner);
            return true;
        }
    }
    return false;
}

void CTcpAcceptor::incomingConnection(qintptr iDescriptor)
{
    // A QSslSocket either way: without encryption started it is a plain TCP socket.
    auto* pSocket = new QSslSocket(this);
    if (!pSocket->setSocketDescriptor(iDescriptor))
    {
        qCInfo(lcCloudSim).noquote() << "cannot take an accepted socket:" << pSocket->errorString();
        delete pSocket;
        return;
    }
    if (*m_pOpen >= m_iMaxConnections)
    {
        // Cheapest for both sides: no TLS, no upgrade, the client sees the connection end at once.
        qCInfo(lcCloudSim) << "refusing a connection:" << *m_pOpen << "open, the cap is" << m_iMaxConnections;
        pSocket->abort();
        delete pSocket;
        return;
    }
    // A child of the socket, not a connection to its destroyed(): a QWebSocket cuts every
    // connection of the socket it is given.
    new COpenPlace(m_pOpen, pSocket);
    // One that went before it was given away (a failed upgrade) would stay here for good.
    connect(pSocket, &QAbstractSocket::disconnected, this,
            [this, pSocket]()
            {
                if (pSocket->parent() == this)
                    pSocket->deleteLater();
            });
    pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A peer that connects and never finishes its handshakes must not hold a place for ever. One
    // deadline for TLS and the WebSocket upgrade together: the socket is still ours until the
    // upgrade has made a QWebSocket of it (the WebSocket server's own timeout does not cover a
    // peer that sends no request at all).
    QTimer::singleShot(m_iHandshakeTimeoutMs, pSocket,
                       [this, pSocket]()
                       {
                           if (pSocket->parent() != this)
                               return;
                           qCInfo(lcCloudSim) << "closing a connection whose handshake did not finish within"
                                              << m_iHandshakeTimeoutMs << "ms";
                           pSocket->abort();
                           pSocket->deleteLater();
                       });

    if (!m_tlsConfig)
    {
        emit SignalReady(pSocket);
        return;
    }
    pSocket->setSslConfiguration(*m_tlsConfig);
    // Each TLS watcher has the socket as its context, so one disconnect ends them all and leaves
    // the count above alone.
    connect(pSocket, &QSslSocket::encrypted, pSocket,
            [this, pSocket]()
            {
                // From here the WebSocket server watches it (and times out a missing upgrade).
                pSocket->disconnect(pSocket);
                emit SignalReady(pSocket);
            });
    connect(pSocket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), pSocket,
            [](const QList<QSslError>& listErrors)
            {
                for (const QSslError& error : listErrors)
                    qCInfo(lcCloudSim).noquote() << "TLS:" << error.errorString();
            });
    connect(pSocket, &QAbstractSocket::errorOccurred, pSocket,
            [pSocket](QAbstractSocket::SocketError)
            {
                qCInfo(lcCloudSim).noquote() << "TLS handshake failed:" << pSocket->errorString();
                pSocket->abort();
                pSocket->deleteLater();
            });
    pSocket->startServerEncryption();
}

} // namespace CloudSim

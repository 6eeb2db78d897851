#include "TcpAcceptor.h"

#include "CloudSimLog.h"

#include <QSslSocket>
#include <QTimer>

namespace CloudSim
{

CTcpAcceptor::CTcpAcceptor(QObject* pParent) : QTcpServer(pParent) {}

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
    if (m_iOpen >= m_iMaxConnections)
    {
        // Cheapest for both sides: no TLS, no upgrade, the client sees the connection end at once.
        qCInfo(lcCloudSim) << "refusing a connection:" << m_iOpen << "open, the cap is" << m_iMaxConnections;
        pSocket->abort();
        delete pSocket;
        return;
    }
    ++m_iOpen;
    connect(pSocket, &QObject::destroyed, this, [this]() { --m_iOpen; });
    pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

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
    // A peer that connects and never finishes its handshake must not hold a place for ever.
    QTimer::singleShot(m_iHandshakeTimeoutMs, pSocket,
                       [pSocket]()
                       {
                           if (pSocket->isEncrypted())
                               return;
                           qCInfo(lcCloudSim) << "closing a connection whose TLS handshake did not finish";
                           pSocket->abort();
                           pSocket->deleteLater();
                       });
    pSocket->startServerEncryption();
}

} // namespace CloudSim

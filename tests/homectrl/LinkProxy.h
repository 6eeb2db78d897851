#pragma once
// CLinkProxy stands between the client and the cloud on 127.0.0.1 and passes bytes both ways, so
// that a test can make the links that are open go silent without closing them: the way a network
// path dies (a router gone, a cable pulled) and what only the heartbeats can find. TLS passes
// through untouched; connections opened after Silence() flow as usual.
//
// Thread rules: the test's main thread only.

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <vector>

class CLinkProxy
{
public:
    explicit CLinkProxy(quint16 iCloudPort) : m_iCloudPort(iCloudPort)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() { OnConnection(); });
    }

    bool Listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    // The cloud's URL with the proxy's port in place of its own.
    QUrl Through(QUrl cloudUrl) const
    {
        cloudUrl.setPort(m_server.serverPort());
        return cloudUrl;
    }
    // From now on nothing more passes on the links open now, in either direction.
    void Silence()
    {
        for (const std::unique_ptr<SLink>& pLink : m_listLinks)
            pLink->bSilent = true;
    }

private:
    struct SLink
    {
        QPointer<QTcpSocket> pClient;
        std::unique_ptr<QTcpSocket> pCloud = std::make_unique<QTcpSocket>();
        bool bSilent = false;
    };

    void OnConnection()
    {
        m_listLinks.push_back(std::make_unique<SLink>());
        SLink* pLink = m_listLinks.back().get();
        pLink->pClient = m_server.nextPendingConnection(); // a child of the server
        QTcpSocket* pClient = pLink->pClient;
        QTcpSocket* pCloud = pLink->pCloud.get();
        // Bytes from the client wait in its socket until the cloud side is connected.
        auto pass = [pLink](QTcpSocket* pFrom, QTcpSocket* pTo)
        {
            if (pLink->bSilent || pTo->state() != QAbstractSocket::ConnectedState)
                return;
            pTo->write(pFrom->readAll());
        };
        QObject::connect(pClient, &QTcpSocket::readyRead, pCloud, [=]() { pass(pClient, pCloud); });
        QObject::connect(pCloud, &QTcpSocket::readyRead, pClient, [=]() { pass(pCloud, pClient); });
        QObject::connect(pCloud, &QTcpSocket::connected, pClient, [=]() { pass(pClient, pCloud); });
        QObject::connect(pClient, &QTcpSocket::disconnected, pCloud,
                         [pLink, pCloud]()
                         {
                             if (!pLink->bSilent)
                                 pCloud->disconnectFromHost();
                         });
        QObject::connect(pCloud, &QTcpSocket::disconnected, pClient,
                         [pLink, pClient]()
                         {
                             if (!pLink->bSilent)
                                 pClient->disconnectFromHost();
                         });
        pCloud->connectToHost(QHostAddress::LocalHost, m_iCloudPort);
    }

    quint16 m_iCloudPort;
    QTcpServer m_server;
    // Destroyed before the server, whose children the client sides are.
    std::vector<std::unique_ptr<SLink>> m_listLinks;
};

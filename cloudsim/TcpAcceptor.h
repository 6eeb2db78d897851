#pragma once
// CTcpAcceptor accepts the simulator's TCP connections and makes each ready for the WebSocket
// upgrade: it switches Nagle's algorithm off, runs the TLS handshake when the cloud serves TLS,
// and keeps the number of open connections under a cap.
//
// Why the simulator accepts by itself instead of leaving it to QWebSocketServer: the option must
// be set before the TLS handshake starts. With Nagle on, TLS 1.3 costs every connection about
// 40 ms: the server's session tickets and then its upgrade answer go out as two small segments,
// and the second one waits for the client's delayed ACK of the first.
//
// Ownership: every socket it accepts is its Qt child until GiveSocketTo() hands it to the
// QWebSocket made from it (a QWebSocket uses the socket it is given but never deletes it). A
// socket that ends before that (a failed TLS handshake, a refused upgrade, or TLS and upgrade
// not done within the handshake timeout) is deleted here. A socket counts as open until it is
// destroyed.
//
// Thread rules: lives on one thread with an event loop; not thread-safe.

#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <memory>
#include <optional>

class QTcpSocket;

namespace CloudSim
{

class CTcpAcceptor : public QTcpServer
{
    Q_OBJECT

public:
    // 256 panels with a panel-data connection and an event stream each, and room for reconnects.
    static constexpr int kDefaultMaxConnections = 1024;
    static constexpr int kDefaultHandshakeTimeoutMs = 10000;

    explicit CTcpAcceptor(QObject* pParent = nullptr);

    // TLS for connections accepted from now on; without it they are plain TCP.
    void SetTls(const std::optional<QSslConfiguration>& config) { m_tlsConfig = config; }
    // Connections beyond the cap are closed at once, before any handshake.
    void SetMaxConnections(int iMax) { m_iMaxConnections = iMax; }
    int MaxConnections() const { return m_iMaxConnections; }
    void SetHandshakeTimeoutMs(int iMs) { m_iHandshakeTimeoutMs = iMs; }
    // Accepted sockets not yet destroyed, those in the TLS handshake included.
    int OpenConnections() const { return *m_pOpen; }
    // Makes pOwner the parent of the accepted socket with that peer, so that the socket dies with
    // it; false when there is none.
    bool GiveSocketTo(QObject* pOwner, const QHostAddress& peerAddress, quint16 iPeerPort);

signals:
    // The socket is connected, encrypted when TLS is on, and has TCP_NODELAY set.
    void SignalReady(QTcpSocket* pSocket);

protected:
    void incomingConnection(qintptr iDescriptor) override;

private:
    std::optional<QSslConfiguration> m_tlsConfig;
    int m_iMaxConnections = kDefaultMaxConnections;
    int m_iHandshakeTimeoutMs = kDefaultHandshakeTimeoutMs;
    std::shared_ptr<int> m_pOpen;
};

} // namespace CloudSim

#pragma once
// CCloudSocket is one WebSocket connection to the panel cloud: it opens the URL with the TLS
// settings it was given, enforces the message size bound, turns text frames into UTF-8 byte arrays
// and reduces everything that can go wrong to one SignalFailed, emitted at most once.
//
// Why it exists: the application may close a connection from inside any of the client's signals,
// which run inside this socket's own signals. Dispose() therefore stops every signal at once and
// deletes the socket only when none of its signals is on the stack (deleteLater otherwise).
//
// Its signals are not emitted from inside the WebSocket's own: what the socket reports (opened,
// each frame, the end) goes through the thread's CDeliveryQueue, in the order it was reported, so
// that the frames of many connections are handed on a couple of milliseconds' worth per pass of
// the event loop rather than all in one pass. Open goes through the thread's CConnectionGate, so
// that the TLS handshakes of many connections opened at once run one after another.
//
//   std::unique_ptr<CCloudSocket> pSocket = std::make_unique<CCloudSocket>(sslConfiguration);
//   connect(pSocket.get(), &CCloudSocket::SignalFrame, ...);
//   pSocket->Open(url);
//   ...
//   CCloudSocket::Dispose(std::move(pSocket));   // no signal after this line
//
// Thread rules: create, use and dispose on one thread; all signals are emitted on it. The object
// has no Qt parent: its owner holds it in a std::unique_ptr and hands it to Dispose.

#include <homectrl/HomeControlExport.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

#include <deque>
#include <memory>

class QWebSocket;

namespace HomeCtrl
{

class CConnectionGate;
class CDeliveryQueue;

class HOMECTRL_EXPORT CCloudSocket : public QObject
{
    Q_OBJECT
public:
    enum class Failure
    {
        ConnectionLost, // could not connect, or the connection ended
        Tls,            // the TLS handshake failed (certificate not trusted, wrong host name)
        UnknownData     // binary frame, over-size message, invalid UTF-8, WebSocket protocol error
    };
    Q_ENUM(Failure)

    explicit CCloudSocket(const QSslConfiguration& sslConfiguration);
    ~CCloudSocket() override;
    CCloudSocket(const CCloudSocket&) = delete;
    CCloudSocket& operator=(const CCloudSocket&) = delete;

    // Opens now, or once the thread's earlier openings have had their interval.
    void Open(const QUrl& url);
    // True when the whole message was handed to the socket.
    bool Send(const QByteArray& text);

    // Ends the connection without any further signal. Safe from inside any of its signals.
    static void Dispose(std::unique_ptr<CCloudSocket> pSocket);

signals:
    void SignalOpened();
    void SignalFrame(const QByteArray& frame);
    void SignalFailed(HomeCtrl::CCloudSocket::Failure eFailure);

private:
    void OnConnected();
    void OnTextMessage(const QString& strMessage);
    void OnBinaryMessage();
    void OnSocketError(QAbstractSocket::SocketError eError);
    void OnDisconnected();
    void OnSslErrors(const QList<QSslError>& errors);
    // What the socket reported, waiting for its turn on the thread's delivery queue (one ticket
    // each, in order); handed on unless the socket has finished by then.
    struct Report
    {
        enum class EKind
        {
            kOpened,
            kFrame,
            kFailed
        };
        EKind eKind;
        QByteArray frame; // kFrame
        Failure eFailure; // kFailed
    };
    // Frames larger than this are handed on alone in a pass of the event loop.
    static constexpr int kHeavyFrameBytes = 4096;
    void Queue(Report report);
    void HandOnNext();
    void Fail(Failure eFailure);
    void FailFromClose();
    void Shutdown();

    // Counts this object's slots on the stack: only at zero may the socket be deleted now.
    class CDispatchScope;

    QWebSocket* m_pSocket = nullptr;          // child of this object
    std::shared_ptr<CConnectionGate> m_pGate; // the thread's, shared by its sockets
    std::shared_ptr<CDeliveryQueue> m_pQueue; // the thread's, shared by its sockets
    int m_iDispatchDepth = 0;
    bool m_bEnded = false;    // an end was reported or the socket shut down: nothing more is queued
    bool m_bFinished = false; // failed or shut down: nothing more is emitted
    bool m_bTlsFailed = false;
    std::deque<Report> m_reports; // not yet handed on, oldest first
};

} // namespace HomeCtrl

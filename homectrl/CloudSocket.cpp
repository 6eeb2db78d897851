#include "CloudSocket.h"

#include "CloudMessage.h"
#include "ConnectionGate.h"
#include "DeliveryQueue.h"
#include "HomeControlLogging.h"

#include <QWebSocket>

namespace HomeCtrl
{

class CCloudSocket::CDispatchScope
{
public:
    explicit CDispatchScope(CCloudSocket* pSocket) : m_pSocket(pSocket) { ++m_pSocket->m_iDispatchDepth; }
    ~CDispatchScope() { --m_pSocket->m_iDispatchDepth; }
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;

private:
    CCloudSocket* m_pSocket;
};

CCloudSocket::CCloudSocket(const QSslConfiguration& sslConfiguration)
    : m_pSocket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)),
      m_pGate(CConnectionGate::ForThisThread()), m_pQueue(CDeliveryQueue::ForThisThread())
{
    m_pSocket->setSslConfiguration(sslConfiguration);
    // Qt refuses larger frames and messages itself, before buffering them, and closes the
    // connection with a protocol close code that OnDisconnected recognises.
    m_pSocket->setMaxAllowedIncomingFrameSize(CCloudMessage::kMaxMessageBytes);
    m_pSocket->setMaxAllowedIncomingMessageSize(CCloudMessage::kMaxMessageBytes);

    connect(m_pSocket, &QWebSocket::connected, this, &CCloudSocket::OnConnected);
    connect(m_pSocket, &QWebSocket::textMessageReceived, this, &CCloudSocket::OnTextMessage);
    connect(m_pSocket, &QWebSocket::binaryMessageReceived, this, &CCloudSocket::OnBinaryMessage);
    connect(m_pSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &CCloudSocket::OnSocketError);
    connect(m_pSocket, &QWebSocket::disconnected, this, &CCloudSocket::OnDisconnected);
    connect(m_pSocket, &QWebSocket::sslErrors, this, &CCloudSocket::OnSslErrors);
}

CCloudSocket::~CCloudSocket()
{
    // The socket may still emit while it is torn down; none of that may reach a half-destroyed
    // object.
    m_pSocket->disconnect(this);
}

void CCloudSocket::Open(const QUrl& url)
{
    m_pGate->Open(this,
                  [this, url]
                  {
                      // Disposed while it waited (the deletion may still be pending).
                      if (!m_bEnded)
                          m_pSocket->open(url);
                  });
}

bool CCloudSocket::Send(const QByteArray& text)
{
    if (m_bFinished || m_pSocket->state() != QAbstractSocket::ConnectedState)
        return false;
    return m_pSocket->sendTextMessage(QString::fromUtf8(text)) == text.size();
}

void CCloudSocket::Dispose(std::unique_ptr<CCloudSocket> pSocket)
{
    if (!pSocket)
        return;
    pSocket->Shutdown();
    if (pSocket->m_iDispatchDepth > 0)
        pSocket.release()->deleteLater();
    // Otherwise no signal of this socket is on the stack and the unique_ptr deletes it now.
}

void CCloudSocket::Shutdown()
{
    m_bFinished = true;
    m_bEnded = true;
    m_reports.clear();
    disconnect(); // every connection of our own signals
    if (m_iDispatchDepth > 0 && m_pSocket->state() == QAbstractSocket::ConnectedState)
    {
        // Deletion waits for the event loop; the close frame tells the peer at once. Closing from
        // inside the socket's signals is allowed, deleting it is not.
        m_pSocket->disconnect(this);
        m_pSocket->close(QWebSocketProtocol::CloseCodeNormal);
    }
}

void CCloudSocket::Queue(Report report)
{
    // Through the thread's queue, in the order the socket reported them: the frames before the
    // end that followed them, and every handler outside the socket's own signals. The ticket names
    // only this socket, so a frame costs no allocation of its own on the way.
    // A large frame (a list of a hundred items or more) costs its handler a millisecond or more:
    // it gets a turn of its own.
    const CDeliveryQueue::EWeight eWeight = report.frame.size() > kHeavyFrameBytes
                                                ? CDeliveryQueue::EWeight::kHeavy
                                                : CDeliveryQueue::EWeight::kLight;
    m_reports.push_back(std::move(report));
    m_pQueue->Post(
        this, [this] { HandOnNext(); }, eWeight);
}

void CCloudSocket::HandOnNext()
{
    CDispatchScope scope(this);
    if (m_reports.empty()) // shut down meanwhile
        return;
    const Report report = std::move(m_reports.front());
    m_reports.pop_front();
    if (m_bFinished)
        return;
    switch (report.eKind)
    {
    case Report::EKind::kOpened:
        emit SignalOpened();
        return;
    case Report::EKind::kFrame:
        emit SignalFrame(report.frame);
        return;
    case Report::EKind::kFailed:
        m_bFinished = true;
        emit SignalFailed(report.eFailure);
        return;
    }
}

void CCloudSocket::Fail(Failure eFailure)
{
    // The first end reported counts: nothing that the socket reports after it is handed on.
    if (m_bEnded)
        return;
    m_bEnded = true;
    Queue(Report{Report::EKind::kFailed, QByteArray(), eFailure});
}

void CCloudSocket::OnConnected()
{
    if (m_bEnded)
        return;
    Queue(Report{Report::EKind::kOpened, QByteArray(), Failure::ConnectionLost});
}

void CCloudSocket::OnTextMessage(const QString& strMessage)
{
    if (m_bEnded)
        return;
    // Qt bounds text messages in UTF-16 units; the protocol bounds UTF-8 bytes, which multi-byte
    // characters make up to three times as many.
    const QByteArray frame = strMessage.toUtf8();
    if (frame.size() > CCloudMessage::kMaxMessageBytes)
    {
        qCDebug(lcHomeCtrl).noquote() << "over-size message refused:" << frame.size() << "bytes";
        Fail(Failure::UnknownData);
        return;
    }
    Queue(Report{Report::EKind::kFrame, frame, Failure::ConnectionLost});
}

void CCloudSocket::OnBinaryMessage()
{
    if (m_bEnded)
        return;
    qCDebug(lcHomeCtrl).noquote() << "binary frame refused";
    Fail(Failure::UnknownData);
}

void CCloudSocket::OnSocketError(QAbstractSocket::SocketError eError)
{
    if (m_bEnded)
        return;
    qCDebug(lcHomeCtrl).noquote() << "socket error" << eError << m_pSocket->errorString();
    switch (eError)
    {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        Fail(Failure::Tls);
        return;
    default:
        break;
    }
    FailFromClose();
}

void CCloudSocket::OnDisconnected()
{
    if (m_bEnded)
        return;
    FailFromClose();
}

void CCloudSocket::FailFromClose()
{
    if (m_bTlsFailed)
    {
        Fail(Failure::Tls);
        return;
    }
    // Qt closes with these codes when it refuses what the peer sent (over-size message, invalid
    // UTF-8, a broken frame); the peer has no reason to use them against a client that sends
    // well-formed messages.
    switch (m_pSocket->closeCode())
    {
    case QWebSocketProtocol::CloseCodeProtocolError:
    case QWebSocketProtocol::CloseCodeDatatypeNotSupported:
    case QWebSocketProtocol::CloseCodeWrongDatatype:
    case QWebSocketProtocol::CloseCodeTooMuchData:
        qCDebug(lcHomeCtrl).noquote() << "connection closed for a protocol fault" << m_pSocket->closeCode();
        Fail(Failure::UnknownData);
        return;
    default:
        Fail(Failure::ConnectionLost);
        return;
    }
}

void CCloudSocket::OnSslErrors(const QList<QSslError>& errors)
{
    // Never ignored: Qt aborts the handshake after this signal and the error signal follows.
    m_bTlsFailed = true;
    for (const QSslError& error : errors)
        qCDebug(lcHomeCtrl).noquote() << "TLS verification failed:" << error.errorString();
}

} // namespace HomeCtrl

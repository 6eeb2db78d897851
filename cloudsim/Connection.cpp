#include "Connection.h"

#include "CloudSimLog.h"
#include "JsonText.h"

#include <QJsonDocument>

namespace CloudSim
{

namespace
{
constexpr int kCloseGuardMs = 5000;
} // namespace

CConnection::CConnection(std::unique_ptr<QWebSocket> pSocket, int iIdleTimeoutMs, QObject* pParent)
    : QObject(pParent), m_pSocket(std::move(pSocket))
{
    // The socket refuses a frame larger than the bound by its header (close code 1009), so no
    // frame beyond it is ever buffered. A message of several smaller frames is refused by
    // OnTextFrame, which counts UTF-8 bytes, with the protocol's unknown-data answer; the
    // socket's own message limit (it counts characters) sits above that only as a backstop, so
    // that the answer does not depend on which of the two checks runs first.
    m_pSocket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_pSocket->setMaxAllowedIncomingMessageSize(2 * kMaxMessageBytes);
    connect(m_pSocket.get(), &QWebSocket::textFrameReceived, this, &CConnection::OnTextFrame);
    connect(m_pSocket.get(), &QWebSocket::textMessageReceived, this, &CConnection::OnTextMessage);
    connect(m_pSocket.get(), &QWebSocket::binaryFrameReceived, this,
            [this](const QByteArray&, bool)
            { RefuseUnknownData(QStringLiteral("binary frames are not part of the protocol")); });
    connect(m_pSocket.get(), &QWebSocket::disconnected, this, &CConnection::OnDisconnected);

    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this,
            [this]()
            {
                qCInfo(lcCloudSim) << "closing a connection that sent nothing for" << m_idleTimer.interval()
                                   << "ms";
                CloseGracefully(QStringLiteral("idle"));
            });
    m_idleTimer.start(iIdleTimeoutMs);

    m_closeGuardTimer.setSingleShot(true);
    connect(&m_closeGuardTimer, &QTimer::timeout, this, &CConnection::Drop);

    // A peer may vanish between the handshake and our taking the socket.
    if (m_pSocket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &CConnection::OnDisconnected, Qt::QueuedConnection);
}

CConnection::~CConnection()
{
    // The socket must not call back into a half-destroyed connection.
    m_pSocket->disconnect(this);
    m_pSocket->abort();
}

void CConnection::SendText(const QString& strText)
{
    if (m_bClosing)
        return;
    m_pSocket->sendTextMessage(strText);
}

void CConnection::SendJson(const QJsonObject& message)
{
    SendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void CConnection::Refuse(const QString& strCode, const QString& strText)
{
    if (m_bClosing)
        return;
    qCInfo(lcCloudSim).noquote() << "refusing"
                                 << (m_strPanelId.isEmpty() ? QStringLiteral("-") : m_strPanelId) << "with"
                                 << strCode << "-" << strText;
    SendJson({{QStringLiteral("msg"), QStringLiteral("error")},
              {QStringLiteral("code"), strCode},
              {QStringLiteral("text"), strText}});
    CloseGracefully(strCode);
}

void CConnection::RefuseUnknownData(const QString& strWhy)
{
    Refuse(QStringLiteral("unknownData"), strWhy);
}

void CConnection::CloseGracefully(const QString& strReason)
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_idleTimer.stop();
    m_pSocket->close(QWebSocketProtocol::CloseCodeNormal, strReason);
    m_closeGuardTimer.start(kCloseGuardMs);
}

void CConnection::Drop()
{
    m_bClosing = true;
    m_idleTimer.stop();
    m_closeGuardTimer.stop();
    m_pSocket->abort();
    // abort() on a socket that already went does not signal again.
    OnDisconnected();
}

void CConnection::OnTextFrame(const QString& strFrame, bool bLastFrame)
{
    if (m_bClosing)
        return;
    // Counted per frame so that a long fragmented message is refused as soon as it is too big.
    m_iMessageBytes += JsonText::Utf8Size(strFrame);
    if (m_iMessageBytes > kMaxMessageBytes)
    {
        RefuseUnknownData(QStringLiteral("message larger than 1 MiB"));
        return;
    }
    if (bLastFrame)
        m_iMessageBytes = 0;
}

void CConnection::OnTextMessage(const QString& strMessage)
{
    if (m_bClosing)
        return;
    m_idleTimer.stop();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(strMessage.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
    {
        RefuseUnknownData(QStringLiteral("a message must be one JSON object"));
        return;
    }
    const QJsonObject message = document.object();
    const QJsonValue kind = message.value(QLatin1String("msg"));
    if (!kind.isString())
    {
        RefuseUnknownData(QStringLiteral("a message needs a string \"msg\""));
        return;
    }
    HandleMessage(message, kind.toString());
}

void CConnection::OnDisconnected()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_bClosing = true;
    m_idleTimer.stop();
    m_closeGuardTimer.stop();
    emit SignalFinished(this);
}

} // namespace CloudSim

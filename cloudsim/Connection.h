#pragma once
// CConnection is what the two endpoints of the simulated cloud share: one accepted WebSocket, the
// protocol's framing rules (text frames of JSON objects with a "msg" kind, at most 1 MiB), the
// idle timeout for a peer that opens and says nothing, and the ways a connection ends: a refusal
// ({"msg":"error",...} then close), a goodbye (close), or a drop (abort, no close frame).
// Subclasses handle the messages of their endpoint.
//
// Ownership: the connection owns its socket. The cloud state owns the connection as a Qt child
// and deletes it later once SignalFinished has been emitted; nothing is sent after a connection
// started to close.
//
// Thread rules: lives on the thread of the server that accepted the socket; not thread-safe.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <memory>

namespace CloudSim
{

class CConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxMessageBytes = 1024 * 1024;

    CConnection(std::unique_ptr<QWebSocket> pSocket, int iIdleTimeoutMs, QObject* pParent);
    ~CConnection() override;

    // Empty until the peer has identified a panel that it may use (login, resume, subscribe).
    const QString& PanelId() const { return m_strPanelId; }
    bool IsClosing() const { return m_bClosing; }

    void SendText(const QString& strText);
    void SendJson(const QJsonObject& message);
    // {"msg":"error","code":strCode,"text":strText}, then a normal close.
    void Refuse(const QString& strCode, const QString& strText);
    void CloseGracefully(const QString& strReason = {});
    // Abrupt end as a dying network would cause it: no close frame.
    void Drop();

signals:
    // Once, when the socket has gone; the connection is of no further use.
    void SignalFinished(CConnection* pConnection);

protected:
    // One well-formed message (a JSON object whose "msg" is a string).
    virtual void HandleMessage(const QJsonObject& message, const QString& strKind) = 0;
    void RefuseUnknownData(const QString& strWhy);
    void SetPanelId(const QString& strPanelId) { m_strPanelId = strPanelId; }

private:
    void OnTextFrame(const QString& strFrame, bool bLastFrame);
    void OnTextMessage(const QString& strMessage);
    void OnDisconnected();

    std::unique_ptr<QWebSocket> m_pSocket;
    QTimer m_idleTimer;
    // Ends a close handshake that the peer never answers.
    QTimer m_closeGuardTimer;
    QString m_strPanelId;
    qsizetype m_iMessageBytes = 0;
    bool m_bClosing = false;
    bool m_bFinished = false;
};

} // namespace CloudSim

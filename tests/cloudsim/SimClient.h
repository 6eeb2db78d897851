#pragma once
// CSimClient is the tests' side of the cloud protocol: a bare WebSocket that records every frame
// the simulator sends, with waits on conditions (never on fixed delays) and a login shortcut for
// tests that are about what comes after it. It knows no protocol rules of its own, so the tests
// assert on exactly what went over the wire.
//
// Thread rules: test main thread only.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <functional>

class CSimClient : public QObject
{
    Q_OBJECT

public:
    // strCaFile: the only trusted root for wss:// (empty for ws://).
    explicit CSimClient(const QString& strCaFile = {}, QObject* pParent = nullptr);
    ~CSimClient() override;

    bool Open(const QUrl& url);
    void Send(const QJsonObject& message);
    void SendText(const QString& strText);
    void SendBinary(const QByteArray& data);

    bool WaitForMessages(int iCount, int iTimeoutMs = 5000);
    bool WaitForClosed(int iTimeoutMs = 5000);
    // Runs the event loop until the predicate holds (checked whenever something arrives) or the
    // time is up; returns the predicate's last value.
    bool WaitUntil(const std::function<bool()>& predicate, int iTimeoutMs = 5000);
    bool IsClosed() const { return m_bClosed; }
    // Empty when the server went without a close frame (all its own closes give a reason).
    QString CloseReason() const { return m_strCloseReason; }

    // Every text frame as received; Messages() holds them parsed (an empty object when a frame
    // was not a JSON object).
    const QStringList& Texts() const { return m_listTexts; }
    const QList<QJsonObject>& Messages() const { return m_listMessages; }
    QStringList Kinds() const;
    QList<QSslError> SslErrors() const { return m_listSslErrors; }

    // hello and login on base + "/panel"; waits for the handshake and the five data messages
    // of the pass. Returns the session token, or an empty text when any of that failed.
    QString Login(const QUrl& base, const QString& strPanelId, const QString& strAppPassword,
                  const QString& strUserCode, const QString& strAppUser = QStringLiteral("Tester"));
    // subscribe on base + "/events", with "after" unless it is undefined; true once "subscribed"
    // and {"count":0} arrived.
    bool Subscribe(const QUrl& base, const QString& strPanelId, const QString& strToken,
                   const QJsonValue& after = QJsonValue(QJsonValue::Undefined));
    // Opens base + "/events" and sends the subscribe, for tests that expect a refusal; true once
    // the server has closed it.
    bool SubscribeRefused(const QUrl& base, const QString& strPanelId, const QString& strToken,
                          const QJsonValue& after = QJsonValue(QJsonValue::Undefined));

    static QUrl Endpoint(const QUrl& base, const QString& strPath);
    static QJsonObject Hello(const QString& strAppUser = QStringLiteral("Tester"));
    static QJsonObject LoginMessage(const QString& strPanelId, const QString& strAppPassword,
                                    const QString& strUserCode);

signals:
    void SignalChanged();

private:
    QWebSocket m_socket;
    QStringList m_listTexts;
    QList<QJsonObject> m_listMessages;
    QList<QSslError> m_listSslErrors;
    bool m_bConnected = false;
    bool m_bClosed = false;
    QString m_strCloseReason;
};

// A frame as the tests write the one they expect (an empty object when the text is not a JSON
// object), and the panel-data or event message that a received "data" or "events" frame is (the
// frame without its "msg").
inline QJsonObject Json(const char* pszText)
{
    return QJsonDocument::fromJson(pszText).object();
}

inline QJsonObject Data(QJsonObject message)
{
    message.remove(QLatin1String("msg"));
    return message;
}

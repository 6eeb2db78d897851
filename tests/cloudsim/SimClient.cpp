/*
 * Drives a WebSocket connection for tests by turning Qt's asynchronous signals into blocking
 * calls. The handlers set in the constructor record flags and incoming texts and then emit
 * SignalChanged; WaitUntil runs a local event loop that rechecks a condition at each such signal,
 * and the opening and waiting methods rest on it. Login and the subscribe helpers script whole
 * exchanges on top, and the token Login returns is what a subscription sends. The flags are only
 * ever set here, so each connection needs a client of its own.
 */
#include "SimClient.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

CSimClient::CSimClient(const QString& strCaFile, QObject* pParent) : QObject(pParent)
{
    // With a file given, its certificates replace the whole CA list, so the system's roots no
    // longer count; an empty path leaves the socket on Qt's defaults.
    if (!strCaFile.isEmpty())
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(strCaFile));
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(config);
    }
    connect(&m_socket, &QWebSocket::connected, this,
            [this]()
            {
                m_bConnected = true;
                emit SignalChanged();
            });
    connect(&m_socket, &QWebSocket::disconnected, this,
            [this]()
            {
                m_bClosed = true;
                m_strCloseReason = m_socket.closeReason();
                emit SignalChanged();
            });
    // Errors are recorded without waking a waiter, and as they are not ignored here the TLS
    // handshake still fails.
    connect(&m_socket, &QWebSocket::sslErrors, this,
            [this](const QList<QSslError>& list) { m_listSslErrors += list; });
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& strText)
            {
                m_listTexts.append(strText);
                // Text that is no JSON object is stored as an empty object, so both lists keep the
                // same length and indexes.
                m_listMessages.append(QJsonDocument::fromJson(strText.toUtf8()).object());
                emit SignalChanged();
            });
}

CSimClient::~CSimClient()
{
    // Destroying a QWebSocket that is still open leaks its goodbye text inside Qt 5.15.
    m_socket.disconnect(this);
    m_socket.abort();
}

bool CSimClient::Open(const QUrl& url)
{
    m_socket.open(url);
    // Either outcome ends the wait. A connection that opened and closed at once still counts as
    // opened; a timeout gives false.
    return WaitUntil([this]() { return m_bConnected || m_bClosed; }) && m_bConnected;
}

void CSimClient::Send(const QJsonObject& message)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void CSimClient::SendText(const QString& strText)
{
    m_socket.sendTextMessage(strText);
}

void CSimClient::SendBinary(const QByteArray& data)
{
    m_socket.sendBinaryMessage(data);
}

// iCount is the total received since construction, so callers add the current size to the number
// they expect.
bool CSimClient::WaitForMessages(int iCount, int iTimeoutMs)
{
    return WaitUntil([&]() { return m_listMessages.size() >= iCount; }, iTimeoutMs);
}

bool CSimClient::WaitForClosed(int iTimeoutMs)
{
    return WaitUntil([this]() { return m_bClosed; }, iTimeoutMs);
}

bool CSimClient::WaitUntil(const std::function<bool()>& predicate, int iTimeoutMs)
{
    // QTest::qWaitFor naps between checks, which adds up over the many round trips of a login.
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the connection's context, so the lambda and its references go when the loop
    // does.
    connect(this, &CSimClient::SignalChanged, &loop,
            [&]()
            {
                if (predicate())
                    loop.quit();
            });
    timer.start(iTimeoutMs);
    loop.exec();
    // Asked again because the loop may have ended by the timer, and a condition met without a
    // signal is noticed only here.
    return predicate();
}

QStringList CSimClient::Kinds() const
{
    QStringList list;
    for (const QJsonObject& message : m_listMessages)
        list.append(message.value(QLatin1String("msg")).toString());
    return list;
}

QUrl CSimClient::Endpoint(const QUrl& base, const QString& strPath)
{
    QUrl url = base;
    url.setPath(strPath);
    return url;
}

QJsonObject CSimClient::Hello(const QString& strAppUser)
{
    return {{"msg", "hello"},         {"appUser", strAppUser}, {"deviceId", "dev-1"}, {"pushId", "push-1"},
            {"appVersion", "1.0"},    {"appType", 6},          {"osVersion", "12"},   {"osName", "Linux"},
            {"networkType", "wired"}, {"appLang", "en"}};
}

QJsonObject CSimClient::LoginMessage(const QString& strPanelId, const QString& strAppPassword,
                                     const QString& strUserCode)
{
    return {{"msg", "login"},
            {"panelId", strPanelId},
            {"appPassword", strAppPassword},
            {"userCode", strUserCode},
            {"saveAppPwd", 0}};
}

QString CSimClient::Login(const QUrl& base, const QString& strPanelId, const QString& strAppPassword,
                          const QString& strUserCode, const QString& strAppUser)
{
    if (!Open(Endpoint(base, QStringLiteral("/panel"))))
        return {};
    const int iFirst = m_listMessages.size();
    Send(Hello(strAppUser));
    if (!WaitForMessages(iFirst + 1))
        return {};
    // Counted from iFirst = 0, the answer to hello is message 0, password 1, subscription 2,
    // handshake 3, and the five data messages 4 to 8: nine in all. Waiting for the last keeps them
    // out of a later count.
    Send(LoginMessage(strPanelId, strAppPassword, strUserCode));
    // password, subscription, handshake, then panel, area, input, output, user
    if (!WaitForMessages(iFirst + 9))
        return {};
    const QJsonObject handshake = m_listMessages.at(iFirst + 3);
    if (handshake.value("msg").toString() != QLatin1String("handshake"))
        return {};
    return handshake.value("token").toString();
}

namespace
{
QJsonObject SubscribeMessage(const QString& strPanelId, const QString& strToken, const QJsonValue& after)
{
    QJsonObject message{{"msg", "subscribe"},
                        {"panelId", strPanelId},
                        {"apns", "apns-1"},
                        {"events", "live"},
                        {"token", strToken}};
    // Only an undefined value omits the key; a JSON null is sent as null.
    if (!after.isUndefined())
        message.insert("after", after);
    return message;
}
} // namespace

// True only when the server closes the connection in time. False can also mean that it never
// opened.
bool CSimClient::SubscribeRefused(const QUrl& base, const QString& strPanelId, const QString& strToken,
                                  const QJsonValue& after)
{
    if (!Open(Endpoint(base, QStringLiteral("/events"))))
        return false;
    Send(SubscribeMessage(strPanelId, strToken, after));
    return WaitForClosed();
}

bool CSimClient::Subscribe(const QUrl& base, const QString& strPanelId, const QString& strToken,
                           const QJsonValue& after)
{
    if (!Open(Endpoint(base, QStringLiteral("/events"))))
        return false;
    const int iFirst = m_listMessages.size();
    Send(SubscribeMessage(strPanelId, strToken, after));
    // The wait comes first because at() needs both messages to exist; a missing or non-zero count
    // gives false.
    return WaitForMessages(iFirst + 2) &&
           m_listMessages.at(iFirst).value("msg") == QLatin1String("subscribed") &&
           m_listMessages.at(iFirst + 1).value("count") == 0;
}

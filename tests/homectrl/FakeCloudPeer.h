#pragma once
// CFakeCloudPeer is a scripted cloud on plain ws://127.0.0.1 for the faults the simulator never
// commits: it logs a client in, sends the frames of its script after the handshake and then
// answers nothing (no ack, no pong) unless told to; it can say nothing at all, refuse every event
// stream or answer each subscription as the test scripts it (a cloud that numbers its events,
// replays, reports losses or sends broken answers), and send any text on its open connections. It
// counts the logins it saw and keeps every subscribe it received, so a test can tell a client that
// gives up from one that keeps trying, and read what each opening of a stream asked for.
//
// Thread rules: the test's main thread only.

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

class CFakeCloudPeer
{
public:
    // What a subscribe is answered with: the frames, then, with bClose, the end of the stream.
    struct SStreamAnswer
    {
        QStringList listFrames;
        bool bClose = false;
    };

    struct SScript
    {
        bool bAnswerLogin = true;       // false: silent from the first byte
        QStringList listAfterHandshake; // frames sent right after the handshake
        bool bRefuseStreams = false;    // every subscribe is answered accessDenied
    };

    // Answers the iSubscription-th subscribe (from 1).
    using StreamAnswerer = std::function<SStreamAnswer(int iSubscription, const QJsonObject& subscribe)>;

    static SStreamAnswer Refusal()
    {
        return {{R"({"msg":"error","code":"accessDenied","text":"no session"})"}, true};
    }

    // A full pass of a panel with one area, one zone and one output.
    static QStringList FullPass()
    {
        return {R"({"msg":"data","type":"panel","Panel":"Fake","Areas":1})",
                R"({"msg":"data","type":"area","isnew":1,"Detail":[{"N":"A","R":1,"S":"Unset"}]})",
                R"({"msg":"data","type":"input","isnew":1,"Detail":[{"N":"Z","R":1,"S":"Normal"}]})",
                R"({"msg":"data","type":"output","isnew":1,"Detail":[{"N":"O","R":1,"S":"Off"}]})",
                R"({"msg":"data","type":"user","SetAreas":{"R":[]},"UnsetAreas":{"R":[1]}})"};
    }

    // fnAnswerStream unset: every subscribe that is not refused is answered {"msg":"subscribed"}
    // and {"msg":"events","count":0}, as by a cloud that does not number its events.
    explicit CFakeCloudPeer(SScript script, StreamAnswerer fnAnswerStream = StreamAnswerer())
        : m_script(std::move(script)), m_fnAnswerStream(std::move(fnAnswerStream)),
          m_server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this]() { OnConnection(); });
    }

    bool Listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl Url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }
    int Logins() const { return m_iLogins; }
    int Subscriptions() const { return m_iSubscriptions; }
    // Every subscribe received, in order.
    const QList<QJsonObject>& SubscribeMessages() const { return m_listSubscribes; }
    // Sends strText as one frame on every event stream still open.
    void SendToStreams(const QString& strText)
    {
        for (const QPointer<QWebSocket>& pSocket : qAsConst(m_listStreams))
        {
            if (pSocket && pSocket->state() == QAbstractSocket::ConnectedState)
                pSocket->sendTextMessage(strText);
        }
    }
    // Ends every event stream, as a dropped network does.
    void DropStreams()
    {
        for (const QPointer<QWebSocket>& pSocket : qAsConst(m_listStreams))
        {
            if (pSocket)
                pSocket->abort();
        }
    }
    // Sends strText as one frame on every connection still open.
    void SendToAll(const QString& strText)
    {
        for (const QPointer<QWebSocket>& pSocket : qAsConst(m_listSockets))
        {
            if (pSocket && pSocket->state() == QAbstractSocket::ConnectedState)
                pSocket->sendTextMessage(strText);
        }
    }

private:
    void OnConnection()
    {
        QWebSocket* pSocket = m_server.nextPendingConnection();
        pSocket->setParent(&m_server);
        m_listSockets.append(pSocket);
        QObject::connect(pSocket, &QWebSocket::textMessageReceived, pSocket,
                         [this, pSocket](const QString& strText) { OnText(pSocket, strText); });
    }

    void OnText(QWebSocket* pSocket, const QString& strText)
    {
        if (!m_script.bAnswerLogin)
            return;
        const QString strMsg = QJsonDocument::fromJson(strText.toUtf8()).object().value("msg").toString();
        if (strMsg == "hello")
            pSocket->sendTextMessage(R"({"msg":"welcome","protocol":2})");
        if (strMsg == "login")
        {
            ++m_iLogins;
            pSocket->sendTextMessage(R"({"msg":"password","result":"ok"})");
            pSocket->sendTextMessage(R"({"msg":"subscription","result":"ok"})");
            pSocket->sendTextMessage(
                QStringLiteral(R"({"msg":"handshake","result":"ok","token":"t%1"})").arg(m_iLogins));
            for (const QString& strFrame : qAsConst(m_script.listAfterHandshake))
                pSocket->sendTextMessage(strFrame);
        }
        if (strMsg == "subscribe")
        {
            ++m_iSubscriptions;
            const QJsonObject subscribe = QJsonDocument::fromJson(strText.toUtf8()).object();
            m_listSubscribes.append(subscribe);
            SStreamAnswer answer{{R"({"msg":"subscribed"})", R"({"msg":"events","count":0})"}, false};
            if (m_script.bRefuseStreams)
                answer = Refusal();
            else if (m_fnAnswerStream)
                answer = m_fnAnswerStream(m_iSubscriptions, subscribe);
            for (const QString& strFrame : qAsConst(answer.listFrames))
                pSocket->sendTextMessage(strFrame);
            if (answer.bClose)
            {
                pSocket->close();
                return;
            }
            m_listStreams.append(pSocket);
        }
    }

    SScript m_script;
    StreamAnswerer m_fnAnswerStream;
    QWebSocketServer m_server;
    QList<QPointer<QWebSocket>> m_listSockets;
    QList<QPointer<QWebSocket>> m_listStreams; // subscribed and not refused
    QList<QJsonObject> m_listSubscribes;
    int m_iLogins = 0;
    int m_iSubscriptions = 0;
};

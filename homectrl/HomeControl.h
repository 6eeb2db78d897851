#pragma once
// HomeControl is the client of the panel cloud for one panel: it logs in on the panel-data
// connection and reports each step as a Progress value, delivers the panel's data messages, sends
// the application's commands, and keeps the panel's event stream with its heartbeats. The protocol
// is written down in docs/cloud-protocol.md.
//
//   HomeControl* pClient = new HomeControl(pPanel);
//   connect(pClient, &HomeControl::dataFromPanel, pPanel, &Panel::OnData);
//   pClient->setConnectionDetails(details);
//   if (!pClient->connectToPanel()) report(pClient->lastErrorCode());
//
// Settings come from the environment at every connectToPanel / initEvents: CORVANE_CLOUD_URL (base
// URL), CORVANE_CLOUD_CA (PEM file; when set, its certificates are the only trusted roots; read
// once per change of the setting), CORVANE_CLOUD_TIMEOUT_MS (login-step, pass and command timeout)
// and CORVANE_CLOUD_HEARTBEAT_MS.
//
// The link recovers by itself: every end of the event stream that the caller did not ask for
// (drop, silence, refusal, the cloud's own end) reaches dataFromEvents as an event message with
// "count" -1, after its eventsProgress value, so the application always learns that the stream is
// gone. A session token that the cloud refuses (it restarted, or let the session expire) makes the
// client log in again with the details it keeps, with that login's progress values and data pass,
// and then open the stream or send the command it was asked for; a refusal of that login is
// reported as any refusal, and nothing is retried further until the caller asks again.
//
// No event is lost across a reconnect, nor handed on twice: the client keeps, per panel ID, the
// number of the last event it handed to dataFromEvents (the delivered number), and every stream it
// opens (initEvents, the one after a new login, each reopening) subscribes from that number, so the
// cloud replays what it kept while the stream was down. Of each batch only the events numbered
// above the delivered number are handed on; a batch that is new throughout goes on byte for byte,
// one that is partly old goes on with the new events alone, and one handed on before not at all
// (no eventsReceivedData either). Events without a number are always handed on. What the cloud can
// no longer make good is told once, as eventsLost. The application stores the number
// (deliveredEventNumberChanged) and gives it back after a restart (setDeliveredEventNumber).
//
// Many clients on one thread share its pace: connections open one every 10 ms
// (CConnectionGate), and what they receive is handed on in arrival order a couple of milliseconds'
// worth per pass of the event loop, a large frame in a pass of its own (CDeliveryQueue), so that
// hundreds of panels logging in at once do not freeze the thread.
//
// Thread rules: create, call and destroy it on one thread, the thread it lives on; every signal is
// emitted there, which dataFromPanel and dataFromEvents need since their non-const reference
// arguments cannot be queued. Do not move it to another thread while a connection is open. Any
// call, closeCloud and closeEvents included, and deleteLater, may be made from inside the client's
// own signal handlers: once closeCloud (closeEvents) returns, no further signal of that connection
// arrives.

#include <homectrl/HomeControlExport.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QTimer;

namespace HomeCtrl
{
class CCloudSocket;
}

class HOMECTRL_EXPORT HomeControl : public QObject
{
    Q_OBJECT
public:
    enum Progress
    {
        disconnected = 0,
        sentDetails,
        cloudConnected,
        sentPaneldetails,
        receivedCloudPwdData,
        receivedCloudSubscriptionData,
        panelHandshake,
        panelData,
        errorAccessDenied,
        errorPanelUnknown,
        errorPanelBusy,
        errorPanelNotPolling,
        errorPanelComms,
        errorPanelSubscriptionExpired,
        errorUnknownData
    };
    Q_ENUM(Progress)

    enum events
    {
        eventsDisconnected = 0,
        eventsSentRequest,
        eventsConnected,
        eventsReceivedData,
        eventsSentHeartbeat,
        eventsReceivedHeartbeat,
        eventsErrorUnknownData,
        eventsErrorCheckSSLCert,
        eventsTryingToOpen
    };
    Q_ENUM(events)

    enum Errors
    {
        NoError = 0,
        NotConnected,
        MissingDetails,
        InvalidEndpoint,
        InvalidArgument,
        SendFailed,
        SslError,
        ConnectionLost,
        Timeout,
        ProtocolError,
        Refused
    };
    Q_ENUM(Errors)

    // "disconnected", "sentDetails", ... "errorUnknownData"; empty for other values.
    static QString progressName(int iValue);
    // "disconnected", "sent Request", ... "Trying to open connection to Cloud"; "??" for others.
    static QString eventsName(int iValue);

    explicit HomeControl(QObject* pParent = nullptr);
    ~HomeControl() override;
    HomeControl(const HomeControl&) = delete;
    HomeControl& operator=(const HomeControl&) = delete;

    // Kept for connectToPanel and for reopening the panel-data connection on a command.
    void setConnectionDetails(QJsonObject& details);
    // Starts a fresh login (closing the current panel-data connection silently). False, with
    // nothing sent, for incomplete details (MissingDetails), a bad or clear-text non-loopback
    // endpoint (InvalidEndpoint) or an unreadable CA file (SslError).
    bool connectToPanel();

    void setEventConnectionDetails(QJsonObject& details);
    // Opens the event stream (closing an open one silently). Needs the session token of a login
    // of that panel (NotConnected otherwise); when the cloud refused that token, logs in again
    // first with the kept details and opens the stream once the new session exists.
    bool initEvents();

    // Close without a progress value; true when there was a connection to close. The kept details
    // and session token stay, so that a command can reopen the panel-data connection.
    bool closeCloud();
    bool closeEvents();

    // Commands: true when sent, or queued until the login (or the reopening of a connection that
    // closeCloud closed) completes; false with lastErrorCode() otherwise.
    bool sendArmAreas(const QByteArray& areas, bool bMode);
    bool sendUnArmAreas(const QByteArray& areas);
    bool sendOmitInput(int iNumber, int iValue);
    bool sendUserOutput(int iNumber, int iValue);
    bool sendGetLog(int iCount);

    Errors lastErrorCode() const;

    // The number of the last event of that panel handed to dataFromEvents, or -1 when none is
    // known. Every event stream subscribes from it, so that what the cloud kept while the stream
    // was down follows, and what was handed on already is not handed on again. The application
    // stores it and gives it back after a restart, before the first stream; -1 forgets it. The
    // numbers live as long as the client, whatever its connections do.
    qint64 deliveredEventNumber(const QString& strPanelId) const;
    void setDeliveredEventNumber(const QString& strPanelId, qint64 iNumber);

signals:
    void cloudProgress(HomeControl::Progress value);
    void dataFromPanel(QByteArray& data);
    void eventsProgress(HomeControl::events value);
    void dataFromEvents(QByteArray& data);
    // The delivered number moved: once per batch, after its eventsReceivedData and before the
    // dataFromEvents that carries its events, or, before eventsConnected, when the cloud's answer
    // to a subscription set it (below the old number only when the cloud's numbering started
    // again). A handler that closes the stream here gets no dataFromEvents for that batch, and the
    // number goes back to what it was, so that the next stream brings those events again.
    void deliveredEventNumberChanged(const QString& strPanelId, qint64 iNumber);
    // The cloud no longer holds iCount events that the stream missed; told once per stream, after
    // eventsConnected.
    void eventsLost(qint64 iCount);

private:
    enum class PanelState
    {
        Closed,
        Opening,
        AwaitWelcome,
        AwaitPassword,
        AwaitSubscription,
        AwaitHandshake,
        AwaitResumed,
        Ready
    };
    enum class EventState
    {
        Closed,
        Opening,
        AwaitSubscribed,
        Live
    };

    bool OpenPanel(bool bResume);
    bool IsLoginInProgress() const;
    // The kept login details are those of this panel.
    bool CanLogIn(const QString& strPanelId) const;
    // The cloud refused this panel's token. True when logging in again may help; false when the
    // token came from a login that was itself a recovery the cloud refused at once (trying again
    // would only loop) or there are no login details for the panel.
    bool ForgetSession(const QString& strPanelId, const QByteArray& token);
    // Starts a login with the kept details for a refused session, keeping the queued commands;
    // they and a wanted event stream follow its handshake.
    bool LogInAgain();
    void ClosePanelSocket();
    void FailPanel(Progress eProgress, Errors eError);
    void OnPanelOpened();
    void OnPanelFrame(const QByteArray& frame);
    void OnPanelFailed(int iFailure);
    void OnPanelTimeout();
    void OnPassTimeout();
    // Emits and tells whether the caller may go on: false when the handler closed this
    // connection or destroyed the client.
    bool EmitProgress(Progress eProgress);
    bool SendOnPanel(const QByteArray& text);
    bool SendCommand(const QJsonObject& body);
    bool FlushCommands();
    // Sends on the logged-in connection with the next command id; false when the socket refused.
    bool SendNumbered(const QJsonObject& body);

    bool OpenEventStream();
    void CloseEventSocket();
    // An end of the stream that the caller did not ask for: the value, then {"count":-1}. True
    // when the handler neither closed, reopened nor destroyed anything.
    bool FailEvents(events eValue, Errors eError);
    void OnEventsOpened();
    void OnEventsFrame(const QByteArray& frame);
    void OnEventsFailed(int iFailure);
    void OnHeartbeat();
    bool EmitEvents(events eValue);
    // Sets the delivered number of the stream's panel and, when it changed, emits
    // deliveredEventNumberChanged. True when the handler neither closed, reopened nor destroyed.
    bool MoveDeliveredNumber(qint64 iNumber);

    bool Refuse(Errors eError);

    QJsonObject m_connectionDetails;
    QJsonObject m_eventDetails;
    // Delivered event numbers by panel ID; absent: none known.
    QHash<QString, qint64> m_deliveredEvents;
    // Session tokens by panel ID. Credentials: never logged.
    QHash<QString, QByteArray> m_tokens;
    // Panels whose token the cloud refused: their next stream or command logs in again.
    QSet<QString> m_setLostSessions;
    // The token of a recovery login until the cloud has accepted it once; a refusal of this very
    // token ends the recovery instead of starting another login.
    QByteArray m_recoveryToken;
    bool m_bRecoveryLogin = false;    // the login in progress is a recovery
    bool m_bStreamAfterLogin = false; // initEvents waits for the handshake of the login in progress
    Errors m_eLastError = NoError;

    std::unique_ptr<HomeCtrl::CCloudSocket> m_pPanelSocket;
    PanelState m_ePanelState = PanelState::Closed;
    // Counts panel-data connections, so that code after an emit notices a close or reopen.
    quint64 m_iPanelGeneration = 0;
    QString m_strPanelId;
    bool m_bPanelResume = false;
    bool m_bSeenPanelData = false;
    qint64 m_iNextCommandId = 1;
    // Ids sent and not yet answered: an ack or nak counts only for one of them.
    QList<qint64> m_listOutstanding;
    QList<QJsonObject> m_pendingCommands;
    QTimer* m_pPanelTimer = nullptr; // child; login steps and command answers
    QTimer* m_pPassTimer = nullptr;  // child; the handshake to the end of the login's full pass
    int m_iStepTimeoutMs = 0;

    std::unique_ptr<HomeCtrl::CCloudSocket> m_pEventSocket;
    EventState m_eEventState = EventState::Closed;
    quint64 m_iEventGeneration = 0;
    QString m_strEventPanelId;
    QByteArray m_eventToken;
    QTimer* m_pEventStepTimer = nullptr; // child; opening and subscribing
    QTimer* m_pHeartbeatTimer = nullptr; // child
    QTimer* m_pSilenceTimer = nullptr;   // child; two heartbeat intervals without any message
    qint64 m_iSilenceMs = 0;
    QElapsedTimer m_sinceLastMessage;
};

/*
 * Runs two cloud connections that share session tokens: a panel connection that logs in step by
 * step, sends numbered commands and receives panel data, and an event stream that subscribes with
 * the token a login brought. Signals from sockets and timers drive one state machine for each, and
 * a message that does not fit the current state ends its connection. Handlers in the application
 * may close, reopen or destroy the client during a signal, so code that goes on after an emit
 * first checks a generation counter. When the cloud refuses a session, the kept login details can
 * start a new login that carries the queued commands and a waiting stream.
 */
#include "HomeControl.h"

#include "CloudMessage.h"
#include "CloudRequest.h"
#include "CloudSettings.h"
#include "CloudSocket.h"
#include "EventNumbers.h"
#include "HomeControlLogging.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <iterator>

// Debug lines are off unless switched on (QT_LOGGING_RULES="corvane.homectrl.debug=true").
Q_LOGGING_CATEGORY(lcHomeCtrl, "corvane.homectrl", QtInfoMsg)

using HomeCtrl::CCloudMessage;
using HomeCtrl::CCloudRequest;
using HomeCtrl::CCloudSettings;
using HomeCtrl::CCloudSocket;
using HomeCtrl::CEventNumbers;

namespace
{

// Everything a connection needs before its socket exists. Checked before anything is closed or
// sent, so that a bad setting leaves the current connections as they are.
struct CConnectionSetup
{
    // Still used after the preparation, for the step timeout and the heartbeat interval.
    CCloudSettings settings;
    QUrl url;
    // Filled for wss addresses; with another scheme it stays as constructed and is passed to the
    // socket like that.
    QSslConfiguration sslConfiguration;
};

// Fetches the settings on every opening instead of keeping them in the client. The error is
// returned, not stored, so the caller decides what to do with it; both callers hand it to Refuse.
HomeControl::Errors PrepareConnection(const QString& strPath, CConnectionSetup* pSetup)
{
    pSetup->settings = CCloudSettings::FromEnvironment();
    if (!pSetup->settings.EndpointFor(strPath, &pSetup->url))
        return HomeControl::InvalidEndpoint;
    if (pSetup->url.scheme() == QLatin1String("wss") &&
        !pSetup->settings.MakeSslConfiguration(&pSetup->sslConfiguration))
        return HomeControl::SslError;
    return HomeControl::NoError;
}

// Translates the code of a refusal into the progress value for the application. OnPanelFrame also
// steers by the result: errorAccessDenied and errorPanelUnknown cost the panel its token, and the
// fallback errorUnknownData is recorded as ProtocolError instead of Refused.
HomeControl::Progress ProgressOfRefusal(const QString& strCode)
{
    if (strCode == QLatin1String("panelUnknown"))
        return HomeControl::errorPanelUnknown;
    if (strCode == QLatin1String("accessDenied"))
        return HomeControl::errorAccessDenied;
    if (strCode == QLatin1String("subscriptionExpired"))
        return HomeControl::errorPanelSubscriptionExpired;
    if (strCode == QLatin1String("panelBusy"))
        return HomeControl::errorPanelBusy;
    if (strCode == QLatin1String("panelNotPolling"))
        return HomeControl::errorPanelNotPolling;
    if (strCode == QLatin1String("panelComms"))
        return HomeControl::errorPanelComms;
    return HomeControl::errorUnknownData;
}

// What the application is told when the event stream ends without its asking: the only message
// that clears its "stream open" state.
const char kStreamEnded[] = "{\"count\":-1}";

} // namespace

QString HomeControl::progressName(int iValue)
{
    // Indexed by the numeric value of the enum, so the order here has to follow it: a value
    // inserted there but not here shifts the names after it.
    static const char* const kNames[] = {"disconnected",         "sentDetails",
                                         "cloudConnected",       "sentPaneldetails",
                                         "receivedCloudPwdData", "receivedCloudSubscriptionData",
                                         "panelHandshake",       "panelData",
                                         "errorAccessDenied",    "errorPanelUnknown",
                                         "errorPanelBusy",       "errorPanelNotPolling",
                                         "errorPanelComms",      "errorPanelSubscriptionExpired",
                                         "errorUnknownData"};
    if (iValue < 0 || iValue >= static_cast<int>(std::size(kNames)))
        return QString();
    return QString::fromLatin1(kNames[iValue]);
}

QString HomeControl::eventsName(int iValue)
{
    // Position is the enum value here as well; the texts are for reading and do not match the
    // enumerator names.
    static const char* const kNames[] = {"disconnected",
                                         "sent Request",
                                         "connected",
                                         "received data",
                                         "sent events heartbeat data",
                                         "received events heartbeat data",
                                         "error Unknown Data",
                                         "errorCheckSSLCert",
                                         "Trying to open connection to Cloud"};
    if (iValue < 0 || iValue >= static_cast<int>(std::size(kNames)))
        return QStringLiteral("??");
    return QString::fromLatin1(kNames[iValue]);
}

// The timers are children of the client and are connected once for its whole life, while a socket
// is created and connected anew for every connection. No timer is started here.
HomeControl::HomeControl(QObject* pParent)
    : QObject(pParent), m_pPanelTimer(new QTimer(this)), m_pPassTimer(new QTimer(this)),
      m_pEventStepTimer(new QTimer(this)), m_pHeartbeatTimer(new QTimer(this)),
      m_pSilenceTimer(new QTimer(this))
{
    // The single-shot timers are deadlines, started when an answer becomes due. The heartbeat
    // timer is left repeating and runs until the stream closes.
    m_pPanelTimer->setSingleShot(true);
    m_pPassTimer->setSingleShot(true);
    m_pPassTimer->setObjectName(QStringLiteral("passTimer"));
    m_pEventStepTimer->setSingleShot(true);
    m_pSilenceTimer->setSingleShot(true);
    connect(m_pPanelTimer, &QTimer::timeout, this, &HomeControl::OnPanelTimeout);
    connect(m_pPassTimer, &QTimer::timeout, this, &HomeControl::OnPassTimeout);
    connect(m_pEventStepTimer, &QTimer::timeout, this,
            [this]()
            {
                qCDebug(lcHomeCtrl).noquote()
                    << "event stream of" << m_strEventPanelId << "not subscribed in time";
                FailEvents(eventsDisconnected, Timeout);
            });
    connect(m_pSilenceTimer, &QTimer::timeout, this,
            [this]()
            {
                // Messages only note their time; the timer is moved on here, once per interval,
                // rather than restarted for each message of a busy stream.
                const qint64 iQuietMs = m_sinceLastMessage.elapsed();
                // With a limit of 60000 ms and the last message 45000 ms ago, the timer is set for
                // the remaining 15000 ms. A stream counts as silent once the full limit has passed
                // without a message.
                if (iQuietMs < m_iSilenceMs)
                {
                    m_pSilenceTimer->start(static_cast<int>(m_iSilenceMs - iQuietMs));
                    return;
                }
                qCDebug(lcHomeCtrl).noquote() << "event stream of" << m_strEventPanelId << "fell silent";
                FailEvents(eventsDisconnected, Timeout);
            });
    connect(m_pHeartbeatTimer, &QTimer::timeout, this, &HomeControl::OnHeartbeat);
}

HomeControl::~HomeControl()
{
    // Sockets are not Qt children: one of them may be emitting the signal whose handler destroys
    // this client, and Dispose keeps it alive until that signal has returned.
    CCloudSocket::Dispose(std::move(m_pPanelSocket));
    CCloudSocket::Dispose(std::move(m_pEventSocket));
}

// Written by refused calls and failing connections, and reset to NoError when a connection or
// command request is accepted. A later failure overwrites it, so it is best read straight after
// the call or inside the progress handler.
HomeControl::Errors HomeControl::lastErrorCode() const
{
    return m_eLastError;
}

// Numbers are kept per panel and outlive the sockets, which is what lets a reopened stream
// continue; -1 means that none is known.
qint64 HomeControl::deliveredEventNumber(const QString& strPanelId) const
{
    return m_deliveredEvents.value(strPanelId, -1);
}

// Sets the number silently; deliveredEventNumberChanged comes from MoveDeliveredNumber alone. A
// negative number erases the entry, so that deliveredEventNumber answers -1 again.
void HomeControl::setDeliveredEventNumber(const QString& strPanelId, qint64 iNumber)
{
    if (iNumber < 0)
        m_deliveredEvents.remove(strPanelId);
    else
        m_deliveredEvents.insert(strPanelId, iNumber);
}

// Records the reason and returns false, so that a caller can fail in one statement. It emits
// nothing and leaves the connections alone.
bool HomeControl::Refuse(Errors eError)
{
    m_eLastError = eError;
    return false;
}

// Touches no connection. The details are read again for the hello, the login and a recovery, so a
// change made during a login affects the steps still to be sent.
void HomeControl::setConnectionDetails(QJsonObject& details)
{
    m_connectionDetails = details;
}

// Kept apart from the login details because the stream names its panel itself; OpenEventStream
// looks up the token under that id.
void HomeControl::setEventConnectionDetails(QJsonObject& details)
{
    m_eventDetails = details;
}

// ---------------------------------------------------------------------------------------------
// Panel-data connection

bool HomeControl::connectToPanel()
{
    // The state has no locks, so calls belong in the thread this object lives in. The assertion
    // checks this in debug builds.
    Q_ASSERT(QThread::currentThread() == thread());
    if (!CCloudRequest::HasLoginDetails(m_connectionDetails))
        return Refuse(MissingDetails);
    return OpenPanel(false);
}

// Opens a socket for a full login, or with bResume to take up the stored session again. True means
// that the attempt has started; its outcome arrives by signal. The fields are reset after the old
// socket is closed, and the handlers are connected before Open, so that no signal of the new
// socket is missed.
bool HomeControl::OpenPanel(bool bResume)
{
    CConnectionSetup setup;
    const Errors eSetupError = PrepareConnection(QStringLiteral("/panel"), &setup);
    if (eSetupError != NoError)
        return Refuse(eSetupError);

    // This also empties the command queue and the outstanding list. Whoever needs the queue has to
    // set it aside first, as LogInAgain does, or append afterwards, as SendCommand does.
    ClosePanelSocket();
    m_strPanelId = CCloudRequest::LoginPanelId(m_connectionDetails);
    m_bPanelResume = bResume;
    // LogInAgain sets this once OpenPanel has returned, so a login the application asks for does
    // not pass for a recovery.
    m_bRecoveryLogin = false;
    m_bSeenPanelData = false;
    // Ids count from 1 on every connection. The outstanding list was emptied with the old socket,
    // so an id cannot match a command of the previous connection.
    m_iNextCommandId = 1;
    m_iStepTimeoutMs = setup.settings.iStepTimeoutMs;
    m_ePanelState = PanelState::Opening;

    m_pPanelSocket = std::make_unique<CCloudSocket>(setup.sslConfiguration);
    connect(m_pPanelSocket.get(), &CCloudSocket::SignalOpened, this, &HomeControl::OnPanelOpened);
    connect(m_pPanelSocket.get(), &CCloudSocket::SignalFrame, this, &HomeControl::OnPanelFrame);
    connect(m_pPanelSocket.get(), &CCloudSocket::SignalFailed, this,
            [this](CCloudSocket::Failure eFailure) { OnPanelFailed(static_cast<int>(eFailure)); });
    // Limits the opening of the socket; OnPanelOpened starts it again for the first answer.
    m_pPanelTimer->start(m_iStepTimeoutMs);
    qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << (bResume ? "reopening" : "connecting") << "to"
                                  << setup.url.toString(QUrl::RemoveUserInfo);
    m_pPanelSocket->Open(setup.url);
    m_eLastError = NoError;
    return true;
}

// Brings the panel side back to idle without telling the application. The raised generation lets
// an EmitProgress further up the call stack see that its connection is gone. The session tokens
// stay, so that a later command can resume.
void HomeControl::ClosePanelSocket()
{
    ++m_iPanelGeneration;
    m_pPanelTimer->stop();
    m_pPassTimer->stop();
    m_ePanelState = PanelState::Closed;
    m_pendingCommands.clear();
    m_listOutstanding.clear();
    CCloudSocket::Dispose(std::move(m_pPanelSocket));
}

// Tells whether a full login is on its way. A resume passes through Opening too, so the state
// alone does not decide: a resume brings no new token, and nobody waiting for one may rely on it.
bool HomeControl::IsLoginInProgress() const
{
    switch (m_ePanelState)
    {
    case PanelState::Opening:
    case PanelState::AwaitWelcome:
    case PanelState::AwaitPassword:
    case PanelState::AwaitSubscription:
    case PanelState::AwaitHandshake:
        return !m_bPanelResume;
    case PanelState::Closed:
    case PanelState::AwaitResumed:
    case PanelState::Ready:
        break;
    }
    return false;
}

// The details must be complete and belong to the panel asked about. The event stream may name
// another panel, and a login with these details would bring it no token.
bool HomeControl::CanLogIn(const QString& strPanelId) const
{
    return CCloudRequest::HasLoginDetails(m_connectionDetails) &&
           CCloudRequest::LoginPanelId(m_connectionDetails) == strPanelId;
}

// Discards a refused session and tells whether a recovery login may be tried. On true the panel
// stays marked as lost, so that a later command or initEvents can still start that login if it
// does not succeed now.
bool HomeControl::ForgetSession(const QString& strPanelId, const QByteArray& token)
{
    // Compared first, because a newer login may have replaced the refused token in the meantime;
    // the newer one must survive.
    if (m_tokens.value(strPanelId) == token)
        m_tokens.remove(strPanelId);
    // The recovery token came from a recovery login and has not yet been accepted by the cloud. If
    // that very token is refused, another attempt could go round for ever, so recovery stops here.
    // The comparison has to come before the token is cleared.
    const bool bRefusedRecovery = !m_recoveryToken.isEmpty() && token == m_recoveryToken;
    m_recoveryToken.clear();
    if (bRefusedRecovery || !CanLogIn(strPanelId))
    {
        // The panel counts as never logged in until the caller logs it in.
        m_setLostSessions.remove(strPanelId);
        return false;
    }
    m_setLostSessions.insert(strPanelId);
    return true;
}

// Starts a full login from the kept details in place of the refused session. Callers establish
// with CanLogIn, directly or through ForgetSession, that the details fit the panel.
bool HomeControl::LogInAgain()
{
    if (IsLoginInProgress())
        return true; // the token it brings serves as well
    qCDebug(lcHomeCtrl).noquote() << "panel" << CCloudRequest::LoginPanelId(m_connectionDetails)
                                  << "session refused by the cloud: logging in again";
    // OpenPanel empties the queue, so the commands are set aside here and put back once the new
    // connection is under way. FlushCommands sends them after the handshake.
    QList<QJsonObject> listPending;
    listPending.swap(m_pendingCommands);
    if (!OpenPanel(false))
        return false;
    m_pendingCommands = listPending;
    // Has to follow OpenPanel, which resets it. The handshake then keeps the new token as the
    // recovery token.
    m_bRecoveryLogin = true;
    return true;
}

// Returns whether there was a connection to close and emits no progress. The token is kept, so the
// next command opens the connection again with a resume; an open event stream is not touched.
bool HomeControl::closeCloud()
{
    const bool bHadConnection = m_pPanelSocket != nullptr;
    if (bHadConnection)
        qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "connection closed by the application";
    // A stream waiting for this login cannot open without it; the next initEvents starts anew.
    m_bStreamAfterLogin = false;
    ClosePanelSocket();
    return bHadConnection;
}

// Ends the connection and reports it. State and error are settled before the signal, so the
// handler can read lastErrorCode or connect again at once. Nothing follows the emit, because the
// handler may also destroy the client.
void HomeControl::FailPanel(Progress eProgress, Errors eError)
{
    qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "connection ended:" << progressName(eProgress)
                                  << eError;
    m_bStreamAfterLogin = false;
    ClosePanelSocket();
    m_eLastError = eError;
    emit cloudProgress(eProgress);
}

// Emits and tells whether the caller may go on with the same connection. If the generation was 4
// and the handler calls closeCloud, it becomes 5 and the answer is false; the caller must then
// return without touching a member.
bool HomeControl::EmitProgress(Progress eProgress)
{
    const quint64 iGeneration = m_iPanelGeneration;
    QPointer<HomeControl> pAlive(this);
    emit cloudProgress(eProgress);
    // The pointer is tested first: if the handler destroyed the client, the generation can no
    // longer be read.
    return pAlive && m_iPanelGeneration == iGeneration;
}

// On false the failure has already been reported through FailPanel and its handler has run, so the
// caller has nothing left to do but return.
bool HomeControl::SendOnPanel(const QByteArray& text)
{
    if (m_pPanelSocket->Send(text))
        return true;
    FailPanel(disconnected, SendFailed);
    return false;
}

void HomeControl::OnPanelOpened()
{
    if (m_ePanelState != PanelState::Opening)
        return;
    m_pPanelTimer->start(m_iStepTimeoutMs);
    // A resume sends the stored token instead of the hello and reports no progress on the way, so
    // the application does not see it as a new login.
    if (m_bPanelResume)
    {
        if (SendOnPanel(CCloudRequest::Resume(m_strPanelId, m_tokens.value(m_strPanelId))))
            m_ePanelState = PanelState::AwaitResumed;
        return;
    }
    if (!SendOnPanel(CCloudRequest::Hello(m_connectionDetails)))
        return;
    // Set before the signal: the handler may close or reopen the connection, and an assignment
    // after it would overwrite the newer state.
    m_ePanelState = PanelState::AwaitWelcome;
    EmitProgress(sentDetails);
}

// iFailure is a CCloudSocket::Failure, cast to int by the lambda in OpenPanel. A TLS failure and
// unreadable data get progress values of their own, while a lost connection shows as a plain
// disconnect.
void HomeControl::OnPanelFailed(int iFailure)
{
    switch (static_cast<CCloudSocket::Failure>(iFailure))
    {
    case CCloudSocket::Failure::Tls:
        FailPanel(errorPanelComms, SslError);
        return;
    case CCloudSocket::Failure::UnknownData:
        FailPanel(errorUnknownData, ProtocolError);
        return;
    case CCloudSocket::Failure::ConnectionLost:
        FailPanel(disconnected, ConnectionLost);
        return;
    }
}

void HomeControl::OnPanelTimeout()
{
    if (m_ePanelState == PanelState::Closed)
        return;
    // In Ready the timer guards unanswered commands; with none outstanding no answer is owed, and
    // the timeout has no meaning.
    if (m_ePanelState == PanelState::Ready && m_listOutstanding.isEmpty())
        return;
    FailPanel(disconnected, Timeout);
}

void HomeControl::OnPassTimeout()
{
    if (m_ePanelState != PanelState::Ready)
        return;
    // Logged in, but the panel's data stopped short: the cloud lost the panel on the way.
    qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "full pass not completed in time";
    FailPanel(errorPanelComms, Timeout);
}

// Refusals are handled ahead of the state, since one can arrive at any step. In the switch a
// fitting message returns from its case; a break leads to the common end, which fails the
// connection as a protocol error.
void HomeControl::OnPanelFrame(const QByteArray& frame)
{
    const CCloudMessage message = CCloudMessage::Parse(CCloudMessage::Channel::PanelData, frame);
    if (message.IsUnknown())
    {
        qCDebug(lcHomeCtrl).noquote()
            << "panel" << m_strPanelId << "unknown data:" << message.UnknownReason();
        FailPanel(errorUnknownData, ProtocolError);
        return;
    }
    if (message.GetKind() == CCloudMessage::Kind::Error)
    {
        const Progress eProgress = ProgressOfRefusal(message.Code());
        // The order of the condition below matters, because its calls have effects: ForgetSession
        // runs for a refused resume alone, and LogInAgain only if that allows it. If either
        // declines, the refusal is reported like any other.
        qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "refused:" << message.Code();
        // A refused resume means the cloud no longer knows the session (it restarted, or let the
        // session expire): the kept details can make a new one for the queued commands.
        if (m_ePanelState == PanelState::AwaitResumed && eProgress == errorAccessDenied &&
            ForgetSession(m_strPanelId, m_tokens.value(m_strPanelId)) && LogInAgain())
            return;
        // A refused password, user code or token will not get better by being presented again.
        if (eProgress == errorAccessDenied || eProgress == errorPanelUnknown)
        {
            // With neither a token nor a lost mark, later commands are answered with NotConnected
            // until the application logs in. Other refusals, such as a busy panel, keep the token.
            m_tokens.remove(m_strPanelId);
            m_setLostSessions.remove(m_strPanelId);
        }
        FailPanel(eProgress, eProgress == errorUnknownData ? ProtocolError : Refused);
        return;
    }

    const CCloudMessage::Kind eKind = message.GetKind();
    switch (m_ePanelState)
    {
    case PanelState::AwaitWelcome:
        if (eKind != CCloudMessage::Kind::Welcome)
            break;
        // Started afresh at every step, so the limit applies to one answer and not to the login as
        // a whole.
        m_pPanelTimer->start(m_iStepTimeoutMs);
        // The handler runs before the login details are sent. If it closes the connection there is
        // no socket left to send on, hence the return.
        if (!EmitProgress(cloudConnected))
            return;
        if (!SendOnPanel(CCloudRequest::Login(m_connectionDetails)))
            return;
        m_ePanelState = PanelState::AwaitPassword;
        EmitProgress(sentPaneldetails);
        return;
    // From here to the handshake the client only listens: password, subscription and handshake
    // have to arrive in this order, and one that comes early ends the connection.
    case PanelState::AwaitPassword:
        if (eKind != CCloudMessage::Kind::Password)
            break;
        m_pPanelTimer->start(m_iStepTimeoutMs);
        m_ePanelState = PanelState::AwaitSubscription;
        EmitProgress(receivedCloudPwdData);
        return;
    case PanelState::AwaitSubscription:
        if (eKind != CCloudMessage::Kind::Subscription)
            break;
        m_pPanelTimer->start(m_iStepTimeoutMs);
        m_ePanelState = PanelState::AwaitHandshake;
        EmitProgress(receivedCloudSubscriptionData);
        return;
    case PanelState::AwaitHandshake:
        if (eKind != CCloudMessage::Kind::Handshake)
            break;
        m_pPanelTimer->stop();
        // Stored under the panel's id, where both a resume and the event stream look it up.
        m_tokens.insert(m_strPanelId, message.Token());
        m_setLostSessions.remove(m_strPanelId);
        // Filled after a recovery login and emptied after one the application asked for. It stays
        // until the cloud accepts the session in a resume, a command answer or a subscription.
        m_recoveryToken = m_bRecoveryLogin ? message.Token() : QByteArray();
        m_bRecoveryLogin = false;
        // Ready is set before the signal, so a command sent from the panelHandshake handler goes
        // out at once, ahead of those still queued.
        m_ePanelState = PanelState::Ready;
        // From here the cloud owes the full pass; a peer that stops short must not leave the
        // application waiting at "panelHandshake" or "panelData" for ever.
        m_pPassTimer->start(m_iStepTimeoutMs);
        qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "logged in";
        if (!EmitProgress(panelHandshake))
            return;
        FlushCommands();
        // The state is tested again because the queue was sent in between; the stream is opened
        // only if the panel connection still stands.
        if (m_bStreamAfterLogin && m_ePanelState == PanelState::Ready)
        {
            // Cleared before the opening, so that one request opens one stream.
            m_bStreamAfterLogin = false;
            OpenEventStream();
        }
        return;
    case PanelState::AwaitResumed:
        if (eKind != CCloudMessage::Kind::Resumed)
            break;
        // The full-pass timer is not started here: after a resume no full pass is awaited.
        m_pPanelTimer->stop();
        m_ePanelState = PanelState::Ready;
        m_recoveryToken.clear(); // the cloud knows the session
        qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "connection reopened";
        FlushCommands();
        return;
    case PanelState::Ready:
        if (eKind == CCloudMessage::Kind::Data)
        {
            // Reported once per login, with its first data message; a resumed connection does not
            // report it.
            if (!m_bPanelResume && !m_bSeenPanelData)
            {
                m_bSeenPanelData = true;
                if (!EmitProgress(panelData))
                    return;
            }
            // "user" is the last message of a full pass.
            if (message.DataType() == QLatin1String("user"))
                m_pPassTimer->stop();
            QByteArray data = message.Payload();
            emit dataFromPanel(data);
            return;
        }
        if (eKind == CCloudMessage::Kind::Ack || eKind == CCloudMessage::Kind::Nak)
        {
            const int iIndex = m_listOutstanding.indexOf(message.CommandId());
            if (iIndex < 0)
            {
                // Not an answer to anything sent on this connection: taking it would stop the
                // timeout of a command that is still unanswered.
                qCDebug(lcHomeCtrl).noquote()
                    << "panel" << m_strPanelId << "ignored"
                    << (eKind == CCloudMessage::Kind::Ack ? "ack" : "nak") << "for command"
                    << message.CommandId() << "which is not outstanding";
                return;
            }
            m_listOutstanding.removeAt(iIndex);
            m_recoveryToken.clear(); // the cloud knows the session
            if (eKind == CCloudMessage::Kind::Nak)
                qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "command" << message.CommandId()
                                              << "not carried out:" << message.Code();
            // With three commands outstanding, the first answer leaves two and gives them a new
            // full limit; the last answer stops the timer.
            if (m_listOutstanding.isEmpty())
                m_pPanelTimer->stop();
            else
                m_pPanelTimer->start(m_iStepTimeoutMs);
            return;
        }
        break;
    // The cloud has nothing to say before the client has sent its first message, so anything
    // received here is treated as unexpected.
    case PanelState::Closed:
    case PanelState::Opening:
        break;
    }
    qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "unexpected message kind"
                                  << static_cast<int>(eKind);
    FailPanel(errorUnknownData, ProtocolError);
}

// Sends, queues or refuses a command, depending on the state. True means that it was accepted, not
// that it was carried out: a nak is merely logged, and a connection lost later reports itself by
// signal.
bool HomeControl::SendCommand(const QJsonObject& body)
{
    Q_ASSERT(QThread::currentThread() == thread());
    switch (m_ePanelState)
    {
    case PanelState::Ready:
        if (!SendNumbered(body))
            return Refuse(SendFailed);
        m_eLastError = NoError;
        return true;
    case PanelState::Closed:
    {
        // Taken from the current details rather than m_strPanelId, which still names the panel of
        // the last connection.
        const QString strPanelId = CCloudRequest::LoginPanelId(m_connectionDetails);
        if (!strPanelId.isEmpty() && m_tokens.contains(strPanelId))
        {
            if (!OpenPanel(true))
                return false;
        }
        else if (m_setLostSessions.contains(strPanelId) && CanLogIn(strPanelId))
        {
            // The cloud refused this panel's session earlier: a new login carries the command.
            if (!LogInAgain())
                return false;
        }
        else
        {
            return Refuse(NotConnected);
        }
        // Appended after the opening, since OpenPanel would have cleared it. It goes out when the
        // connection becomes Ready.
        m_pendingCommands.append(body);
        m_eLastError = NoError;
        return true;
    }
    // A login or resume is under way, and FlushCommands will send the command at its end. If the
    // connection fails before that, the queue is dropped with it.
    default:
        m_pendingCommands.append(body);
        m_eLastError = NoError;
        return true;
    }
}

// Sends the queue in the order the commands were given. The state is tested on every round, so
// that sending stops as soon as the connection is no longer Ready.
bool HomeControl::FlushCommands()
{
    while (!m_pendingCommands.isEmpty() && m_ePanelState == PanelState::Ready)
    {
        // The command leaves the queue before it is sent, so one whose sending fails is not tried
        // again.
        if (!SendNumbered(m_pendingCommands.takeFirst()))
        {
            // The caller was told "queued" long ago; the failed connection reports itself.
            qCDebug(lcHomeCtrl).noquote() << "panel" << m_strPanelId << "queued command could not be sent";
            m_pendingCommands.clear();
            return false;
        }
    }
    return true;
}

// Gives the command the next id and remembers it, so that OnPanelFrame can match the answer. It
// needs an open socket and leaves the reporting of a failed send to its callers.
bool HomeControl::SendNumbered(const QJsonObject& body)
{
    if (!m_pPanelSocket->Send(CCloudRequest::Command(body, m_iNextCommandId)))
        return false;
    // The timer runs while any command waits for its ack or nak; later sends do not extend it.
    if (m_listOutstanding.isEmpty())
        m_pPanelTimer->start(m_iStepTimeoutMs);
    // The id is used up only after a successful send: after three commands 1, 2 and 3 are
    // outstanding and 4 is next.
    m_listOutstanding.append(m_iNextCommandId++);
    return true;
}

bool HomeControl::sendArmAreas(const QByteArray& areas, bool bMode)
{
    // Refused before SendCommand, which might otherwise open a connection for a command that names
    // no area.
    if (areas.isEmpty())
        return Refuse(InvalidArgument);
    return SendCommand(CCloudRequest::ArmCommand(areas, bMode));
}

bool HomeControl::sendUnArmAreas(const QByteArray& areas)
{
    if (areas.isEmpty())
        return Refuse(InvalidArgument);
    return SendCommand(CCloudRequest::DisarmCommand(areas));
}

bool HomeControl::sendOmitInput(int iNumber, int iValue)
{
    return SendCommand(CCloudRequest::OmitCommand(iNumber, iValue));
}

bool HomeControl::sendUserOutput(int iNumber, int iValue)
{
    return SendCommand(CCloudRequest::OutputCommand(iNumber, iValue));
}

bool HomeControl::sendGetLog(int iCount)
{
    // Likewise stopped early: a request for no entries should not cause a resume or a login.
    if (iCount < 1)
        return Refuse(InvalidArgument);
    return SendCommand(CCloudRequest::LogCommand(iCount));
}

// ---------------------------------------------------------------------------------------------
// Event stream

bool HomeControl::initEvents()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!CCloudRequest::HasEventDetails(m_eventDetails))
        return Refuse(MissingDetails);
    const QString strPanelId = CCloudRequest::EventPanelId(m_eventDetails);
    // A new call replaces a request that is still waiting for a login; it is set again below if
    // this one has to wait as well.
    m_bStreamAfterLogin = false;
    // The token alone is enough; the panel connection need not be open for the stream.
    if (m_tokens.contains(strPanelId))
        return OpenEventStream();
    // Without a lost session and matching details there is nothing to recover from, and the
    // application has to log the panel in first.
    if (!m_setLostSessions.contains(strPanelId) || !CanLogIn(strPanelId))
        return Refuse(NotConnected);

    // The cloud refused this panel's session: the stream opens once a new login has made one.
    CloseEventSocket();
    m_strEventPanelId = strPanelId;
    if (!LogInAgain())
        return false;
    // Picked up by the handshake in OnPanelFrame. closeCloud, closeEvents and a failed panel
    // connection withdraw it.
    m_bStreamAfterLogin = true;
    m_eLastError = NoError;
    return true;
}

// Called by initEvents, or by the handshake when a stream was waiting for its login. A false
// return has its reason in lastErrorCode; true means that the attempt was made, even if the
// handler of the first signal closed it again.
bool HomeControl::OpenEventStream()
{
    const QString strPanelId = CCloudRequest::EventPanelId(m_eventDetails);
    const QByteArray token = m_tokens.value(strPanelId);
    if (token.isEmpty())
        return Refuse(NotConnected);
    CConnectionSetup setup;
    const Errors eSetupError = PrepareConnection(QStringLiteral("/events"), &setup);
    if (eSetupError != NoError)
        return Refuse(eSetupError);

    CloseEventSocket();
    m_strEventPanelId = strPanelId;
    // The token this stream subscribes with. A login may replace the stored one while the stream
    // is open, and ForgetSession needs to know which of them was refused.
    m_eventToken = token;
    m_eEventState = EventState::Opening;
    m_pEventSocket = std::make_unique<CCloudSocket>(setup.sslConfiguration);
    connect(m_pEventSocket.get(), &CCloudSocket::SignalOpened, this, &HomeControl::OnEventsOpened);
    connect(m_pEventSocket.get(), &CCloudSocket::SignalFrame, this, &HomeControl::OnEventsFrame);
    connect(m_pEventSocket.get(), &CCloudSocket::SignalFailed, this,
            [this](CCloudSocket::Failure eFailure) { OnEventsFailed(static_cast<int>(eFailure)); });
    // Only the interval is set; the pings begin once the cloud has confirmed the subscription.
    m_pHeartbeatTimer->setInterval(setup.settings.iHeartbeatMs);
    // Two heartbeats long, so that a ping has time to be answered before the stream counts as
    // silent: a heartbeat of 30000 ms gives a limit of 60000 ms.
    m_iSilenceMs = 2 * setup.settings.iHeartbeatMs;
    // One limit covers both opening and subscribing; unlike the panel timer it is not started
    // again in between.
    m_pEventStepTimer->start(setup.settings.iStepTimeoutMs);
    m_eLastError = NoError;
    qCDebug(lcHomeCtrl).noquote() << "event stream of" << strPanelId << "opening";

    // The socket is opened only after the announcement, so a handler that closes the stream at
    // once leaves nothing behind.
    if (!EmitEvents(eventsTryingToOpen))
        return true;
    m_pEventSocket->Open(setup.url);
    return true;
}

// The event stream's counterpart to ClosePanelSocket, with a generation of its own. The panel id
// and the delivered numbers stay, so the next stream can follow on.
void HomeControl::CloseEventSocket()
{
    ++m_iEventGeneration;
    m_eEventState = EventState::Closed;
    m_pEventStepTimer->stop();
    m_pHeartbeatTimer->stop();
    m_pSilenceTimer->stop();
    m_eventToken.clear();
    CCloudSocket::Dispose(std::move(m_pEventSocket));
}

// Emits nothing. The result tells whether a socket existed: a stream still waiting for a login is
// cancelled too, but gives false.
bool HomeControl::closeEvents()
{
    m_bStreamAfterLogin = false;
    const bool bHadStream = m_pEventSocket != nullptr;
    if (bHadStream)
        qCDebug(lcHomeCtrl).noquote()
            << "event stream of" << m_strEventPanelId << "closed by the application";
    CloseEventSocket();
    return bHadStream;
}

// Ends the stream and tells the application in two steps, first the progress value, then an end
// message in the form of event data. True means that the client still exists and no handler has
// closed or opened a stream meanwhile; recovery depends on that.
bool HomeControl::FailEvents(events eValue, Errors eError)
{
    qCDebug(lcHomeCtrl).noquote() << "event stream of" << m_strEventPanelId << "ended:" << eventsName(eValue)
                                  << eError;
    CloseEventSocket();
    m_eLastError = eError;
    // If the handler has already opened another stream, an end message now would be taken for the
    // end of that one, so it is left out.
    if (!EmitEvents(eValue))
        return false;
    // The application keeps its stream as open until an event message says "count" -1; without
    // one, a lost stream would never be reopened.
    const quint64 iGeneration = m_iEventGeneration;
    QPointer<HomeControl> pAlive(this);
    QByteArray ended(kStreamEnded);
    emit dataFromEvents(ended);
    return pAlive && m_iEventGeneration == iGeneration;
}

// Stores and announces a changed number, and answers like EmitEvents whether the stream is still
// the same. It sets the number downwards too; the caller decides whether that is right.
bool HomeControl::MoveDeliveredNumber(qint64 iNumber)
{
    // A copy: the handler may open a stream of another panel.
    const QString strPanelId = m_strEventPanelId;
    if (deliveredEventNumber(strPanelId) == iNumber)
        return true;
    // Stored before the signal, so a handler that asks for the number gets the new one.
    m_deliveredEvents.insert(strPanelId, iNumber);
    const quint64 iGeneration = m_iEventGeneration;
    QPointer<HomeControl> pAlive(this);
    emit deliveredEventNumberChanged(strPanelId, iNumber);
    return pAlive && m_iEventGeneration == iGeneration;
}

// Works like EmitProgress but compares the event generation, so a handler that closes just the
// panel connection does not interrupt work on the stream.
bool HomeControl::EmitEvents(events eValue)
{
    const quint64 iGeneration = m_iEventGeneration;
    QPointer<HomeControl> pAlive(this);
    emit eventsProgress(eValue);
    return pAlive && m_iEventGeneration == iGeneration;
}

// Subscribes as soon as the socket is open. The step timer goes on running until the cloud
// confirms.
void HomeControl::OnEventsOpened()
{
    if (m_eEventState != EventState::Opening)
        return;
    // Every opening, the application's own and every one after a loss, follows on from what was
    // handed on, so that nothing raised in between goes missing.
    if (!m_pEventSocket->Send(
            CCloudRequest::Subscribe(m_eventDetails, m_eventToken, deliveredEventNumber(m_strEventPanelId))))
    {
        FailEvents(eventsDisconnected, SendFailed);
        return;
    }
    m_eEventState = EventState::AwaitSubscribed;
    EmitEvents(eventsSentRequest);
}

// The stream's version of OnPanelFailed; every ending goes through FailEvents, so the application
// also receives the end message.
void HomeControl::OnEventsFailed(int iFailure)
{
    switch (static_cast<CCloudSocket::Failure>(iFailure))
    {
    case CCloudSocket::Failure::Tls:
        FailEvents(eventsErrorCheckSSLCert, SslError);
        return;
    case CCloudSocket::Failure::UnknownData:
        FailEvents(eventsErrorUnknownData, ProtocolError);
        return;
    case CCloudSocket::Failure::ConnectionLost:
        FailEvents(eventsDisconnected, ConnectionLost);
        return;
    }
}

// Unreadable frames and refusals come first, whatever the state. After that a confirmation is
// accepted while one is awaited, and events and pongs while the stream is live; the rest falls
// through to the end and closes the stream.
void HomeControl::OnEventsFrame(const QByteArray& frame)
{
    const CCloudMessage message = CCloudMessage::Parse(CCloudMessage::Channel::EventStream, frame);
    const CCloudMessage::Kind eKind = message.GetKind();
    if (message.IsUnknown())
    {
        qCDebug(lcHomeCtrl).noquote()
            << "event stream of" << m_strEventPanelId << "unknown data:" << message.UnknownReason();
        FailEvents(eventsErrorUnknownData, ProtocolError);
        return;
    }
    if (eKind == CCloudMessage::Kind::Error)
    {
        qCDebug(lcHomeCtrl).noquote()
            << "event stream of" << m_strEventPanelId << "refused:" << message.Code();
        // Only accessDenied concerns the session. Any other code ends the stream as a protocol
        // error and leaves the token in place.
        if (message.Code() != QLatin1String("accessDenied"))
        {
            FailEvents(eventsErrorUnknownData, ProtocolError);
            return;
        }
        // The cloud no longer knows the session: report the end, then make a new session and
        // open the stream with it, unless the handler has taken matters in hand.
        const bool bRecover = ForgetSession(m_strEventPanelId, m_eventToken);
        // The session had to be judged above, because FailEvents clears m_eventToken. A false
        // result means that the handler closed, reopened or destroyed something, and no login may
        // be started over its head.
        if (!FailEvents(eventsDisconnected, Refused) || !bRecover)
            return;
        // Holds for a login that was already running as well: its handshake opens the stream.
        if (LogInAgain())
            m_bStreamAfterLogin = true;
        return;
    }

    if (m_eEventState == EventState::AwaitSubscribed && eKind == CCloudMessage::Kind::Subscribed)
    {
        // The subscription stands, so its deadline ends here, and the heartbeat and the silence
        // limit take over.
        m_pEventStepTimer->stop();
        m_eEventState = EventState::Live;
        m_recoveryToken.clear(); // the cloud knows the session
        m_pHeartbeatTimer->start();
        m_sinceLastMessage.start();
        m_pSilenceTimer->start(m_iSilenceMs);
        // The cloud's "after" is its promise of what follows. Below the client's own number only
        // when the cloud's numbering started again; its events are new all the same, so the
        // number follows the cloud.
        if (message.After() >= 0 && !MoveDeliveredNumber(message.After()))
            return;
        if (!EmitEvents(eventsConnected))
            return;
        // Comes after eventsConnected, so the application hears of the gap on a stream it knows to
        // be open.
        if (message.Lost() > 0)
        {
            qCDebug(lcHomeCtrl).noquote() << "event stream of" << m_strEventPanelId << "lost"
                                          << message.Lost() << "events the cloud no longer holds";
            emit eventsLost(message.Lost());
        }
        return;
    }
    if (m_eEventState == EventState::Live)
    {
        // Notes the time for any readable message that is not a refusal, so events keep the stream
        // alive just as pongs do.
        m_sinceLastMessage.start();
        if (eKind == CCloudMessage::Kind::Events)
        {
            const qint64 iDelivered = deliveredEventNumber(m_strEventPanelId);
            CEventNumbers::SOutcome outcome = CEventNumbers::Filter(message, iDelivered);
            if (outcome.eAction == CEventNumbers::Action::Drop)
            {
                // Handed on already (a replay that overlaps what came before): not new data.
                qCDebug(lcHomeCtrl).noquote()
                    << "event stream of" << m_strEventPanelId << "dropped a batch delivered before";
                return;
            }
            if (!EmitEvents(eventsReceivedData))
                return;
            // The number moves before the items are handed on. With 10 delivered and a frame of 11
            // to 13 it becomes 13; if the handler of that change closes the stream, it returns to
            // 10 and the next subscription asks for the three again.
            if (outcome.iDelivered != iDelivered)
            {
                const QString strPanelId = m_strEventPanelId;
                QPointer<HomeControl> pAlive(this);
                if (!MoveDeliveredNumber(outcome.iDelivered))
                {
                    // The handler closed the stream before the items were handed on: the number
                    // goes back, so that the next stream brings them again (unless the handler
                    // set one itself).
                    if (pAlive && deliveredEventNumber(strPanelId) == outcome.iDelivered)
                        setDeliveredEventNumber(strPanelId, iDelivered);
                    return;
                }
            }
            // Taken directly before the emit, so that the check below sees what this handler did
            // and not something earlier.
            const quint64 iGeneration = m_iEventGeneration;
            QPointer<HomeControl> pAlive(this);
            // The frame's own bytes, or the new events alone.
            QByteArray data =
                outcome.eAction == CEventNumbers::Action::HandOn ? message.Payload() : outcome.rewritten;
            emit dataFromEvents(data);
            if (message.EventCount() == -1 && pAlive && m_iEventGeneration == iGeneration)
            {
                // The cloud ended the stream and said so itself: close it without a second end.
                qCDebug(lcHomeCtrl).noquote()
                    << "event stream of" << m_strEventPanelId << "ended by the cloud";
                CloseEventSocket();
                // Emitted directly, since nothing follows that would need the check.
                emit eventsProgress(eventsDisconnected);
            }
            return;
        }
        if (eKind == CCloudMessage::Kind::Pong)
        {
            EmitEvents(eventsReceivedHeartbeat);
            return;
        }
    }
    // Reached by a readable message of the wrong kind for the state, such as events before the
    // confirmation or a second confirmation on a live stream.
    qCDebug(lcHomeCtrl).noquote() << "event stream of" << m_strEventPanelId << "unexpected message kind"
                                  << static_cast<int>(eKind);
    FailEvents(eventsErrorUnknownData, ProtocolError);
}

// Sends a ping at every interval while the stream is live. The pong has no deadline of its own; if
// nothing at all arrives, the silence timer ends the stream.
void HomeControl::OnHeartbeat()
{
    if (m_eEventState != EventState::Live)
        return;
    if (!m_pEventSocket->Send(CCloudRequest::Ping()))
    {
        FailEvents(eventsDisconnected, SendFailed);
        return;
    }
    EmitEvents(eventsSentHeartbeat);
}

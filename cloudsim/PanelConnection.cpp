/*
 * Walks an app from greeting to session and then carries out its commands against the simulated
 * panel. A stage value decides which message kind is acceptable, and either the full login or a
 * token resume leads to the logged-in stage, where the connection registers with the cloud state.
 * Commands that change the panel are validated first, then applied and noted in its history, and
 * answered with an ack before the new data pass; an arm or disarm also publishes events. Problems
 * in a command that has an id get a nak, while failures on the way to a session are refusals.
 */
#include "PanelConnection.h"

#include "CloudSimLog.h"
#include "CloudState.h"
#include "SimPanel.h"

#include <QJsonArray>

#include <climits>
#include <cmath>

namespace CloudSim
{

namespace
{
// A JSON number that is a whole int, as commands carry them.
bool ToInt(const QJsonValue& value, int* pValue)
{
    if (!value.isDouble())
        return false;
    const double dValue = value.toDouble();
    // A NaN fails the first comparison, as it equals nothing. The range test comes before the
    // cast, which would be undefined for a number outside int: 3.0 gives 3, while 3.5 and
    // 2147483648 are rejected.
    if (std::floor(dValue) != dValue || dValue < INT_MIN || dValue > INT_MAX)
        return false;
    *pValue = static_cast<int>(dValue);
    return true;
}

QString ElementLabel(const char* pszKind, const CSimPanel::SElement& element)
{
    // The name is filled in last, so a "%1" inside a name stays as text. Area 2 named Hall gives
    // "Area 2 (Hall)", without a name "Area 2".
    return element.strName.isEmpty()
               ? QStringLiteral("%1 %2").arg(QLatin1String(pszKind)).arg(element.iNumber)
               : QStringLiteral("%1 %2 (%3)")
                     .arg(QLatin1String(pszKind))
                     .arg(element.iNumber)
                     .arg(element.strName);
}
} // namespace

CPanelConnection::CPanelConnection(std::unique_ptr<QWebSocket> pSocket, CCloudState& state,
                                   int iIdleTimeoutMs, QObject* pParent)
    : CConnection(std::move(pSocket), iIdleTimeoutMs, pParent), m_state(state)
{
}

void CPanelConnection::HandleMessage(const QJsonObject& message, const QString& strKind)
{
    // An app that logged in before may go straight to its session, with or without a hello.
    if (m_stage != EStage::LoggedIn && strKind == QLatin1String("resume"))
    {
        HandleResume(message);
        return;
    }
    switch (m_stage)
    {
    case EStage::AwaitHello:
        if (strKind == QLatin1String("hello"))
        {
            // A missing appUser leaves the name empty; the command handlers then put "App user" in
            // its place.
            m_strAppUser = message.value(QLatin1String("appUser")).toString();
            SendJson({{QStringLiteral("msg"), QStringLiteral("welcome")}, {QStringLiteral("protocol"), 2}});
            m_stage = EStage::AwaitLogin;
            return;
        }
        break;
    case EStage::AwaitLogin:
        if (strKind == QLatin1String("login"))
        {
            HandleLogin(message);
            return;
        }
        break;
    case EStage::LoggedIn:
        if (strKind == QLatin1String("command"))
        {
            HandleCommand(message);
            return;
        }
        break;
    }
    // Kinds that the current stage does not take end here, such as a command before login or a
    // resume on a connection already logged in.
    RefuseUnknownData(QStringLiteral("\"%1\" is not expected at this point").arg(strKind));
}

bool CPanelConnection::CheckSubscription(const CSimPanel& panel)
{
    if (panel.Health() != CSimPanel::EHealth::Expired)
        return true;
    Refuse(QStringLiteral("subscriptionExpired"), QStringLiteral("the panel's subscription has expired"));
    return false;
}

bool CPanelConnection::CheckReachable(const CSimPanel& panel)
{
    // Expired counts as reachable here because both callers run CheckSubscription first, which has
    // already refused it under its own code.
    switch (panel.Health())
    {
    case CSimPanel::EHealth::Busy:
        Refuse(QStringLiteral("panelBusy"), QStringLiteral("the panel is busy"));
        return false;
    case CSimPanel::EHealth::NotPolling:
        Refuse(QStringLiteral("panelNotPolling"), QStringLiteral("the panel is not polling the cloud"));
        return false;
    case CSimPanel::EHealth::Comms:
        Refuse(QStringLiteral("panelComms"), QStringLiteral("the cloud cannot reach the panel"));
        return false;
    case CSimPanel::EHealth::Ok:
    case CSimPanel::EHealth::Expired:
        break;
    }
    return true;
}

CSimPanel* CPanelConnection::TakePanel(const QJsonObject& message)
{
    const QString strPanelId = message.value(QLatin1String("panelId")).toString();
    CSimPanel* pPanel = m_state.FindPanel(strPanelId);
    if (!pPanel)
    {
        Refuse(QStringLiteral("panelUnknown"), QStringLiteral("no panel with this ID"));
        return nullptr;
    }
    // Set before the password or token is checked, so the stored ID alone does not mean there is a
    // session; m_stage tells that.
    SetPanelId(strPanelId);
    return pPanel;
}

void CPanelConnection::HandleLogin(const QJsonObject& message)
{
    CSimPanel* pPanel = TakePanel(message);
    if (!pPanel)
        return;
    const QString strPanelId = PanelId();
    if (!pPanel->CheckAppPassword(message.value(QLatin1String("appPassword")).toString()))
    {
        Refuse(QStringLiteral("accessDenied"), QStringLiteral("wrong app password"));
        return;
    }
    // The answers go out one by one as the checks pass, so an app with the right password but an
    // expired subscription gets the password result and then the refusal.
    SendJson({{QStringLiteral("msg"), QStringLiteral("password")},
              {QStringLiteral("result"), QStringLiteral("ok")}});
    if (!CheckSubscription(*pPanel))
        return;
    SendJson({{QStringLiteral("msg"), QStringLiteral("subscription")},
              {QStringLiteral("result"), QStringLiteral("ok")},
              {QStringLiteral("expires"), pPanel->Expires().toString(QStringLiteral("yyyy-MM-dd"))}});
    if (!CheckReachable(*pPanel))
        return;
    if (!pPanel->CheckUserCode(message.value(QLatin1String("userCode")).toString()))
    {
        Refuse(QStringLiteral("accessDenied"), QStringLiteral("wrong user code"));
        return;
    }
    // The token is made only after the last check, so a refused login gets none.
    SendJson({{QStringLiteral("msg"), QStringLiteral("handshake")},
              {QStringLiteral("result"), QStringLiteral("ok")},
              {QStringLiteral("token"), m_state.IssueToken(strPanelId, m_strAppUser)}});
    // The stage changes before the connection registers with the cloud state, so whatever that
    // call does already meets a logged-in connection.
    m_stage = EStage::LoggedIn;
    qCInfo(lcCloudSim).noquote() << "panel" << strPanelId << "logged in";
    m_state.AddLoggedInConnection(this, true);
    SendPass(*pPanel);
}

void CPanelConnection::HandleResume(const QJsonObject& message)
{
    CSimPanel* pPanel = TakePanel(message);
    if (!pPanel)
        return;
    const QString strPanelId = PanelId();
    // The token stands in for both the password and the user code, and the check fills in the app
    // user that a hello would have given. Subscription and health are tested again below, as they
    // can have changed since the login.
    if (!m_state.CheckToken(strPanelId, message.value(QLatin1String("token")).toString(), &m_strAppUser))
    {
        Refuse(QStringLiteral("accessDenied"), QStringLiteral("no valid session for this panel"));
        return;
    }
    if (!CheckSubscription(*pPanel) || !CheckReachable(*pPanel))
        return;
    SendJson({{QStringLiteral("msg"), QStringLiteral("resumed")}});
    m_stage = EStage::LoggedIn;
    qCInfo(lcCloudSim).noquote() << "panel" << strPanelId << "resumed";
    // Unlike a login, a resume is not followed by a pass from here, and the flag differs from the
    // one a login gives.
    m_state.AddLoggedInConnection(this, false);
}

void CPanelConnection::SendPass(CSimPanel& panel)
{
    for (const QString& strMessage : panel.BuildPass())
        SendText(strMessage);
}

void CPanelConnection::SendAck(int iId)
{
    SendJson({{QStringLiteral("msg"), QStringLiteral("ack")}, {QStringLiteral("id"), iId}});
}

void CPanelConnection::SendNak(int iId, const QString& strCode)
{
    SendJson({{QStringLiteral("msg"), QStringLiteral("nak")},
              {QStringLiteral("id"), iId},
              {QStringLiteral("code"), strCode}});
}

void CPanelConnection::HandleCommand(const QJsonObject& message)
{
    int iId = 0;
    if (!ToInt(message.value(QLatin1String("id")), &iId))
    {
        // Without an id no answer could be matched to it.
        RefuseUnknownData(QStringLiteral("a command needs a numeric \"id\""));
        return;
    }
    // Reported before the command itself is checked, so one that ends in a nak is reported as
    // well.
    m_state.ReportCommand(PanelId(), message);
    // The connection keeps the ID and not a pointer, so the panel is looked up for each command;
    // one that has gone since the login gives a nak.
    CSimPanel* pPanel = m_state.FindPanel(PanelId());
    if (!pPanel)
    {
        SendNak(iId, QStringLiteral("panelUnknown"));
        return;
    }
    const QString strCommand = message.value(QLatin1String("command")).toString();
    if (strCommand == QLatin1String("arm") || strCommand == QLatin1String("disarm"))
    {
        HandleAreaCommand(*pPanel, message, iId, strCommand == QLatin1String("arm"));
    }
    else if (strCommand == QLatin1String("omit") || strCommand == QLatin1String("output"))
    {
        HandleElementCommand(*pPanel, message, iId, strCommand == QLatin1String("output"));
    }
    else if (strCommand == QLatin1String("log"))
    {
        int iCount = 0;
        if (!ToInt(message.value(QLatin1String("count")), &iCount) || iCount < 1)
        {
            SendNak(iId, QStringLiteral("invalidArgument"));
            return;
        }
        // The ack precedes the log text, just as it precedes the pass for the other commands.
        SendAck(iId);
        SendText(pPanel->BuildLogMessage(iCount));
    }
    else
    {
        SendNak(iId, QStringLiteral("unknownCommand"));
    }
}

void CPanelConnection::HandleAreaCommand(CSimPanel& panel, const QJsonObject& message, int iId, bool bArm)
{
    // A member that is missing or not an array reads as an empty one, so it gets the same nak as
    // an empty list.
    const QJsonArray areas = message.value(QLatin1String("areas")).toArray();
    if (areas.isEmpty())
    {
        SendNak(iId, QStringLiteral("invalidArgument"));
        return;
    }
    // All or nothing: a command naming one area the panel lacks changes none.
    std::vector<int> vecNumbers;
    for (const QJsonValue& value : areas)
    {
        int iNumber = 0;
        if (!ToInt(value, &iNumber))
        {
            SendNak(iId, QStringLiteral("invalidArgument"));
            return;
        }
        if (!panel.FindArea(iNumber))
        {
            SendNak(iId, QStringLiteral("unknownArea"));
            return;
        }
        vecNumbers.push_back(iNumber);
    }

    const QString strWho = m_strAppUser.isEmpty() ? QStringLiteral("App user") : m_strAppUser;
    QJsonArray events;
    // By now each number is known to exist, so the loop has no reason to stop halfway and the
    // lookup for the label finds its area. A number listed twice is handled twice, giving two
    // events.
    for (int iNumber : vecNumbers)
    {
        panel.SetAreaSet(iNumber, bArm);
        const QJsonObject item =
            CCloudState::MakeEventItem(QStringLiteral("area"), iNumber,
                                       bArm ? QStringLiteral("Armed") : QStringLiteral("Disarmed"), strWho);
        panel.AddHistory(QStringLiteral("%1 %2 by %3")
                             .arg(ElementLabel("Area", *panel.FindArea(iNumber)),
                                  bArm ? QStringLiteral("armed") : QStringLiteral("disarmed"), strWho));
        events.append(item);
    }
    // The order is ack, pass, events: the app is sent the confirmation and the new state before
    // the change is published to the event streams.
    SendAck(iId);
    SendPass(panel);
    m_state.PublishEvents(panel.PanelId(), events);
}

void CPanelConnection::HandleElementCommand(CSimPanel& panel, const QJsonObject& message, int iId,
                                            bool bOutput)
{
    int iNumber = 0;
    int iValue = 0;
    // Zones go by "input" in the message. For example {"command":"omit","input":5,"value":1} omits
    // zone 5 and value 0 restores it; with "output" the value switches on or off.
    if (!ToInt(message.value(QLatin1String(bOutput ? "output" : "input")), &iNumber) ||
        !ToInt(message.value(QLatin1String("value")), &iValue) || (iValue != 0 && iValue != 1))
    {
        SendNak(iId, QStringLiteral("invalidArgument"));
        return;
    }
    const bool bOn = iValue == 1;
    // The setter doubles as the existence test, so an unknown number is answered before any
    // history is written.
    const bool bFound = bOutput ? panel.SetOutputOn(iNumber, bOn) : panel.SetZoneOmitted(iNumber, bOn);
    if (!bFound)
    {
        SendNak(iId, bOutput ? QStringLiteral("unknownOutput") : QStringLiteral("unknownInput"));
        return;
    }
    const QString strWho = m_strAppUser.isEmpty() ? QStringLiteral("App user") : m_strAppUser;
    const QString strWhat = bOutput ? (bOn ? QStringLiteral("switched on") : QStringLiteral("switched off"))
                                    : (bOn ? QStringLiteral("omitted") : QStringLiteral("restored"));
    // The setter has just found this number, which is what the dereference below relies on.
    const CSimPanel::SElement* pElement = bOutput ? panel.FindOutput(iNumber) : panel.FindZone(iNumber);
    panel.AddHistory(QStringLiteral("%1 %2 by %3")
                         .arg(ElementLabel(bOutput ? "Output" : "Zone", *pElement), strWhat, strWho));
    SendAck(iId);
    SendPass(panel);
}

} // namespace CloudSim

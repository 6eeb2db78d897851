/*
 * Holds what the simulated cloud knows and ties it together: panels, session tokens, event
 * backlog, timelines and live connections. Accept() wraps each socket in a panel or event
 * connection that keeps a reference back to this state. When an event stream is added, its panel
 * goes to the timelines, whose events return through FireScriptedEvent() to PublishEvents() to be
 * numbered, kept and sent. LoadScenario() replaces all of this, while Restart() clears only
 * connections and tokens.
 */
#include "CloudState.h"

#include "CloudSimLog.h"
#include "EventConnection.h"
#include "PanelConnection.h"
#include "ScenarioParser.h"

#include <QDateTime>

namespace CloudSim
{

Q_LOGGING_CATEGORY(lcCloudSim, "corvane.cloudsim")

CCloudState::CCloudState(QObject* pParent)
    : CCloudSignals(pParent),
      m_timelines([this](const QString& strPanelId, const CSimPanel::SScriptedEvent& event)
                  { FireScriptedEvent(strPanelId, event); }),
      m_pConnections(new CConnectionRegistry(this)), m_controlLines(*this)
{
    connect(m_pConnections, &CConnectionRegistry::SignalEventStreamClosed, this,
            &CCloudSignals::SignalEventStreamClosed);
}

// Left to QObject's child cleanup, the registry would be deleted only after this class's own
// members are gone.
CCloudState::~CCloudState()
{
    // Connections reach back into the state: they go first, while all of it is still there.
    delete m_pConnections;
}

bool CCloudState::LoadScenario(const QByteArray& json, QString* pError)
{
    // Parsed into a local list first, so a scenario with an error leaves panels, tokens and
    // connections as they were.
    CScenarioParser::PanelList panels;
    if (!CScenarioParser::Parse(json, &panels, pError))
        return false;
    DropAll();
    m_tokens.Clear();
    m_timelines.Clear();
    m_backlog.Clear();
    m_panels.clear();
    for (auto& pPanel : panels)
    {
        // Copied before the move, which leaves pPanel null. If an ID comes twice, emplace() keeps
        // the first panel.
        const QString strPanelId = pPanel->PanelId();
        m_panels.emplace(strPanelId, std::move(pPanel));
    }
    qCInfo(lcCloudSim) << "scenario loaded with" << m_panels.size() << "panels";
    return true;
}

void CCloudState::Accept(std::unique_ptr<QWebSocket> pSocket)
{
    // Only the end of the path counts, without trailing slashes: /v1/events// becomes /v1/events
    // and opens an event stream. A path that fits neither endpoint gets a panel connection just to
    // carry the refusal.
    QString strPath = pSocket->requestUrl().path();
    while (strPath.size() > 1 && strPath.endsWith(QLatin1Char('/')))
        strPath.chop(1);
    const bool bEvents = strPath.endsWith(QLatin1String("/events"));
    CConnection* pConnection = nullptr;
    if (bEvents)
        pConnection = new CEventConnection(std::move(pSocket), *this, m_iIdleTimeoutMs, m_pConnections);
    else
        pConnection = new CPanelConnection(std::move(pSocket), *this, m_iIdleTimeoutMs, m_pConnections);
    m_pConnections->Add(pConnection);
    if (!bEvents && !strPath.endsWith(QLatin1String("/panel")))
        pConnection->Refuse(QStringLiteral("unknownData"), QStringLiteral("no endpoint at %1").arg(strPath));
}

void CCloudState::DropAll()
{
    m_pConnections->DropAll();
}

void CCloudState::Restart()
{
    // Logged before the drop, while the counts still show what is lost. Panels, backlog and
    // timelines stay, unlike in LoadScenario().
    qCInfo(lcCloudSim) << "restart: dropping" << m_pConnections->Count() << "connections and"
                       << m_tokens.Size() << "session tokens";
    DropAll();
    m_tokens.Clear();
}

QString CCloudState::ExecuteControlLine(const QString& strLine)
{
    return m_controlLines.Execute(strLine);
}

// Null for an unknown ID. The panel belongs to m_panels, so the pointer is good only until the
// next LoadScenario().
CSimPanel* CCloudState::FindPanel(const QString& strPanelId) const
{
    const auto it = m_panels.find(strPanelId);
    return it == m_panels.end() ? nullptr : it->second.get();
}

QString CCloudState::IssueToken(const QString& strPanelId, const QString& strAppUser)
{
    return m_tokens.Issue(strPanelId, strAppUser);
}

bool CCloudState::CheckToken(const QString& strPanelId, const QString& strToken, QString* pAppUser)
{
    return m_tokens.Check(strPanelId, strToken, pAppUser);
}

void CCloudState::AddLoggedInConnection(CPanelConnection* pConnection, bool bNewLogin)
{
    m_pConnections->AddLoggedIn(pConnection);
    if (bNewLogin)
        emit SignalPanelLoggedIn(pConnection->PanelId());
}

void CCloudState::AddEventStream(CEventConnection* pStream)
{
    const QString strPanelId = pStream->PanelId();
    m_pConnections->AddEventStream(pStream);
    if (const CSimPanel* pPanel = FindPanel(strPanelId))
        m_timelines.StartOnce(*pPanel);
    // Emitted last, so a receiver that publishes an event at once finds the stream already
    // registered.
    emit SignalEventStreamOpened(strPanelId);
}

void CCloudState::ReportCommand(const QString& strPanelId, const QJsonObject& command)
{
    emit SignalCommand(strPanelId, command);
}

void CCloudState::FireScriptedEvent(const QString& strPanelId, const CSimPanel::SScriptedEvent& event)
{
    CSimPanel* pPanel = FindPanel(strPanelId);
    if (!pPanel)
        return;
    const QJsonObject item = MakeEventItem(event.strSource, event.iNumber, event.strE, event.strT);
    pPanel->AddHistory(DescribeEventItem(item));
    PublishEvents(strPanelId, QJsonArray{item});
}

// Returns how many streams were sent the batch. 0 means an empty batch or no open stream; in the
// second case the events have still been numbered and handed to the backlog.
int CCloudState::PublishEvents(const QString& strPanelId, const QJsonArray& items)
{
    if (items.isEmpty())
        return 0;
    // Numbered and kept before any stream sees them, so that a stream that drops right after
    // taking them still finds them on its next subscribe.
    const QJsonArray numbered = m_backlog.Number(strPanelId, items);
    const QList<CEventConnection*> listStreams = m_pConnections->EventStreamsOf(strPanelId);
    for (CEventConnection* pStream : listStreams)
        pStream->SendEvents(numbered);
    if (!listStreams.isEmpty())
        m_backlog.MarkSent(strPanelId, CEventBacklog::NumberOf(numbered.last().toObject()));
    return listStreams.size();
}

// A negative iNumber leaves out "r". Otherwise it is written as text, which DescribeEventItem()
// relies on: toString() on a JSON number gives an empty string.
QJsonObject CCloudState::MakeEventItem(const QString& strSource, int iNumber, const QString& strE,
                                       const QString& strT)
{
    QJsonObject source{{QStringLiteral("e"), strE}};
    if (iNumber >= 0)
        source.insert(QStringLiteral("r"), QString::number(iNumber));
    return {{QStringLiteral("dt"), NowText()}, {QStringLiteral("t"), strT}, {strSource, source}};
}

// The first source in the list with a non-empty object wins. Source input, number 3, e Alarm and t
// Hall give "input 3: Alarm Hall"; an item with none of these sources gives "event".
QString CCloudState::DescribeEventItem(const QJsonObject& item)
{
    static const char* const kSources[] = {"input", "area", "keypad", "device", "user", "event"};
    for (const char* pszSource : kSources)
    {
        const QJsonObject source = item.value(QLatin1String(pszSource)).toObject();
        if (source.isEmpty())
            continue;
        QString strText = QLatin1String(pszSource);
        const QString strNumber = source.value(QLatin1String("r")).toString();
        if (!strNumber.isEmpty())
            strText += QLatin1Char(' ') + strNumber;
        strText += QStringLiteral(": ") + source.value(QLatin1String("e")).toString();
        const QString strT = item.value(QLatin1String("t")).toString();
        if (!strT.isEmpty())
            strText += QLatin1Char(' ') + strT;
        return strText;
    }
    return QStringLiteral("event");
}

QString CCloudState::NowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
}

} // namespace CloudSim

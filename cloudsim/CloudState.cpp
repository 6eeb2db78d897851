#include "CloudState.h"

#include "CloudSimLog.h"
#include "EventConnection.h"
#include "PanelConnection.h"
#include "ScenarioParser.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

namespace CloudSim
{

Q_LOGGING_CATEGORY(lcCloudSim, "corvane.cloudsim")

namespace
{
QString Error(const QString& strReason)
{
    return QStringLiteral("error ") + strReason;
}

// The "dt" of an event item.
QString NowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
}
} // namespace

CCloudState::CCloudState(QObject* pParent) : CCloudSignals(pParent) {}

CCloudState::~CCloudState()
{
    // Connections reach back into the state: they go first, and without telling it.
    const QSet<CConnection*> setConnections = m_setConnections;
    m_setConnections.clear();
    for (CConnection* pConnection : setConnections)
    {
        pConnection->disconnect(this);
        delete pConnection;
    }
}

bool CCloudState::LoadScenario(const QByteArray& json, QString* pError)
{
    CScenarioParser::PanelList panels;
    if (!CScenarioParser::Parse(json, &panels, pError))
        return false;
    DropAll();
    m_tokens.clear();
    m_timelines.clear();
    m_panels.clear();
    for (auto& pPanel : panels)
    {
        const QString strPanelId = pPanel->PanelId();
        m_panels.emplace(strPanelId, std::move(pPanel));
    }
    qCInfo(lcCloudSim) << "scenario loaded with" << m_panels.size() << "panels";
    return true;
}

void CCloudState::Accept(std::unique_ptr<QWebSocket> pSocket)
{
    QString strPath = pSocket->requestUrl().path();
    while (strPath.size() > 1 && strPath.endsWith(QLatin1Char('/')))
        strPath.chop(1);
    const bool bEvents = strPath.endsWith(QLatin1String("/events"));
    CConnection* pConnection = nullptr;
    if (bEvents)
        pConnection = new CEventConnection(std::move(pSocket), *this, m_iIdleTimeoutMs, this);
    else
        pConnection = new CPanelConnection(std::move(pSocket), *this, m_iIdleTimeoutMs, this);
    m_setConnections.insert(pConnection);
    connect(pConnection, &CConnection::SignalFinished, this, &CCloudState::OnConnectionFinished);
    if (!bEvents && !strPath.endsWith(QLatin1String("/panel")))
        pConnection->Refuse(QStringLiteral("unknownData"), QStringLiteral("no endpoint at %1").arg(strPath));
}

void CCloudState::DropAll()
{
    const QSet<CConnection*> setConnections = m_setConnections;
    for (CConnection* pConnection : setConnections)
        pConnection->Drop();
}

void CCloudState::OnConnectionFinished(CConnection* pConnection)
{
    if (!m_setConnections.remove(pConnection))
        return;
    m_listPanelConnections.removeAll(qobject_cast<CPanelConnection*>(pConnection));
    if (m_listEventStreams.removeAll(qobject_cast<CEventConnection*>(pConnection)) > 0)
    {
        qCInfo(lcCloudSim).noquote() << "event stream of" << pConnection->PanelId() << "closed";
        emit SignalEventStreamClosed(pConnection->PanelId());
    }
    pConnection->deleteLater();
}

CSimPanel* CCloudState::FindPanel(const QString& strPanelId) const
{
    const auto it = m_panels.find(strPanelId);
    return it == m_panels.end() ? nullptr : it->second.get();
}

QString CCloudState::IssueToken(const QString& strPanelId, const QString& strAppUser)
{
    quint32 auWords[4];
    QRandomGenerator::system()->fillRange(auWords);
    QString strToken;
    for (quint32 uWord : auWords)
        strToken += QStringLiteral("%1").arg(uWord, 8, 16, QLatin1Char('0'));
    m_tokens.insert(strToken, {strPanelId, strAppUser});
    return strToken;
}

bool CCloudState::CheckToken(const QString& strPanelId, const QString& strToken, QString* pAppUser) const
{
    const auto it = m_tokens.constFind(strToken);
    if (strToken.isEmpty() || it == m_tokens.constEnd() || it->strPanelId != strPanelId)
        return false;
    if (pAppUser)
        *pAppUser = it->strAppUser;
    return true;
}

void CCloudState::AddLoggedInConnection(CPanelConnection* pConnection, bool bNewLogin)
{
    m_listPanelConnections.append(pConnection);
    if (bNewLogin)
        emit SignalPanelLoggedIn(pConnection->PanelId());
}

void CCloudState::AddEventStream(CEventConnection* pStream)
{
    const QString strPanelId = pStream->PanelId();
    m_listEventStreams.append(pStream);
    const CSimPanel* pPanel = FindPanel(strPanelId);
    if (pPanel && m_timelines.find(strPanelId) == m_timelines.end())
        StartTimeline(*pPanel);
    STimeline& timeline = m_timelines[strPanelId];
    if (!timeline.vecWaiting.empty())
    {
        QJsonArray items;
        for (const QJsonObject& item : timeline.vecWaiting)
            items.append(item);
        timeline.vecWaiting.clear();
        pStream->SendEvents(items);
    }
    emit SignalEventStreamOpened(strPanelId);
}

void CCloudState::ReportCommand(const QString& strPanelId, const QJsonObject& command)
{
    emit SignalCommand(strPanelId, command);
}

void CCloudState::StartTimeline(const CSimPanel& panel)
{
    STimeline& timeline = m_timelines[panel.PanelId()];
    timeline.pTimers = std::make_unique<QObject>();
    const QString strPanelId = panel.PanelId();
    for (const CSimPanel::SScriptedEvent& event : panel.Script())
    {
        QTimer::singleShot(event.iAfterMs, Qt::PreciseTimer, timeline.pTimers.get(),
                           [this, strPanelId, event]() { FireScriptedEvent(strPanelId, event); });
    }
}

void CCloudState::FireScriptedEvent(const QString& strPanelId, const CSimPanel::SScriptedEvent& event)
{
    CSimPanel* pPanel = FindPanel(strPanelId);
    if (!pPanel)
        return;
    const QJsonObject item = MakeEventItem(event.strSource, event.iNumber, event.strE, event.strT);
    pPanel->AddHistory(DescribeEventItem(item));
    if (PublishEvents(strPanelId, QJsonArray{item}) == 0)
        m_timelines[strPanelId].vecWaiting.push_back(item);
}

int CCloudState::PublishEvents(const QString& strPanelId, const QJsonArray& items)
{
    const QList<CEventConnection*> listStreams = EventStreamsOf(strPanelId);
    for (CEventConnection* pStream : listStreams)
        pStream->SendEvents(items);
    return listStreams.size();
}

QJsonObject CCloudState::MakeEventItem(const QString& strSource, int iNumber, const QString& strE,
                                       const QString& strT)
{
    QJsonObject source{{QStringLiteral("e"), strE}};
    if (iNumber >= 0)
        source.insert(QStringLiteral("r"), QString::number(iNumber));
    return {{QStringLiteral("dt"), NowText()}, {QStringLiteral("t"), strT}, {strSource, source}};
}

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

QList<CPanelConnection*> CCloudState::PanelConnectionsOf(const QString& strPanelId) const
{
    QList<CPanelConnection*> list;
    for (CPanelConnection* pConnection : m_listPanelConnections)
    {
        if (pConnection->PanelId() == strPanelId && !pConnection->IsClosing())
            list.append(pConnection);
    }
    return list;
}

QList<CEventConnection*> CCloudState::EventStreamsOf(const QString& strPanelId) const
{
    QList<CEventConnection*> list;
    for (CEventConnection* pStream : m_listEventStreams)
    {
        if (pStream->PanelId() == strPanelId && !pStream->IsClosing())
            list.append(pStream);
    }
    return list;
}

QString CCloudState::ExecuteControlLine(const QString& strLine)
{
    // command, panel ID, and the rest of the line verbatim (JSON or raw text may hold spaces).
    static const QRegularExpression kLine(QStringLiteral("^\\s*(\\S+)(?:\\s+(\\S+))?(?:\\s(.*))?$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString strText = strLine;
    while (strText.endsWith(QLatin1Char('\n')) || strText.endsWith(QLatin1Char('\r')))
        strText.chop(1);
    const QRegularExpressionMatch match = kLine.match(strText);
    if (!match.hasMatch())
        return Error(QStringLiteral("empty line"));
    const QString strCommand = match.captured(1);
    const QString strPanelId = match.captured(2);
    const QString strRest = match.captured(3);

    static const QStringList kWithText = {QStringLiteral("event"), QStringLiteral("raw-data"),
                                          QStringLiteral("raw-event"), QStringLiteral("health")};
    static const QStringList kWithoutText = {QStringLiteral("drop"), QStringLiteral("end-events")};
    const bool bWantsText = kWithText.contains(strCommand);
    if (!bWantsText && !kWithoutText.contains(strCommand))
        return Error(
            QStringLiteral("unknown command %1 (event, raw-data, raw-event, health, drop, end-events)")
                .arg(strCommand));
    if (strPanelId.isEmpty() || (bWantsText && strRest.isEmpty()) ||
        (!bWantsText && !strRest.trimmed().isEmpty()))
        return Error(QStringLiteral("usage: %1 <panelId>%2")
                         .arg(strCommand, bWantsText ? QStringLiteral(" <text>") : QString()));
    CSimPanel* pPanel = FindPanel(strPanelId);
    if (!pPanel)
        return Error(QStringLiteral("unknown panel %1").arg(strPanelId));

    if (strCommand == QLatin1String("health"))
    {
        CSimPanel::EHealth health = CSimPanel::EHealth::Ok;
        if (!CSimPanel::HealthFromText(strRest.trimmed(), &health))
            return Error(QStringLiteral("health must be one of ok, busy, notPolling, comms, expired"));
        pPanel->SetHealth(health);
        return QStringLiteral("ok");
    }
    if (strCommand == QLatin1String("drop"))
    {
        const QList<CPanelConnection*> listConnections = PanelConnectionsOf(strPanelId);
        const QList<CEventConnection*> listStreams = EventStreamsOf(strPanelId);
        for (CPanelConnection* pConnection : listConnections)
            pConnection->Drop();
        for (CEventConnection* pStream : listStreams)
            pStream->Drop();
        return QStringLiteral("ok");
    }
    if (strCommand == QLatin1String("raw-data"))
    {
        const QList<CPanelConnection*> listConnections = PanelConnectionsOf(strPanelId);
        if (listConnections.isEmpty())
            return Error(QStringLiteral("no panel-data connection open for %1").arg(strPanelId));
        for (CPanelConnection* pConnection : listConnections)
            pConnection->SendText(strRest);
        return QStringLiteral("ok");
    }

    const QList<CEventConnection*> listStreams = EventStreamsOf(strPanelId);
    if (listStreams.isEmpty())
        return Error(QStringLiteral("no event stream open for %1").arg(strPanelId));
    if (strCommand == QLatin1String("raw-event"))
    {
        for (CEventConnection* pStream : listStreams)
            pStream->SendText(strRest);
    }
    else if (strCommand == QLatin1String("end-events"))
    {
        for (CEventConnection* pStream : listStreams)
            pStream->EndEvents();
    }
    else // event
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(strRest.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return Error(QStringLiteral("the event item must be one JSON object"));
        QJsonObject item = document.object();
        if (!item.contains(QLatin1String("dt")))
            item.insert(QStringLiteral("dt"), NowText());
        pPanel->AddHistory(DescribeEventItem(item));
        PublishEvents(strPanelId, QJsonArray{item});
    }
    return QStringLiteral("ok");
}

} // namespace CloudSim

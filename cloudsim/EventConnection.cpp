#include "EventConnection.h"

#include "CloudSimLog.h"
#include "CloudState.h"

namespace CloudSim
{

CEventConnection::CEventConnection(std::unique_ptr<QWebSocket> pSocket, CCloudState& state,
                                   int iIdleTimeoutMs, QObject* pParent)
    : CConnection(std::move(pSocket), iIdleTimeoutMs, pParent), m_state(state)
{
}

void CEventConnection::SendEvents(const QJsonArray& items)
{
    // The frame is the event message itself, with "msg" added (protocol 2).
    SendJson({{QStringLiteral("msg"), QStringLiteral("events")},
              {QStringLiteral("count"), items.size()},
              {QStringLiteral("detail"), items}});
}

void CEventConnection::EndEvents()
{
    SendJson({{QStringLiteral("msg"), QStringLiteral("events")}, {QStringLiteral("count"), -1}});
    CloseGracefully(QStringLiteral("end of events"));
}

void CEventConnection::HandleMessage(const QJsonObject& message, const QString& strKind)
{
    if (!m_bSubscribed)
    {
        if (strKind != QLatin1String("subscribe"))
        {
            RefuseUnknownData(QStringLiteral("\"%1\" before \"subscribe\"").arg(strKind));
            return;
        }
        const QString strPanelId = message.value(QLatin1String("panelId")).toString();
        const QString strToken = message.value(QLatin1String("token")).toString();
        if (!m_state.CheckToken(strPanelId, strToken, nullptr))
        {
            Refuse(QStringLiteral("accessDenied"), QStringLiteral("no valid session for this panel"));
            return;
        }
        SetPanelId(strPanelId);
        m_bSubscribed = true;
        qCInfo(lcCloudSim).noquote() << "event stream of" << strPanelId << "opened";
        SendJson({{QStringLiteral("msg"), QStringLiteral("subscribed")}});
        SendJson({{QStringLiteral("msg"), QStringLiteral("events")}, {QStringLiteral("count"), 0}});
        m_state.AddEventStream(this);
        return;
    }
    if (strKind == QLatin1String("ping"))
    {
        SendJson({{QStringLiteral("msg"), QStringLiteral("pong")}});
        return;
    }
    RefuseUnknownData(QStringLiteral("\"%1\" is not expected on an event stream").arg(strKind));
}

} // namespace CloudSim

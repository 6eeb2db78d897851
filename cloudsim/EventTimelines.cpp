#include "EventTimelines.h"

#include <QTimer>

namespace CloudSim
{

CEventTimelines::CEventTimelines(DueFunction due) : m_due(std::move(due)) {}

void CEventTimelines::StartOnce(const CSimPanel& panel)
{
    const QString strPanelId = panel.PanelId();
    if (m_timelines.find(strPanelId) != m_timelines.end())
        return;
    STimeline& timeline = m_timelines[strPanelId];
    timeline.pTimers = std::make_unique<QObject>();
    for (const CSimPanel::SScriptedEvent& event : panel.Script())
    {
        QTimer::singleShot(event.iAfterMs, Qt::PreciseTimer, timeline.pTimers.get(),
                           [this, strPanelId, event]() { Fire(strPanelId, event); });
    }
}

QJsonArray CEventTimelines::TakeWaiting(const QString& strPanelId)
{
    QJsonArray items;
    const auto it = m_timelines.find(strPanelId);
    if (it == m_timelines.end())
        return items;
    for (const QJsonObject& item : it->second.vecWaiting)
        items.append(item);
    it->second.vecWaiting.clear();
    return items;
}

void CEventTimelines::Fire(const QString& strPanelId, const CSimPanel::SScriptedEvent& event)
{
    QJsonObject item;
    if (!m_due(strPanelId, event, &item) && !item.isEmpty())
        m_timelines[strPanelId].vecWaiting.push_back(item);
}

} // namespace CloudSim

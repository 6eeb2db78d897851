/*
 * Gives every scripted event of a panel its own single-shot timer, and keeps the panel's map entry
 * after the timers have fired so that a later call starts nothing.
 */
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
        // Each delay counts from this call, not from the event before: 1000 and 3000 fire 2000 ms
        // apart.
        QTimer::singleShot(event.iAfterMs, Qt::PreciseTimer, timeline.pTimers.get(),
                           [this, strPanelId, event]() { m_due(strPanelId, event); });
    }
}

} // namespace CloudSim

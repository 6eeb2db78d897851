#pragma once
// CEventTimelines runs the scripted events of the panels: a panel's timeline starts when its
// first event stream opens, and every event comes due afterMs after that, once. An event that
// comes due while the panel has no open stream waits here and goes to the next stream that opens,
// as a cloud buffers for an offline app.
//
// What "due" does is the owner's business (it makes the event item, logs it and publishes it):
// the timelines call the function given at construction and keep the item when it says that no
// stream took it.
//
// Thread rules: not thread-safe; lives on the cloud state's thread, where its timers fire.

#include "SimPanel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace CloudSim
{

class CEventTimelines
{
public:
    // Returns the item it published, and whether any stream took it.
    using DueFunction = std::function<bool(const QString& strPanelId, const CSimPanel::SScriptedEvent& event,
                                           QJsonObject* pItem)>;
    explicit CEventTimelines(DueFunction due);

    // Starts the panel's timeline unless it has run or is running.
    void StartOnce(const CSimPanel& panel);
    // The events that came due without a stream, oldest first; empties the list.
    QJsonArray TakeWaiting(const QString& strPanelId);
    // Stops every timeline and forgets what waits (a new scenario).
    void Clear() { m_timelines.clear(); }

private:
    struct STimeline
    {
        // Parent of the timeline's pending single-shot timers: deleting it cancels them.
        std::unique_ptr<QObject> pTimers;
        std::vector<QJsonObject> vecWaiting;
    };

    void Fire(const QString& strPanelId, const CSimPanel::SScriptedEvent& event);

    DueFunction m_due;
    std::map<QString, STimeline> m_timelines;
};

} // namespace CloudSim

#pragma once
// CEventTimelines runs the scripted events of the panels: a panel's timeline starts when its
// first event stream opens, and every event comes due afterMs after that, once.
//
// What "due" does is the owner's business (it makes the event item, logs it and publishes it, and
// the event backlog keeps it for a later stream when none is open): the timelines only call the
// function given at construction.
//
// Thread rules: not thread-safe; lives on the cloud state's thread, where its timers fire.

#include "SimPanel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace CloudSim
{

class CEventTimelines
{
public:
    using DueFunction =
        std::function<void(const QString& strPanelId, const CSimPanel::SScriptedEvent& event)>;
    explicit CEventTimelines(DueFunction due);

    // Starts the panel's timeline unless it has run or is running.
    void StartOnce(const CSimPanel& panel);
    // Stops every timeline (a new scenario).
    void Clear() { m_timelines.clear(); }

private:
    struct STimeline
    {
        // Parent of the timeline's pending single-shot timers: deleting it cancels them.
        std::unique_ptr<QObject> pTimers;
    };

    DueFunction m_due;
    std::map<QString, STimeline> m_timelines;
};

} // namespace CloudSim

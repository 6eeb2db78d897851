#pragma once
// CPanelWatcher follows the plug-in's panels for a host script the way a host's status view does:
// it registers an observer on each panel (through the panel's delegate) and polls each panel's
// progress on a short timer, because the plug-in notifies only some of the steps (a pass of data,
// a connection error, a drop) and not the login's progress on the way. From that it
//   - writes "state <panelId> <progress>" whenever a panel's progress changes,
//   - writes "log <panelId> <text>" for every event log a panel delivers,
//   - keeps each panel's connection timeline (CPanelTimeline) for the "timeline" command,
//   - lets a script thread wait until a panel is online (or its event stream open), woken by the
//     samples, never spinning,
//   - tells a sample handler (a window's status) of every sample that changed a panel's progress,
//     online state or event stream: the plug-in notifies no opening of a stream.
//
//   CPanelWatcher watcher(pManager, [&](const QStringList& lines) { writer.WriteLines(lines); });
//   watcher.Start();                       // user-interface thread, after Init
//   ...script thread: watcher.WaitOnline("AB12CD34", std::chrono::seconds(30));
//   watcher.Stop();                        // user-interface thread, before Uninit
//
// A panel is known by its cloud panel ID (its login data's LoginAddress), which follows a change
// of the panel's login. The watcher follows the panels there are: those of Start, and those the
// device manager tells were added or deleted since (a wait for a panel it does not know yet first
// lets it catch up with the manager, so a script may wait for a panel it has just added).
//
// Thread rules: construct, Start, Stop and destroy on the user-interface thread (the poll timer
// lives there), and SamplePanels and FollowPanels there too (the timer and the waker run them); the
// observers run on the notification loop; WaitOnline, GetTimeline and Cancel from any thread between
// Start and Stop. SetSampleHandler from any thread; the handler is called on the sampling thread (the
// user-interface thread or the notification loop), without the watcher's lock but under a lock of
// the handler's own, so a handler that is replaced or cleared is not called any more once
// SetSampleHandler returned; it must not call the watcher. The manager must stay until Stop
// (before Uninit).

#include "HeldDelegate.h"
#include "PanelTimeline.h"
#include "ThreadWaker.h"

#include <nolvek/ID.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>
#include <nolvek/ID.h>

namespace nolvek
{
class IAbstractCorvaneDeviceManager;
}

namespace NolvekHost
{

class CPanelWatcher : public QObject
{
    Q_OBJECT

public:
    using LinesWriter = std::function<void(const QStringList& listLines)>;
    // The panel (by its device ID) whose sample changed.
    using SampleHandler = std::function<void(nolvek::ID idDevice)>;

    enum class EWait
    {
        kOnline,
        kTimeout,
        kUnknownPanel,
        kCancelled,
    };

    static constexpr int kPollIntervalMs = 100;

    CPanelWatcher(nolvek::IAbstractCorvaneDeviceManager* pManager, LinesWriter fnWrite,
                  QObject* pParent = nullptr);
    ~CPanelWatcher() override;

    void Start();
    // Removes the observers (waiting until none runs) and gives the delegates back.
    void Stop();

    // With bStream, until the panel's event stream is open too: alarms (those of a command too)
    // arrive only over the stream, which a panel opens a moment after it came online.
    EWait WaitOnline(const QString& strPanelId, std::chrono::milliseconds timeout, bool bStream = false);
    // False for a panel the watcher does not know.
    bool GetTimeline(const QString& strPanelId, QStringList& listLines) const;
    // Every wait, now or later, ends at once (shutdown).
    void Cancel();
    // An empty handler clears it.
    void SetSampleHandler(SampleHandler fnHandler);

    QTimer& PollTimer() { return m_pollTimer; }

public slots:
    // What the poll timer runs: one sample of every panel.
    void SamplePanels();
    // What the waker runs after the manager told of an added or deleted panel: watches the panels
    // the manager has now, and lets go of those it no longer has.
    void FollowPanels();

private:
    class CPanel;
    class CManagerObserver;

    std::shared_ptr<CPanel> FindLocked(const QString& strPanelId) const;
    // Asks the user-interface thread to follow the manager's panels and waits until it did (or
    // the deadline passed, or the watcher was cancelled).
    void CatchUp(std::chrono::steady_clock::time_point deadline);
    void Watch(std::shared_ptr<CPanel> pPanel);
    void Unwatch(nolvek::ID idDevice);
    bool IsWatched(nolvek::ID idDevice) const;

    // The manager observer's kind of a deletion.
    static constexpr int kPanelDeleted = 1;
    // Takes one sample of the panel and records it; writes the state line on a change.
    void Sample(CPanel& panel, CPanelTimeline::ECause eCause);

    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
    const LinesWriter m_fnWrite;
    QTimer m_pollTimer;
    // Changed only on this object's thread, under m_mutex; read there without it. What each panel
    // holds is guarded by m_mutex too. Shared: a waiting script thread keeps the one it waits for.
    std::vector<std::shared_ptr<CPanel>> m_vecPanels;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvSampled;
    bool m_bCancelled = false;
    // Under m_mutex: how many catch-ups were asked for and how many were done.
    uint64_t m_uFollowRequested = 0;
    uint64_t m_uFollowDone = 0;
    // Under m_mutex: what the manager told since the last FollowPanels, in its order.
    std::vector<nolvek::IAbstractCorvaneDeviceManagerObserver::Param> m_vecManagerChanges;
    std::unique_ptr<CManagerObserver> m_pManagerObserver;
    bool m_bObservingManager = false;
    CThreadWaker m_waker;
    // Held while the handler runs, so that clearing it waits for a call in progress.
    std::mutex m_handlerMutex;
    SampleHandler m_fnSampleHandler;

    friend class CPanel;
};

} // namespace NolvekHost

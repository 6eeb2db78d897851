#pragma once
// CDeviceTreeFeed keeps a CDeviceTreeModel in step with the plug-in's panels, through the host
// interfaces only: it holds a delegate of every panel and of every area, zone and output, registers
// the host's observers on all of them and on the device manager, and reads a panel again (its
// record and its element lists, through the delegates) when one of them tells of a change. It never
// polls: what no notification tells (a panel's event stream that opened) comes from whoever
// samples the panels (NotePanelChanged: the panel watcher's sample handler).
//
//   CDeviceTreeModel model;
//   CDeviceTreeFeed feed(pManager, model);
//   connect(&feed, &CDeviceTreeFeed::SignalEventLog, ...);
//   feed.Start();      // every panel's rows; observers registered
//   ...
//   feed.Stop();       // every observer removed (waited for), every delegate given back
//
// The observers run on the plug-in's notification loop. They only note what changed, under the
// feed's lock, and wake the user-interface thread through a CThreadWaker (a pipe, not Qt's event
// queue); that thread then reads each panel that was noted once, however many notifications
// named it. Reading is sliced: after kSliceMs of reading the rest waits for the next pass of the
// event loop, so that 256 panels coming online never hold up the window for long. A pass of panel
// data is told when it starts, before its element lists have arrived, so such a panel is read
// again kSettleMs later.
//
// Thread rules: construct, Start, Stop and destroy on the user-interface thread (the model's);
// NotePanelChanged from any thread. SignalEventLog is emitted on the user-interface thread. The
// manager must stay until Stop (before Uninit).

#include "HeldDelegate.h"
#include "ThreadWaker.h"

#include <nolvek/ID.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nolvek
{
class IAbstractCorvaneDeviceManager;
}

namespace NolvekHost
{

class CDeviceTreeModel;
struct SPanelSnapshot;

class CDeviceTreeFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSliceMs = 3;
    static constexpr int kSettleMs = 300;

    CDeviceTreeFeed(nolvek::IAbstractCorvaneDeviceManager* pManager, CDeviceTreeModel& model,
                    QObject* pParent = nullptr);
    ~CDeviceTreeFeed() override;

    void Start();
    void Stop();

    void NotePanelChanged(nolvek::ID idDevice);

    // The panels read so far, and those waiting to be read (for tests and the benchmark).
    int GetPanelCount() const { return static_cast<int>(m_mapPanels.size()); }
    bool IsIdle() const;

signals:
    // A panel delivered its event log (the text as the plug-in gives it: entries "date##text"
    // joined by "@@").
    void SignalEventLog(nolvek::ID idDevice, const QString& strText);

private slots:
    void Serve();
    void ReadQueued();
    void OnSettled();

private:
    class CPanel;
    class CManagerObserver;

    // What the observers noted, under m_mutex.
    struct SPending
    {
        // Added (true) and deleted (false) panels, in the order they were told.
        std::vector<std::pair<bool, nolvek::ID>> vecManager;
        std::unordered_set<nolvek::ID> setChanged;
        std::unordered_set<nolvek::ID> setSettle;
        std::vector<std::pair<nolvek::ID, std::string>> vecLogs;
    };

    // Any thread.
    void Note(nolvek::ID idDevice, bool bSettle);
    void NoteManager(bool bAdded, nolvek::ID idDevice);
    void NoteLog(nolvek::ID idDevice, std::string strText);
    template <class F> void NoteLocked(F&& fnNote);

    void AddPanel(CHeldDelegate<nolvek::IAbstractCorvaneDevice> device);
    void RemovePanel(nolvek::ID idDevice);
    void Queue(nolvek::ID idDevice);
    void ReadPanel(CPanel& panel);

    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
    CDeviceTreeModel& m_model;
    std::unique_ptr<CManagerObserver> m_pManagerObserver;
    bool m_bObservingManager = false;

    mutable std::mutex m_mutex;
    SPending m_pending;
    bool m_bWakePending = false;
    bool m_bStarted = false;

    // The user-interface thread's own.
    CThreadWaker m_waker;
    QTimer m_sliceTimer;
    QTimer m_settleTimer;
    std::unordered_map<nolvek::ID, std::unique_ptr<CPanel>> m_mapPanels;
    std::deque<nolvek::ID> m_queue;
    std::unordered_set<nolvek::ID> m_setQueued;
    std::unordered_set<nolvek::ID> m_setSettling;
};

} // namespace NolvekHost

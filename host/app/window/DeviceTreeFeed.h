#pragma once
// CDeviceTreeFeed keeps a CDeviceTreeModel in step with the plug-in's panels, through the host
// interfaces only: it holds a delegate of every panel and of every area, zone and output, registers
// the host's observers on all of them and on the device manager, and reads a panel again (its
// record and its element lists, through the delegates) when one of them tells of a change.
//
//   CDeviceTreeModel model;
//   CDeviceTreeFeed feed(pManager, model);
//   connect(&feed, &CDeviceTreeFeed::SignalEventLog, ...);
//   feed.Start();      // every panel's rows; observers registered
//   ...
//   feed.Stop();       // every observer removed (waited for), every delegate given back
//
// Three threads take part. The observers run on the plug-in's notification loop; they only note
// what changed, under the feed's lock. A reader thread of the feed's own takes what was noted,
// reads each panel that was named once, however many notifications named it, and queues the
// snapshot; building an element's texts and copying its records costs the reader, never the
// window. The user-interface thread, woken through a CThreadWaker (a pipe, not Qt's event queue),
// applies the snapshots to the model at most every kPumpMs, for at most kSliceMs each time, so
// that the tree (and the window with it) is laid out and painted again a few times a second, not
// after every panel, and 256 panels coming online never hold up the window for long.
//
// Some changes come without a notification of their own: a pass of panel data is told when it
// starts, before its element lists have arrived, a panel comes online at the end of a complete
// pass and its event stream opens a moment later, all silently. So a panel told of a pass is read
// again kSettleMs later, and a panel on its way online (logging in, or online without its stream)
// has its own values read again every kSettleMs until it is there or has ended, at most
// kMaxFollowUps times in a row (and the whole panel when they moved). What else no notification
// tells comes from whoever samples the panels (NotePanelChanged: the panel watcher's handler).
//
// Thread rules: construct, Start, Stop and destroy on the user-interface thread (the model's; Start
// reads the panels there, so the window opens with its rows; Stop serves that thread's events
// until the reader has ended); NotePanelChanged from any thread.
// SignalEventLog is emitted on the user-interface thread. The manager must stay until Stop
// (before Uninit).

#include "PanelSnapshot.h"
#include "ThreadWaker.h"

#include <nolvek/ID.h>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

class CDeviceTreeFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPumpMs = 100;
    static constexpr int kSliceMs = 2;
    static constexpr int kSettleMs = 300;
    static constexpr int kMaxFollowUps = 100;

    CDeviceTreeFeed(nolvek::IAbstractCorvaneDeviceManager* pManager, CDeviceTreeModel& model,
                    QObject* pParent = nullptr);
    ~CDeviceTreeFeed() override;

    void Start();
    void Stop();

    void NotePanelChanged(nolvek::ID idDevice);

    // The panels whose delegates the feed holds.
    int GetPanelCount() const { return m_iPanels.load(); }

signals:
    // A panel delivered its event log (the text as the plug-in gives it: entries "date##text"
    // joined by "@@").
    void SignalEventLog(nolvek::ID idDevice, const QString& strText);

private slots:
    void OnWoken();
    void Apply();

private:
    class CPanel;
    class CManagerObserver;
    using Clock = std::chrono::steady_clock;

    // What the observers noted, under m_mutex.
    struct SNotes
    {
        // Added (true) and deleted (false) panels, in the order they were told.
        std::vector<std::pair<bool, nolvek::ID>> vecManager;
        std::unordered_set<nolvek::ID> setChanged;
        std::unordered_set<nolvek::ID> setSettle;
        std::vector<std::pair<nolvek::ID, std::string>> vecLogs;
        bool Empty() const { return vecManager.empty() && setChanged.empty() && vecLogs.empty(); }
    };

    // What the reader hands the user-interface thread, under m_mutex.
    struct SResult
    {
        enum class EKind
        {
            kSnapshot,
            kRemoved,
            kLog,
        };
        EKind eKind = EKind::kSnapshot;
        nolvek::ID id = 0;
        // A snapshot is applied only when it is its panel's latest.
        uint64_t iSequence = 0;
        SPanelSnapshot snapshot;
        QString strText;
    };

    // Any thread.
    void Note(nolvek::ID idDevice, bool bSettle);
    void NoteManager(bool bAdded, nolvek::ID idDevice);
    void NoteLog(nolvek::ID idDevice, std::string strText);
    template <class F> void NoteLocked(F&& fnNote);

    // The reader thread (the user-interface thread in Start, before the reader runs).
    void ReaderLoop();
    void TakeNotes(SNotes& notes);
    void AddPanel(nolvek::ID idDevice);
    void Queue(nolvek::ID idDevice, bool bFull);
    void Settle(nolvek::ID idDevice, bool bFull);
    // The snapshot to hand on; false when there is nothing new to show.
    bool ReadPanel(CPanel& panel, bool bFull, SPanelSnapshot& snapshot);
    void Hand(std::vector<SResult> vecResults);

    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
    CDeviceTreeModel& m_model;
    std::unique_ptr<CManagerObserver> m_pManagerObserver;
    bool m_bObservingManager = false;
    bool m_bStarted = false;
    std::atomic<int> m_iPanels{0};

    // Shared, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_cvReader;
    SNotes m_notes;
    bool m_bStopReader = false;
    // Read by the reader between two panels, so that Stop does not wait for a whole round.
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bReaderEnded{false};
    std::vector<SResult> m_vecResults;
    bool m_bWakePending = false;

    // The reader's own (and the user-interface thread's in Start and after Stop joined it).
    std::thread m_reader;
    std::unordered_map<nolvek::ID, std::unique_ptr<CPanel>> m_mapPanels;
    std::deque<nolvek::ID> m_queue;
    std::unordered_map<nolvek::ID, bool> m_mapQueued;
    std::unordered_map<nolvek::ID, bool> m_mapSettling;
    Clock::time_point m_settleDue = Clock::time_point::max();
    uint64_t m_iSequence = 0;

    // The user-interface thread's own.
    CThreadWaker m_waker;
    QTimer m_pumpTimer;
    QElapsedTimer m_sinceApply;
    std::deque<SResult> m_applying;
    std::unordered_map<nolvek::ID, uint64_t> m_mapLatest;
};

} // namespace NolvekHost

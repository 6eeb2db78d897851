#pragma once
// CGlobalTimer brings every panel back while the management page exists: every cycle it restarts
// the connection of each panel whose data has never been taken in completely, and reopens the
// event stream of each panel whose stream is closed (dropped, refused, or ended by the cloud, which
// the client reports as an event message with count -1).
//
//   m_pGlobalTimer = std::make_unique<CGlobalTimer>();
//   m_pGlobalTimer->Start();   // the first cycle runs at once, then one every interval
//   m_pGlobalTimer.reset();    // no cycle runs after this
//
// The interval is three minutes; the setting CORVANE_CYCLE_INTERVAL_S (whole seconds, at least 1)
// overrides it, so that a test or a demonstration can watch a panel recover without waiting.
//
// A panel logged out, or with a login under way, is left alone (Reconnect does nothing for it).
// A cycle still handing out panels when the next is due is not restarted: it goes on, and the next
// cycle starts at the next tick of the cycle timer after that.
//
// A cycle only starts asynchronous work (the client's connections, the panels' timer-driven
// pauses), and it hands the panels out in ascending ID order, kPanelsPerSlice at a time, one slice
// every kSliceIntervalMs: every connection a cycle starts costs a TLS handshake on this thread when
// it opens, and 256 of them arriving in one pass of the event loop froze the page for about a
// tenth of a second. A cycle over 256 panels is handed out in about 2.6 s. The cycle holds a
// reference to each of its panels until it has passed it, so a panel deleted meanwhile is still
// handled (it does nothing, being deleted) and is gone from the next cycle.
//
// Thread rules: the user-interface thread only (the object and its timer live there).

#include "logical/CorvaneDeviceManager.h"

#include <QObject>

#include <vector>

class QTimer;

namespace CorvaneDevicePlugin
{

class CGlobalTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 180000;
    static constexpr size_t kPanelsPerSlice = 1;
    static constexpr int kSliceIntervalMs = 10;

    CGlobalTimer();
    ~CGlobalTimer() override;

    // Starts the repeating timer and runs the first cycle now.
    void Start();
    // The interval the timer runs with: the setting when it holds a positive number of seconds,
    // else three minutes.
    static int IntervalMs();
    QTimer* GetDeviceCycleTimer() const { return m_pDeviceCycleTimer; }
    // Runs while a cycle still has panels to hand out.
    QTimer* GetSliceTimer() const { return m_pSliceTimer; }

private slots:
    void OnDeviceCycleTimer();
    void OnSliceTimer();

private:
    QTimer* m_pDeviceCycleTimer;                                // child
    QTimer* m_pSliceTimer;                                      // child
    std::vector<CCorvaneDeviceManager::DeviceRef> m_vecPending; // the running cycle's panels
    size_t m_iNextPending = 0;
};

} // namespace CorvaneDevicePlugin

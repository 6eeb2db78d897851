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
// A cycle only starts asynchronous work (the client's connections, the panels' timer-driven
// pauses), so it never blocks the user-interface thread for long, whatever the number of panels.
//
// Thread rules: the user-interface thread only (the object and its timer live there).

#include <QObject>

class QTimer;

namespace CorvaneDevicePlugin
{

class CGlobalTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 180000;

    CGlobalTimer();
    ~CGlobalTimer() override;

    // Starts the repeating timer and runs the first cycle now.
    void Start();
    // The interval the timer runs with: the setting when it holds a positive number of seconds,
    // else three minutes.
    static int IntervalMs();
    QTimer* GetDeviceCycleTimer() const { return m_pDeviceCycleTimer; }

private slots:
    void OnDeviceCycleTimer();

private:
    QTimer* m_pDeviceCycleTimer; // child
};

} // namespace CorvaneDevicePlugin

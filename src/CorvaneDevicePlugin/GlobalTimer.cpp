#include "GlobalTimer.h"

#include "logical/CorvaneDeviceManager.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace CorvaneDevicePlugin
{

CGlobalTimer::CGlobalTimer() : m_pDeviceCycleTimer(new QTimer(this)), m_pSliceTimer(new QTimer(this))
{
    connect(m_pDeviceCycleTimer, SIGNAL(timeout()), this, SLOT(OnDeviceCycleTimer()));
    m_pSliceTimer->setSingleShot(true);
    m_pSliceTimer->setInterval(kSliceIntervalMs);
    connect(m_pSliceTimer, &QTimer::timeout, this, &CGlobalTimer::OnSliceTimer);
}

CGlobalTimer::~CGlobalTimer()
{
    m_pDeviceCycleTimer->stop();
    m_pSliceTimer->stop();
}

int CGlobalTimer::IntervalMs()
{
    bool bOk = false;
    const qint64 iSeconds = qEnvironmentVariable("CORVANE_CYCLE_INTERVAL_S").toLongLong(&bOk);
    if (!bOk || iSeconds < 1 || iSeconds > std::numeric_limits<int>::max() / 1000)
        return kDefaultIntervalMs;
    return static_cast<int>(iSeconds * 1000);
}

void CGlobalTimer::Start()
{
    m_pDeviceCycleTimer->start(IntervalMs());
    OnDeviceCycleTimer();
}

void CGlobalTimer::OnDeviceCycleTimer()
{
    // The references keep a panel deleted meanwhile usable until the cycle has passed it. A cycle
    // still handing out its slices when the next one is due goes on instead: restarting it would
    // visit the first panels again and again and never reach the last ones.
    if (m_iNextPending < m_vecPending.size())
        return;
    m_vecPending.clear();
    CCorvaneDeviceManager::Instance()->GetDevices(m_vecPending);
    m_iNextPending = 0;
    OnSliceTimer();
}

void CGlobalTimer::OnSliceTimer()
{
    const size_t iEnd = std::min(m_vecPending.size(), m_iNextPending + kPanelsPerSlice);
    for (; m_iNextPending < iEnd; ++m_iNextPending)
    {
        const CCorvaneDeviceManager::DeviceRef& srDevice = m_vecPending[m_iNextPending];
        // Also a synchronised panel that is not online (a refusal on the connection kept for a
        // command): a full login brings its state back.
        if (!srDevice->IsSynchronised() || srDevice->GetProgressState() != HomeControl::panelData)
            srDevice->Reconnect(true);
        // Read again: a full restart has just closed the stream (and the switch then does nothing
        // for a panel that is not synchronised).
        if (!srDevice->IsEventStreamOpen())
            srDevice->Reconnect(false);
    }
    if (m_iNextPending < m_vecPending.size())
    {
        m_pSliceTimer->start();
        return;
    }
    m_pSliceTimer->stop();
    m_vecPending.clear();
    m_iNextPending = 0;
}

} // namespace CorvaneDevicePlugin

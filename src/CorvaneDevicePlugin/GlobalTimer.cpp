#include "GlobalTimer.h"

#include "logical/CorvaneDeviceManager.h"

#include <QTimer>

#include <limits>

namespace CorvaneDevicePlugin
{

CGlobalTimer::CGlobalTimer() : m_pDeviceCycleTimer(new QTimer(this))
{
    connect(m_pDeviceCycleTimer, SIGNAL(timeout()), this, SLOT(OnDeviceCycleTimer()));
}

CGlobalTimer::~CGlobalTimer()
{
    m_pDeviceCycleTimer->stop();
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
    // The references keep a panel deleted meanwhile usable until the cycle has passed it.
    std::vector<CCorvaneDeviceManager::DeviceRef> vecDevices;
    CCorvaneDeviceManager::Instance()->GetDevices(vecDevices);
    for (const CCorvaneDeviceManager::DeviceRef& srDevice : vecDevices)
    {
        if (!srDevice->IsSynchronised())
            srDevice->Reconnect(true);
        // Read again: a full restart has just closed the stream (and the switch then does nothing
        // for a panel that is not synchronised).
        if (!srDevice->IsEventStreamOpen())
            srDevice->Reconnect(false);
    }
}

} // namespace CorvaneDevicePlugin

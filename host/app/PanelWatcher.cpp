#include "PanelWatcher.h"

#include <nolvek/DeviceInfo.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneDeviceObserver.h>

namespace NolvekHost
{

// One watched panel: its delegate, held until Stop, the observer registered on it, and what the
// watcher knows of it (under the watcher's lock).
class CPanelWatcher::CPanel final : public nolvek::IAbstractCorvaneDeviceObserver
{
public:
    CPanel(CPanelWatcher& watcher, CHeldDelegate<nolvek::IAbstractCorvaneDevice> device)
        : m_watcher(watcher), m_device(std::move(device)), m_idDevice(m_device->GetID()),
          m_strPanelId(QString::fromStdString(m_device->GetLoginData().LoginAddress))
    {
    }

    void UpdateCorvaneDeviceState(const Param& param) override
    {
        switch (param.iKind)
        {
        case kPanelData:
            m_watcher.Sample(*this, CPanelTimeline::ECause::kData);
            break;
        case kConnectionError:
        {
            {
                std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
                m_timeline.SetLastError(param.iErrorKind, param.iErrorCode);
            }
            m_watcher.Sample(*this, CPanelTimeline::ECause::kError);
            break;
        }
        case kDisconnected:
            m_watcher.Sample(*this, CPanelTimeline::ECause::kDisconnected);
            break;
        case kModified:
        {
            std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
            m_strPanelId = QString::fromStdString(param.settings.LoginAddress);
            break;
        }
        case kEventLog:
        {
            // Under the lock, so that the line names the panel ID of this moment.
            std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
            m_watcher.m_fnWrite(
                {QStringLiteral("log %1 %2").arg(m_strPanelId, QString::fromStdString(param.strText))});
            break;
        }
        default:
            break;
        }
    }

    CPanelWatcher& m_watcher;
    const CHeldDelegate<nolvek::IAbstractCorvaneDevice> m_device;
    const nolvek::ID m_idDevice;
    // One sample at a time per panel: two threads sampling at once could record an older reading
    // after a newer one, and a state line would step back and forth.
    std::mutex m_sampleMutex;
    // Under the watcher's lock.
    QString m_strPanelId;
    CPanelTimeline m_timeline;
    bool m_bObserving = false;
};

CPanelWatcher::CPanelWatcher(nolvek::IAbstractCorvaneDeviceManager* pManager, LinesWriter fnWrite,
                             QObject* pParent)
    : QObject(pParent), m_pManager(pManager), m_fnWrite(std::move(fnWrite))
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &CPanelWatcher::SamplePanels);
}

CPanelWatcher::~CPanelWatcher()
{
    Stop();
}

void CPanelWatcher::Start()
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = false;
    }
    if (!m_pManager)
        return;
    std::vector<nolvek::IAbstractCorvaneDevice*> vecDevices;
    m_pManager->GetDeviceDelegates(vecDevices);
    std::vector<std::unique_ptr<CPanel>> vecPanels;
    for (nolvek::IAbstractCorvaneDevice* pDevice : vecDevices)
    {
        if (pDevice)
            vecPanels.push_back(std::make_unique<CPanel>(
                *this, CHeldDelegate<nolvek::IAbstractCorvaneDevice>(m_pManager, pDevice)));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecPanels = std::move(vecPanels);
    }
    for (const std::unique_ptr<CPanel>& pPanel : m_vecPanels)
    {
        pPanel->m_bObserving = pPanel->m_device->AddObserver(pPanel.get());
        Sample(*pPanel, CPanelTimeline::ECause::kStart);
    }
    m_pollTimer.start();
}

void CPanelWatcher::Stop()
{
    m_pollTimer.stop();
    Cancel();
    std::vector<std::unique_ptr<CPanel>> vecPanels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecPanels.swap(m_vecPanels);
    }
    // Without the lock: a notification running now may need it to end.
    for (const std::unique_ptr<CPanel>& pPanel : vecPanels)
    {
        if (pPanel->m_bObserving)
            pPanel->m_device->RemoveObserverAndWait(pPanel.get());
    }
    // The delegates go back to the manager here.
}

CPanelWatcher::CPanel* CPanelWatcher::FindLocked(const QString& strPanelId) const
{
    for (const std::unique_ptr<CPanel>& pPanel : m_vecPanels)
    {
        if (pPanel->m_strPanelId == strPanelId)
            return pPanel.get();
    }
    return nullptr;
}

void CPanelWatcher::SamplePanels()
{
    // The list changes only on this watcher's own thread (Start, Stop), which also runs the timer.
    for (const std::unique_ptr<CPanel>& pPanel : m_vecPanels)
        Sample(*pPanel, CPanelTimeline::ECause::kPoll);
}

void CPanelWatcher::Sample(CPanel& panel, CPanelTimeline::ECause eCause)
{
    std::lock_guard<std::mutex> sampleLock(panel.m_sampleMutex);
    // The reads go to the plug-in without the watcher's lock.
    CPanelTimeline::SSample sample;
    nolvek::DeviceInfo info;
    if (panel.m_device->GetDeviceInfo(info))
        sample.iProgress = info.iProgressState;
    sample.bOnline = panel.m_device->IsOnline();
    sample.bStreamOpen = panel.m_device->IsEventStreamOpen();
    bool bChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool bHadSample = panel.m_timeline.HasSample();
        const CPanelTimeline::SSample& last = panel.m_timeline.LastSample();
        bChanged = !bHadSample || last.iProgress != sample.iProgress || last.bOnline != sample.bOnline ||
                   last.bStreamOpen != sample.bStreamOpen;
        // The state line is written under the lock, so that two lines of one panel keep their order.
        if (panel.m_timeline.Record(sample, eCause) && bHadSample)
            m_fnWrite({QStringLiteral("state %1 %2").arg(panel.m_strPanelId).arg(sample.iProgress)});
    }
    m_cvSampled.notify_all();
    if (bChanged)
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        if (m_fnSampleHandler)
            m_fnSampleHandler(panel.m_idDevice);
    }
}

void CPanelWatcher::SetSampleHandler(SampleHandler fnHandler)
{
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_fnSampleHandler = std::move(fnHandler);
}

CPanelWatcher::EWait CPanelWatcher::WaitOnline(const QString& strPanelId, std::chrono::milliseconds timeout,
                                               bool bStream)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    CPanel* pPanel = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pPanel = FindLocked(strPanelId);
    }
    if (!pPanel)
        return EWait::kUnknownPanel;
    // As the panel is now, not as the last poll saw it.
    Sample(*pPanel, CPanelTimeline::ECause::kPoll);
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool bDone = m_cvSampled.wait_until(
        lock, deadline,
        [&]
        {
            const CPanelTimeline::SSample& sample = pPanel->m_timeline.LastSample();
            return m_bCancelled || (sample.bOnline && (!bStream || sample.bStreamOpen));
        });
    if (m_bCancelled)
        return EWait::kCancelled;
    return bDone ? EWait::kOnline : EWait::kTimeout;
}

bool CPanelWatcher::GetTimeline(const QString& strPanelId, QStringList& listLines) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const CPanel* pPanel = FindLocked(strPanelId);
    if (!pPanel)
        return false;
    listLines = pPanel->m_timeline.Lines();
    return true;
}

void CPanelWatcher::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
    }
    m_cvSampled.notify_all();
}

} // namespace NolvekHost

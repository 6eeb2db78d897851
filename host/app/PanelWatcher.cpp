#include "PanelWatcher.h"

#include <nolvek/DeviceInfo.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>
#include <nolvek/IAbstractCorvaneDeviceObserver.h>

#include <QThread>

#include <algorithm>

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
    // The manager deleted the panel: a wait for it ends.
    bool m_bGone = false;
    bool m_bObserving = false;
};

// Tells the watcher's thread that the manager's panels changed; it never touches the list itself.
class CPanelWatcher::CManagerObserver final : public nolvek::IAbstractCorvaneDeviceManagerObserver
{
public:
    explicit CManagerObserver(CPanelWatcher& watcher) : m_watcher(watcher) {}

    void UpdateCorvaneDeviceMgrState(const Param& param) override
    {
        {
            std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
            m_watcher.m_vecManagerChanges.push_back(param);
            ++m_watcher.m_uFollowRequested;
        }
        m_watcher.m_waker.Wake();
    }

private:
    CPanelWatcher& m_watcher;
};

CPanelWatcher::CPanelWatcher(nolvek::IAbstractCorvaneDeviceManager* pManager, LinesWriter fnWrite,
                             QObject* pParent)
    : QObject(pParent), m_pManager(pManager), m_fnWrite(std::move(fnWrite))
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &CPanelWatcher::SamplePanels);
    connect(&m_waker, &CThreadWaker::SignalWoken, this, &CPanelWatcher::FollowPanels);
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
    // First the observer, then the list: a panel added in between is told and followed.
    m_pManagerObserver = std::make_unique<CManagerObserver>(*this);
    m_bObservingManager = m_pManager->AddObserver(m_pManagerObserver.get());
    for (CHeldDelegate<nolvek::IAbstractCorvaneDevice>& device : HoldDeviceDelegates(m_pManager))
        Watch(std::make_shared<CPanel>(*this, std::move(device)));
    m_pollTimer.start();
}

void CPanelWatcher::Watch(std::shared_ptr<CPanel> pPanel)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecPanels.push_back(pPanel);
    }
    pPanel->m_bObserving = pPanel->m_device->AddObserver(pPanel.get());
    Sample(*pPanel, CPanelTimeline::ECause::kStart);
}

void CPanelWatcher::FollowPanels()
{
    uint64_t uRequested = 0;
    std::vector<nolvek::IAbstractCorvaneDeviceManagerObserver::Param> vecChanges;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        uRequested = m_uFollowRequested;
        vecChanges.swap(m_vecManagerChanges);
    }
    if (m_pManager && m_pManagerObserver)
    {
        // The manager's word in its order: a deleted panel's ID may be given to the next new one.
        for (const auto& change : vecChanges)
        {
            if (change.iKind == kPanelDeleted)
                Unwatch(change.idDevice);
            else if (!IsWatched(change.idDevice))
            {
                CHeldDelegate<nolvek::IAbstractCorvaneDevice> device(
                    m_pManager, m_pManager->GetDeviceByID(change.idDevice));
                if (device)
                    Watch(std::make_shared<CPanel>(*this, std::move(device)));
            }
        }
        // The panel IDs as the panels have them now: a change of a panel's login is told later.
        for (const std::shared_ptr<CPanel>& pPanel : m_vecPanels)
        {
            const QString strPanelId = QString::fromStdString(pPanel->m_device->GetLoginData().LoginAddress);
            std::lock_guard<std::mutex> lock(m_mutex);
            pPanel->m_strPanelId = strPanelId;
        }
        // And every panel the manager has whose word has not come yet (a wait catching up).
        for (CHeldDelegate<nolvek::IAbstractCorvaneDevice>& device : HoldDeviceDelegates(m_pManager))
        {
            if (!IsWatched(device->GetID()))
                Watch(std::make_shared<CPanel>(*this, std::move(device)));
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uFollowDone = std::max(m_uFollowDone, uRequested);
    }
    m_cvSampled.notify_all();
}

bool CPanelWatcher::IsWatched(nolvek::ID idDevice) const
{
    return std::any_of(m_vecPanels.begin(), m_vecPanels.end(),
                       [idDevice](const std::shared_ptr<CPanel>& pPanel)
                       { return pPanel->m_idDevice == idDevice; });
}

void CPanelWatcher::Unwatch(nolvek::ID idDevice)
{
    std::shared_ptr<CPanel> pGone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find_if(m_vecPanels.begin(), m_vecPanels.end(),
                                     [idDevice](const std::shared_ptr<CPanel>& pPanel)
                                     { return pPanel->m_idDevice == idDevice; });
        if (it == m_vecPanels.end())
            return;
        pGone = *it;
        pGone->m_bGone = true;
        m_vecPanels.erase(it);
    }
    m_cvSampled.notify_all();
    if (pGone->m_bObserving)
        pGone->m_device->RemoveObserverAndWait(pGone.get());
}

void CPanelWatcher::CatchUp(std::chrono::steady_clock::time_point deadline)
{
    if (QThread::currentThread() == thread())
    {
        FollowPanels();
        return;
    }
    uint64_t uAsked = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        uAsked = ++m_uFollowRequested;
    }
    m_waker.Wake();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvSampled.wait_until(lock, deadline, [&] { return m_bCancelled || m_uFollowDone >= uAsked; });
}

void CPanelWatcher::Stop()
{
    m_pollTimer.stop();
    Cancel();
    if (m_pManagerObserver && m_bObservingManager)
        m_pManager->RemoveObserverAndWait(m_pManagerObserver.get());
    m_pManagerObserver.reset();
    m_bObservingManager = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecManagerChanges.clear();
    }
    std::vector<std::shared_ptr<CPanel>> vecPanels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecPanels.swap(m_vecPanels);
    }
    // Without the lock: a notification running now may need it to end.
    for (const std::shared_ptr<CPanel>& pPanel : vecPanels)
    {
        if (pPanel->m_bObserving)
            pPanel->m_device->RemoveObserverAndWait(pPanel.get());
    }
    // The delegates go back to the manager here.
}

std::shared_ptr<CPanelWatcher::CPanel> CPanelWatcher::FindLocked(const QString& strPanelId) const
{
    for (const std::shared_ptr<CPanel>& pPanel : m_vecPanels)
    {
        if (pPanel->m_strPanelId == strPanelId)
            return pPanel;
    }
    return nullptr;
}

void CPanelWatcher::SamplePanels()
{
    // The list changes only on this watcher's own thread, which also runs the timer. A sample may
    // run the plug-in's carried calls, which never change the list: it is changed from the waker.
    const std::vector<std::shared_ptr<CPanel>> vecPanels = m_vecPanels;
    for (const std::shared_ptr<CPanel>& pPanel : vecPanels)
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
    std::shared_ptr<CPanel> pPanel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pPanel = FindLocked(strPanelId);
    }
    if (!pPanel)
    {
        // Perhaps added a moment ago, and the manager's word of it is on its way.
        CatchUp(deadline);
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
            return m_bCancelled || pPanel->m_bGone || (sample.bOnline && (!bStream || sample.bStreamOpen));
        });
    if (m_bCancelled)
        return EWait::kCancelled;
    if (pPanel->m_bGone)
        return EWait::kUnknownPanel;
    return bDone ? EWait::kOnline : EWait::kTimeout;
}

bool CPanelWatcher::GetTimeline(const QString& strPanelId, QStringList& listLines) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<CPanel> pPanel = FindLocked(strPanelId);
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

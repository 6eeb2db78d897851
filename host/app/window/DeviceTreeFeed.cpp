#include "DeviceTreeFeed.h"

#include "DeviceTreeModel.h"
#include "HeldDelegate.h"
#include "PanelSnapshot.h"

#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>
#include <nolvek/IAbstractCorvaneDeviceObserver.h>
#include <nolvek/IAbstractCorvaneElementObserver.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/IAbstractRegionObserver.h>
#include <nolvek/RegionInfo.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

namespace NolvekHost
{

namespace
{

constexpr qint64 kSliceNs = static_cast<qint64>(CDeviceTreeFeed::kSliceMs) * 1000000;
// The connection's progress: the login's steps, then online.
constexpr int kFirstLoginStep = 1;
constexpr int kProgressOnline = 7;
// The results a reader's round hands on at a time.
constexpr size_t kHandEvery = 32;

enum class EElementKind
{
    kArea,
    kZone,
    kOutput,
};

// The state word ("S") of an element's item, as the panel's last full list gave it.
EElementState StateOfWord(EElementKind eKind, const QString& strWord)
{
    switch (eKind)
    {
    case EElementKind::kArea:
        if (strWord == QLatin1String("Set"))
            return EElementState::kArmed;
        if (strWord == QLatin1String("Unset"))
            return EElementState::kDisarmed;
        break;
    case EElementKind::kZone:
        if (strWord == QLatin1String("Normal"))
            return EElementState::kNormal;
        if (strWord == QLatin1String("Alarm"))
            return EElementState::kAlarm;
        if (strWord == QLatin1String("Omitted"))
            return EElementState::kBypassed;
        break;
    case EElementKind::kOutput:
        if (strWord == QLatin1String("On"))
            return EElementState::kOn;
        if (strWord == QLatin1String("Off"))
            return EElementState::kOff;
        break;
    }
    return strWord.isEmpty() ? EElementState::kNotReported : EElementState::kOther;
}

// One element held by its panel: the delegate (with the panel's observer on it) and the state its
// last text gave, so that an unchanged text is not parsed again at every read.
template <class T> struct SHeldElement
{
    CHeldDelegate<T> delegate;
    bool bObserving = false;
    bool bParsed = false;
    std::string strText;
    EElementState eState = EElementState::kNotReported;
    QString strWord;
};

template <class T>
void StateOf(EElementKind eKind, bool bReported, const std::string& strText, SHeldElement<T>& held,
             SElementSnapshot& element)
{
    if (!held.bParsed || strText != held.strText)
    {
        held.strText = strText;
        held.bParsed = true;
        held.strWord = QJsonDocument::fromJson(QByteArray::fromStdString(strText))
                           .object()
                           .value(QLatin1String("S"))
                           .toString();
        held.eState = StateOfWord(eKind, held.strWord);
    }
    // An element the panel's latest data left out shows no state it may no longer have.
    element.eState = bReported ? held.eState : EElementState::kNotReported;
    if (element.eState == EElementState::kOther)
        element.strOtherState = held.strWord;
}

} // namespace

// One panel: its delegate and those of its elements, each observed by this object, which only
// notes on the feed that the panel changed. A panel's observer is one object for the panel and all
// its elements, so a notification names its panel without a lookup.
class CDeviceTreeFeed::CPanel final : public nolvek::IAbstractCorvaneDeviceObserver,
                                      public nolvek::IAbstractCorvaneElementObserver,
                                      public nolvek::IAbstractRegionObserver
{
public:
    CPanel(CDeviceTreeFeed& feed, CHeldDelegate<nolvek::IAbstractCorvaneDevice> device)
        : m_feed(feed), m_device(std::move(device)), m_id(m_device->GetID())
    {
    }

    // The notification loop.
    void UpdateCorvaneDeviceState(const nolvek::IAbstractCorvaneDeviceObserver::Param& param) override
    {
        switch (param.iKind)
        {
        case nolvek::IAbstractCorvaneDeviceObserver::kEventLog:
            m_feed.NoteLog(m_id, param.strText);
            break;
        case nolvek::IAbstractCorvaneDeviceObserver::kPanelData:
            m_feed.Note(m_id, true);
            break;
        default:
            m_feed.Note(m_id, false);
            break;
        }
    }
    void UpdateCorvaneElementState(const nolvek::IAbstractCorvaneElementObserver::Param& /*param*/) override
    {
        m_feed.Note(m_id, false);
    }
    void UpdateRegionState(const nolvek::IAbstractRegionObserver::Param& /*param*/) override
    {
        m_feed.Note(m_id, false);
    }

    nolvek::ID Id() const { return m_id; }
    // Reads since the panel last settled or was told of, and the snapshot's values last handed on
    // (the reader's).
    int m_iFollowUps = 0;
    bool m_bHanded = false;
    SPanelSnapshot m_handed;
    void Observe() { m_bObserving = m_device->AddObserver(this); }

    // Every observer out, none still running; the delegates go back with this object.
    void Unobserve()
    {
        Unobserve(m_mapAreas);
        Unobserve(m_mapZones);
        Unobserve(m_mapOutputs);
        if (m_bObserving)
            m_device->RemoveObserverAndWait(this);
        m_bObserving = false;
    }

    // The panel's own values as they are now.
    void ReadHead(SPanelSnapshot& snapshot)
    {
        snapshot.id = m_id;
        nolvek::DeviceInfo info;
        if (m_device->GetDeviceInfo(info))
        {
            snapshot.strNickname = QString::fromStdString(info.device.strDeviceName);
            snapshot.strPanelId = QString::fromStdString(info.device.loginData.LoginAddress);
            snapshot.strDescription = QString::fromStdString(info.strPanelText);
            snapshot.iProgress = info.iProgressState;
            snapshot.bOnline = info.bOnline;
            snapshot.bStreamOpen = info.bEventStreamOpen;
            snapshot.bAutoGuard = info.bAutoGuard;
        }
        else
        {
            snapshot.strNickname = QString::fromStdString(m_device->GetName());
            snapshot.strPanelId = QString::fromStdString(m_device->GetLoginData().LoginAddress);
        }
    }

    // The panel with its elements as they are now; the elements it gained are observed from here
    // on, those it lost are given back.
    void Read(nolvek::IAbstractCorvaneDeviceManager* pManager, SPanelSnapshot& snapshot)
    {
        ReadHead(snapshot);
        std::vector<nolvek::ElementInfo> vecElements;
        m_device->GetAreas(vecElements);
        ReadElements(
            EElementKind::kArea, vecElements, m_mapAreas,
            [pManager](nolvek::ID id) { return CHeldDelegate(pManager, pManager->GetAreaByID(id)); },
            snapshot.vecAreas);
        m_device->GetOutputs(vecElements);
        ReadElements(
            EElementKind::kOutput, vecElements, m_mapOutputs,
            [pManager](nolvek::ID id) { return CHeldDelegate(pManager, pManager->GetOutputByID(id)); },
            snapshot.vecOutputs);
        ReadZones(pManager, snapshot.vecZones);
    }

private:
    template <class T> void Unobserve(std::unordered_map<nolvek::ID, SHeldElement<T>>& map)
    {
        for (auto& [id, held] : map)
        {
            if (held.bObserving)
                held.delegate->RemoveObserverAndWait(this);
            held.bObserving = false;
        }
    }

    // A new element's delegate, observed; false when the element is gone already.
    template <class T> bool Hold(CHeldDelegate<T> delegate, SHeldElement<T>& held)
    {
        if (!delegate)
            return false;
        held.delegate = std::move(delegate);
        held.bObserving = held.delegate->AddObserver(this);
        return true;
    }

    template <class T> void GiveBackUnseen(std::unordered_map<nolvek::ID, SHeldElement<T>>& map, size_t nSeen)
    {
        if (map.size() == nSeen)
            return;
        for (auto it = map.begin(); it != map.end();)
        {
            if (m_setSeen.count(it->first))
            {
                ++it;
                continue;
            }
            if (it->second.bObserving)
                it->second.delegate->RemoveObserverAndWait(this);
            it = map.erase(it);
        }
    }

    template <class T, class FGet>
    void ReadElements(EElementKind eKind, const std::vector<nolvek::ElementInfo>& vecInfos,
                      std::unordered_map<nolvek::ID, SHeldElement<T>>& map, FGet fnGet,
                      std::vector<SElementSnapshot>& vecOut)
    {
        m_setSeen.clear();
        vecOut.reserve(vecInfos.size());
        nolvek::ElementInfo fresh;
        for (const nolvek::ElementInfo& info : vecInfos)
        {
            const nolvek::ElementInfo* pInfo = &info;
            auto it = map.find(info.idElement);
            if (it == map.end())
            {
                SHeldElement<T> held;
                if (!Hold(fnGet(info.idElement), held))
                    continue;
                // What changed before the observer was there is read after it is.
                if (held.delegate->GetElementInfo(fresh))
                    pInfo = &fresh;
                it = map.emplace(info.idElement, std::move(held)).first;
            }
            m_setSeen.insert(info.idElement);
            SElementSnapshot element;
            element.id = info.idElement;
            element.iNo = pInfo->iNo;
            element.strName = QString::fromStdString(pInfo->strName);
            StateOf(eKind, pInfo->bState, pInfo->strPanelText, it->second, element);
            vecOut.push_back(std::move(element));
        }
        GiveBackUnseen(map, m_setSeen.size());
    }

    // A zone's record has no item text: it comes from the zone's own delegate.
    void ReadZones(nolvek::IAbstractCorvaneDeviceManager* pManager, std::vector<SElementSnapshot>& vecOut)
    {
        std::vector<nolvek::RegionInfo> vecInfos;
        m_device->GetZones(vecInfos);
        m_setSeen.clear();
        vecOut.reserve(vecInfos.size());
        nolvek::RegionInfo fresh;
        for (const nolvek::RegionInfo& info : vecInfos)
        {
            bool bNumber = false;
            const nolvek::ID id = QString::fromStdString(info.strRegionKey).toUInt(&bNumber);
            if (!bNumber)
                continue;
            const nolvek::RegionInfo* pInfo = &info;
            auto it = m_mapZones.find(id);
            if (it == m_mapZones.end())
            {
                SHeldElement<nolvek::IAbstractCorvaneZone> held;
                if (!Hold(CHeldDelegate(pManager, pManager->GetZoneByID(id)), held))
                    continue;
                if (held.delegate->GetRegionInfo(fresh))
                    pInfo = &fresh;
                it = m_mapZones.emplace(id, std::move(held)).first;
            }
            m_setSeen.insert(id);
            SElementSnapshot element;
            element.id = id;
            element.iNo = pInfo->iNo;
            element.strName = QString::fromStdString(pInfo->strName);
            StateOf(EElementKind::kZone, pInfo->bState, it->second.delegate->GetPanelText(), it->second,
                    element);
            vecOut.push_back(std::move(element));
        }
        GiveBackUnseen(m_mapZones, m_setSeen.size());
    }

    CDeviceTreeFeed& m_feed;
    const CHeldDelegate<nolvek::IAbstractCorvaneDevice> m_device;
    const nolvek::ID m_id;
    bool m_bObserving = false;
    std::unordered_map<nolvek::ID, SHeldElement<nolvek::IAbstractCorvaneSubSystem>> m_mapAreas;
    std::unordered_map<nolvek::ID, SHeldElement<nolvek::IAbstractCorvaneZone>> m_mapZones;
    std::unordered_map<nolvek::ID, SHeldElement<nolvek::IAbstractCorvaneOutput>> m_mapOutputs;
    // The elements of the list being read; kept to reuse its room.
    std::unordered_set<nolvek::ID> m_setSeen;
};

class CDeviceTreeFeed::CManagerObserver final : public nolvek::IAbstractCorvaneDeviceManagerObserver
{
public:
    explicit CManagerObserver(CDeviceTreeFeed& feed) : m_feed(feed) {}

    // The notification loop.
    void UpdateCorvaneDeviceMgrState(const Param& param) override
    {
        switch (param.iKind)
        {
        case 0:
            m_feed.NoteManager(true, param.idDevice);
            break;
        case 1:
            m_feed.NoteManager(false, param.idDevice);
            break;
        default:
            m_feed.Note(param.idDevice, false);
            break;
        }
    }

private:
    CDeviceTreeFeed& m_feed;
};

CDeviceTreeFeed::CDeviceTreeFeed(nolvek::IAbstractCorvaneDeviceManager* pManager, CDeviceTreeModel& model,
                                 QObject* pParent)
    : QObject(pParent), m_pManager(pManager), m_model(model)
{
    connect(&m_waker, &CThreadWaker::SignalWoken, this, &CDeviceTreeFeed::OnWoken);
    m_pumpTimer.setObjectName(QStringLiteral("CDeviceTreeFeed::m_pumpTimer"));
    m_pumpTimer.setSingleShot(true);
    connect(&m_pumpTimer, &QTimer::timeout, this, &CDeviceTreeFeed::Apply);
    m_sinceApply.start();
}

CDeviceTreeFeed::~CDeviceTreeFeed()
{
    Stop();
}

void CDeviceTreeFeed::Start()
{
    if (m_bStarted || !m_pManager)
        return;
    m_bStarted = true;
    // The manager's observer first: a panel added while the others are read is told, not missed.
    m_pManagerObserver = std::make_unique<CManagerObserver>(*this);
    m_bObservingManager = m_pManager->AddObserver(m_pManagerObserver.get());
    // The window opens with every panel's rows: these are read here, before the reader runs.
    for (CHeldDelegate<nolvek::IAbstractCorvaneDevice>& device : HoldDeviceDelegates(m_pManager))
    {
        auto pPanel = std::make_unique<CPanel>(*this, std::move(device));
        pPanel->Observe();
        SPanelSnapshot snapshot;
        if (ReadPanel(*pPanel, true, snapshot))
            m_model.ApplyPanel(snapshot);
        m_mapPanels[pPanel->Id()] = std::move(pPanel);
    }
    m_iPanels.store(static_cast<int>(m_mapPanels.size()));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopReader = false;
    }
    m_bStopping.store(false);
    m_bReaderEnded.store(false);
    m_reader = std::thread(
        [this]
        {
            ReaderLoop();
            // Before the wake: whoever is woken sees the flag.
            m_bReaderEnded.store(true);
            m_waker.Wake();
        });
}

void CDeviceTreeFeed::Stop()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_bStopping.store(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopReader = true;
    }
    m_cvReader.notify_all();
    if (m_reader.joinable())
    {
        // The reader may be removing an observer and waiting for a notification that runs
        // someone else's observer, which may carry a call to this thread: events are served
        // until the reader has ended, which it tells through the waker. The connection comes
        // before the look at the flag, so that an end between the two still quits the loop;
        // a loop ended otherwise (the application quitting) is run again.
        QEventLoop loop;
        connect(&m_waker, &CThreadWaker::SignalWoken, &loop,
                [this, &loop]
                {
                    if (m_bReaderEnded.load())
                        loop.quit();
                });
        // Without a pipe there is no wake to wait for (nor a call of the reader's to serve).
        while (m_waker.IsValid() && !m_bReaderEnded.load())
            loop.exec();
        m_reader.join();
    }
    m_pumpTimer.stop();
    if (m_bObservingManager)
        m_pManager->RemoveObserverAndWait(m_pManagerObserver.get());
    m_bObservingManager = false;
    for (auto& [id, pPanel] : m_mapPanels)
        pPanel->Unobserve();
    m_mapPanels.clear();
    m_iPanels.store(0);
    m_queue.clear();
    m_mapQueued.clear();
    m_mapSettling.clear();
    m_settleDue = Clock::time_point::max();
    m_applying.clear();
    m_mapLatest.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notes = SNotes();
    m_vecResults.clear();
    m_bWakePending = false;
}

template <class F> void CDeviceTreeFeed::NoteLocked(F&& fnNote)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fnNote();
    }
    m_cvReader.notify_one();
}

void CDeviceTreeFeed::Note(nolvek::ID idDevice, bool bSettle)
{
    NoteLocked(
        [&]
        {
            m_notes.setChanged.insert(idDevice);
            if (bSettle)
                m_notes.setSettle.insert(idDevice);
        });
}

void CDeviceTreeFeed::NotePanelChanged(nolvek::ID idDevice)
{
    Note(idDevice, false);
}

void CDeviceTreeFeed::NoteManager(bool bAdded, nolvek::ID idDevice)
{
    NoteLocked([&] { m_notes.vecManager.emplace_back(bAdded, idDevice); });
}

void CDeviceTreeFeed::NoteLog(nolvek::ID idDevice, std::string strText)
{
    NoteLocked([&] { m_notes.vecLogs.emplace_back(idDevice, std::move(strText)); });
}

void CDeviceTreeFeed::ReaderLoop()
{
    for (;;)
    {
        SNotes notes;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto fnWoken = [this] { return m_bStopReader || !m_notes.Empty(); };
            if (m_settleDue == Clock::time_point::max())
                m_cvReader.wait(lock, fnWoken);
            else
                m_cvReader.wait_until(lock, m_settleDue, fnWoken);
            if (m_bStopReader)
                return;
            std::swap(notes, m_notes);
        }
        // Without the lock from here on: the delegates' calls may wait for a notification, whose
        // observer takes the lock.
        std::vector<SResult> vecResults;
        TakeNotes(notes);
        for (auto& [id, strText] : notes.vecLogs)
        {
            if (m_mapPanels.count(id) == 0)
                continue;
            SResult result;
            result.eKind = SResult::EKind::kLog;
            result.id = id;
            result.strText = QString::fromStdString(strText);
            vecResults.push_back(std::move(result));
        }
        // A deletion goes to the window before any read of the panel's new namesake.
        for (const auto& [bAdded, id] : notes.vecManager)
        {
            if (bAdded)
                continue;
            SResult result;
            result.eKind = SResult::EKind::kRemoved;
            result.id = id;
            vecResults.push_back(std::move(result));
        }
        if (Clock::now() >= m_settleDue)
        {
            m_settleDue = Clock::time_point::max();
            std::unordered_map<nolvek::ID, bool> mapSettled;
            mapSettled.swap(m_mapSettling);
            for (const auto& [id, bFull] : mapSettled)
                Queue(id, bFull);
        }
        while (!m_queue.empty() && !m_bStopping.load())
        {
            // The window gets what is read in parts: a round of hundreds of panels is not waited
            // for as a whole.
            if (vecResults.size() >= kHandEvery)
                Hand(std::exchange(vecResults, {}));
            const nolvek::ID id = m_queue.front();
            m_queue.pop_front();
            const auto itQueued = m_mapQueued.find(id);
            const bool bFull = itQueued->second;
            m_mapQueued.erase(itQueued);
            const auto it = m_mapPanels.find(id);
            if (it == m_mapPanels.end())
                continue;
            SResult result;
            result.id = id;
            if (!ReadPanel(*it->second, bFull, result.snapshot))
                continue;
            result.iSequence = ++m_iSequence;
            vecResults.push_back(std::move(result));
        }
        Hand(std::move(vecResults));
    }
}

void CDeviceTreeFeed::TakeNotes(SNotes& notes)
{
    // In the order told: a deleted panel's ID may come back as a new panel's.
    for (const auto& [bAdded, id] : notes.vecManager)
    {
        if (bAdded)
        {
            if (m_mapPanels.count(id) == 0)
                AddPanel(id);
            Queue(id, true);
            continue;
        }
        const auto it = m_mapPanels.find(id);
        if (it == m_mapPanels.end())
            continue;
        it->second->Unobserve();
        m_mapPanels.erase(it);
        m_mapSettling.erase(id);
        m_iPanels.store(static_cast<int>(m_mapPanels.size()));
    }
    for (const nolvek::ID id : notes.setChanged)
    {
        const auto it = m_mapPanels.find(id);
        if (it == m_mapPanels.end())
            continue;
        // Something happened: the panel may be on its way again.
        it->second->m_iFollowUps = 0;
        Queue(id, true);
    }
    for (const nolvek::ID id : notes.setSettle)
    {
        if (m_mapPanels.count(id))
            Settle(id, true);
    }
}

void CDeviceTreeFeed::AddPanel(nolvek::ID idDevice)
{
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> device(m_pManager, m_pManager->GetDeviceByID(idDevice));
    if (!device)
        return;
    auto pPanel = std::make_unique<CPanel>(*this, std::move(device));
    pPanel->Observe();
    m_mapPanels[idDevice] = std::move(pPanel);
    m_iPanels.store(static_cast<int>(m_mapPanels.size()));
}

void CDeviceTreeFeed::Queue(nolvek::ID idDevice, bool bFull)
{
    const auto [it, bNew] = m_mapQueued.emplace(idDevice, bFull);
    if (bNew)
        m_queue.push_back(idDevice);
    else
        it->second = it->second || bFull;
}

void CDeviceTreeFeed::Settle(nolvek::ID idDevice, bool bFull)
{
    const auto [it, bNew] = m_mapSettling.emplace(idDevice, bFull);
    if (!bNew)
        it->second = it->second || bFull;
    // Not put off by later ones: a steady flow of passes must not put the reads off for ever.
    if (m_settleDue == Clock::time_point::max())
        m_settleDue = Clock::now() + std::chrono::milliseconds(kSettleMs);
}

bool CDeviceTreeFeed::ReadPanel(CPanel& panel, bool bFull, SPanelSnapshot& snapshot)
{
    // A panel followed on its way is read whole only once its own values moved: the end of its
    // pass is one of them (it comes online).
    if (!bFull)
    {
        panel.ReadHead(snapshot);
        bFull = !panel.m_bHanded || !panel.m_handed.SameHead(snapshot);
    }
    if (bFull)
    {
        snapshot = SPanelSnapshot();
        panel.Read(m_pManager, snapshot);
    }

    // The plug-in tells when a connection starts its pass of data, not when it ends it: the panel
    // comes online at the end of a complete pass, and its event stream opens a moment later, both
    // silently. A panel on its way is read again until it got there, or ended, or a while passed.
    const bool bOnItsWay =
        snapshot.bOnline ? !snapshot.bStreamOpen
                         : snapshot.iProgress >= kFirstLoginStep && snapshot.iProgress <= kProgressOnline;
    if (!bOnItsWay || panel.m_iFollowUps >= kMaxFollowUps)
    {
        panel.m_iFollowUps = 0;
    }
    else
    {
        ++panel.m_iFollowUps;
        Settle(panel.Id(), false);
    }
    if (!bFull)
        return false;
    panel.m_handed = snapshot;
    panel.m_handed.vecAreas.clear();
    panel.m_handed.vecZones.clear();
    panel.m_handed.vecOutputs.clear();
    panel.m_bHanded = true;
    return true;
}

void CDeviceTreeFeed::Hand(std::vector<SResult> vecResults)
{
    if (vecResults.empty())
        return;
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (SResult& result : vecResults)
            m_vecResults.push_back(std::move(result));
        bWake = !m_bWakePending;
        m_bWakePending = true;
    }
    // One wake for everything handed until the user-interface thread takes it.
    if (bWake)
        m_waker.Wake();
}

void CDeviceTreeFeed::OnWoken()
{
    if (!m_bStarted || m_pumpTimer.isActive())
        return;
    const qint64 iSince = m_sinceApply.elapsed();
    if (iSince >= kPumpMs)
        Apply();
    else
        m_pumpTimer.start(static_cast<int>(kPumpMs - iSince));
}

void CDeviceTreeFeed::Apply()
{
    m_pumpTimer.stop();
    m_sinceApply.restart();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (SResult& result : m_vecResults)
        {
            if (result.eKind == SResult::EKind::kSnapshot)
                m_mapLatest[result.id] = result.iSequence;
            m_applying.push_back(std::move(result));
        }
        m_vecResults.clear();
        m_bWakePending = false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!m_applying.empty())
    {
        if (clock.nsecsElapsed() >= kSliceNs)
        {
            // The rest at the next turn.
            m_pumpTimer.start(kPumpMs);
            return;
        }
        SResult result = std::move(m_applying.front());
        m_applying.pop_front();
        switch (result.eKind)
        {
        case SResult::EKind::kSnapshot:
        {
            // A later snapshot of the panel is on its way: this one would only be painted over.
            const auto it = m_mapLatest.find(result.id);
            if (it == m_mapLatest.end() || it->second != result.iSequence)
                break;
            m_mapLatest.erase(it);
            m_model.ApplyPanel(result.snapshot);
            break;
        }
        case SResult::EKind::kRemoved:
            m_model.RemovePanel(result.id);
            break;
        case SResult::EKind::kLog:
            emit SignalEventLog(result.id, result.strText);
            break;
        }
    }
}

} // namespace NolvekHost

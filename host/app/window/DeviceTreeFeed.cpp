#include "DeviceTreeFeed.h"

#include "DeviceTreeModel.h"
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

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace NolvekHost
{

namespace
{

constexpr qint64 kSliceNs = static_cast<qint64>(CDeviceTreeFeed::kSliceMs) * 1000000;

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

    // The panel as it is now; the elements it gained are observed from here on, those it lost are
    // given back.
    void Read(nolvek::IAbstractCorvaneDeviceManager* pManager, SPanelSnapshot& snapshot)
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
    connect(&m_waker, &CThreadWaker::SignalWoken, this, &CDeviceTreeFeed::Serve);
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &CDeviceTreeFeed::ReadQueued);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &CDeviceTreeFeed::OnSettled);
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
    std::vector<nolvek::IAbstractCorvaneDevice*> vecDevices;
    m_pManager->GetDeviceDelegates(vecDevices);
    std::vector<CHeldDelegate<nolvek::IAbstractCorvaneDevice>> vecHeld;
    vecHeld.reserve(vecDevices.size());
    for (nolvek::IAbstractCorvaneDevice* pDevice : vecDevices)
        vecHeld.emplace_back(m_pManager, pDevice);
    // The window opens with every panel's rows: these are read now, not in slices.
    for (CHeldDelegate<nolvek::IAbstractCorvaneDevice>& device : vecHeld)
    {
        if (!device)
            continue;
        const nolvek::ID id = device->GetID();
        AddPanel(std::move(device));
        if (const auto it = m_mapPanels.find(id); it != m_mapPanels.end())
            ReadPanel(*it->second);
    }
}

void CDeviceTreeFeed::Stop()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_sliceTimer.stop();
    m_settleTimer.stop();
    if (m_bObservingManager)
        m_pManager->RemoveObserverAndWait(m_pManagerObserver.get());
    m_bObservingManager = false;
    for (auto& [id, pPanel] : m_mapPanels)
        pPanel->Unobserve();
    m_mapPanels.clear();
    m_queue.clear();
    m_setQueued.clear();
    m_setSettling.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = SPending();
}

bool CDeviceTreeFeed::IsIdle() const
{
    if (!m_queue.empty() || m_sliceTimer.isActive() || m_settleTimer.isActive())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bWakePending;
}

template <class F> void CDeviceTreeFeed::NoteLocked(F&& fnNote)
{
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fnNote();
        bWake = !m_bWakePending;
        m_bWakePending = true;
    }
    // One wake for everything noted until the user-interface thread serves it.
    if (bWake)
        m_waker.Wake();
}

void CDeviceTreeFeed::Note(nolvek::ID idDevice, bool bSettle)
{
    NoteLocked(
        [&]
        {
            m_pending.setChanged.insert(idDevice);
            if (bSettle)
                m_pending.setSettle.insert(idDevice);
        });
}

void CDeviceTreeFeed::NotePanelChanged(nolvek::ID idDevice)
{
    Note(idDevice, false);
}

void CDeviceTreeFeed::NoteManager(bool bAdded, nolvek::ID idDevice)
{
    NoteLocked([&] { m_pending.vecManager.emplace_back(bAdded, idDevice); });
}

void CDeviceTreeFeed::NoteLog(nolvek::ID idDevice, std::string strText)
{
    NoteLocked([&] { m_pending.vecLogs.emplace_back(idDevice, std::move(strText)); });
}

void CDeviceTreeFeed::Serve()
{
    SPending pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(pending, m_pending);
        m_bWakePending = false;
    }
    if (!m_bStarted)
        return;
    // In the order told: a deleted panel's ID may come back as a new panel's.
    for (const auto& [bAdded, id] : pending.vecManager)
    {
        if (!bAdded)
        {
            RemovePanel(id);
            continue;
        }
        if (m_mapPanels.count(id) == 0)
            AddPanel(CHeldDelegate(m_pManager, m_pManager->GetDeviceByID(id)));
        Queue(id);
    }
    for (const nolvek::ID id : pending.setChanged)
    {
        if (m_mapPanels.count(id))
            Queue(id);
    }
    for (const nolvek::ID id : pending.setSettle)
    {
        if (m_mapPanels.count(id))
            m_setSettling.insert(id);
    }
    if (!m_setSettling.empty() && !m_settleTimer.isActive())
        m_settleTimer.start();
    ReadQueued();
    for (auto& [id, strText] : pending.vecLogs)
    {
        if (m_mapPanels.count(id))
            emit SignalEventLog(id, QString::fromStdString(strText));
    }
}

void CDeviceTreeFeed::AddPanel(CHeldDelegate<nolvek::IAbstractCorvaneDevice> device)
{
    if (!device)
        return;
    auto pPanel = std::make_unique<CPanel>(*this, std::move(device));
    pPanel->Observe();
    const nolvek::ID id = pPanel->Id();
    m_mapPanels[id] = std::move(pPanel);
}

void CDeviceTreeFeed::RemovePanel(nolvek::ID idDevice)
{
    const auto it = m_mapPanels.find(idDevice);
    if (it != m_mapPanels.end())
    {
        it->second->Unobserve();
        m_mapPanels.erase(it);
    }
    // A queued read of this ID finds no panel and is skipped.
    m_setSettling.erase(idDevice);
    m_model.RemovePanel(idDevice);
}

void CDeviceTreeFeed::Queue(nolvek::ID idDevice)
{
    if (m_setQueued.insert(idDevice).second)
        m_queue.push_back(idDevice);
}

void CDeviceTreeFeed::ReadQueued()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_queue.empty())
    {
        if (clock.nsecsElapsed() >= kSliceNs)
        {
            // The rest after the event loop had its turn.
            m_sliceTimer.start();
            return;
        }
        const nolvek::ID id = m_queue.front();
        m_queue.pop_front();
        m_setQueued.erase(id);
        if (const auto it = m_mapPanels.find(id); it != m_mapPanels.end())
            ReadPanel(*it->second);
    }
}

void CDeviceTreeFeed::OnSettled()
{
    for (const nolvek::ID id : m_setSettling)
        Queue(id);
    m_setSettling.clear();
    ReadQueued();
}

void CDeviceTreeFeed::ReadPanel(CPanel& panel)
{
    SPanelSnapshot snapshot;
    panel.Read(m_pManager, snapshot);
    m_model.ApplyPanel(snapshot);
}

} // namespace NolvekHost

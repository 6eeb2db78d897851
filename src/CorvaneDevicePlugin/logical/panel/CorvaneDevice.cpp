#include "logical/panel/CorvaneDevice.h"

#include "PluginContext.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/CorvaneTraceLogging.h"
#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventNumberSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"
#include "logical/DestroyEntityTask.h"
#include "logical/KeepAlive.h"
#include "logical/PostNotification.h"
#include "logical/WriteFailure.h"
#include "logical/messages/PanelEventMessage.h"

#include <Base/Error.h>
#include <Base/Log.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <nolvek/IHostGroup.h>
#include <nolvek/IHostGroupImport.h>
#include <nolvek/IHostGroupManager.h>

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

using IObserver = nolvek::IAbstractCorvaneDeviceObserver;

constexpr int kCommandTimeoutMs = 60000;
constexpr int kEventStreamDelayMs = 500;
constexpr int kFirstPassDelayMs = 200;
// The longest a delivered event number waits to be stored: after a crash of the host the events of
// that last stretch may be delivered a second time, never lost.
constexpr int kEventNumberDelayMs = 1000;
constexpr int kErrorKindClient = 18;
const char* const kPluginName = "CorvaneDevicePlugin";
constexpr int kDeviceType = 104;
const char kLogTag[] = "vbk";
// The error kind of an alarm channel that failed to open (kind 15), beside the library's code.
constexpr int kErrorKindAlarmChannel = 1;

void LogError(const std::string& strMessage)
{
    Base::CSingleton<Base::details::CLog>::Instance()->Error(kLogTag, strMessage, LOG4CXX_LOCATION);
}

QString Reversed(QString str)
{
    std::reverse(str.begin(), str.end());
    return str;
}

// Detaches an element the panel dropped and lets a destroy task hold it (which invalidates it, so
// its observers hear kind 1000) until nobody else does.
template <class TElement> void DetachAndDestroy(const Base::CScopedRefptr<TElement>& srElement)
{
    srElement->SetDevice(nullptr);
    Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostDelayTask(
        new CDestroyEntityTask(Base::CScopedRefptr<CEntity>(srElement.get())));
}

} // namespace

CCorvaneDevice::CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                               const LinkageMap& mapLinkage, const std::string& strSN)
    : CEntity(id), m_strName(strName), m_settings(settings), m_strSN(strSN), m_linkage(id, mapLinkage),
      m_factory(this)
{
    StoredElements elements;
    StoredElements::Query(static_cast<int>(id), elements);
    Construct(&elements);
}

CCorvaneDevice::CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                               const LinkageMap& mapLinkage, const std::string& strSN,
                               StoredElements&& elements)
    : CEntity(id), m_strName(strName), m_settings(settings), m_strSN(strSN), m_linkage(id, mapLinkage),
      m_factory(this)
{
    const StoredElements taken = std::move(elements);
    Construct(&taken);
}

CCorvaneDevice::CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                               const LinkageMap& mapLinkage)
    : CEntity(id), m_strName(strName), m_settings(settings), m_linkage(id, mapLinkage), m_factory(this)
{
    Construct(nullptr);
}

DeviceLoginSettings CCorvaneDevice::LoginSettingsOf(const CorvaneDeviceInfo& info)
{
    DeviceLoginSettings settings;
    settings.LoginMode = info.LoginMode;
    settings.LoginAddress = info.LoginAddress;
    settings.LoginPort = info.LoginPort;
    settings.UserName = info.UserName;
    settings.UserPwd = info.UserPwd;
    settings.LoginServerID = info.LoginServerID;
    return settings;
}

void CCorvaneDevice::Construct(const StoredElements* pElements)
{
    // The guard row: a panel without one (new, or stored by an older version) starts with the
    // automatic guard off. A stored panel's row was read with every other panel's.
    const int iID = static_cast<int>(GetID());
    bool bAutoGuard = false;
    const EQueryResult eGuardRow =
        pElements ? pElements->eGuardRow : DeviceGuardSession::Query(iID, bAutoGuard);
    if (pElements && eGuardRow == EQueryResult::kFound)
        bAutoGuard = pElements->bAutoGuard;
    if (eGuardRow == EQueryResult::kNotFound)
    {
        bAutoGuard = false;
        DeviceGuardSession::Insert(false, iID);
    }
    else if (eGuardRow == EQueryResult::kFailed)
    {
        // A row that could not be read may still hold the switch: a fresh row would overwrite it
        // with "off" for good. The guard starts off in memory only.
        bAutoGuard = false;
        Base::CSingleton<Base::details::CLog>::Instance()->Error(
            kLogTag,
            "DeviceGuard row of panel " + std::to_string(iID) + " unreadable, the automatic guard starts off",
            LOG4CXX_LOCATION);
    }
    m_pGuard = std::make_unique<CDeviceAlarmGuard>(GetID(), bAutoGuard);

    m_pPass = std::make_unique<CPanelPass>(*this);
    if (pElements)
        LoadElements(*pElements);

    JoinGroups();
    CreateCloudClient();

    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, SIGNAL(timeout()), this, SLOT(OnTimeOut()));

    m_pEventDelay = new QTimer(this);
    m_pEventDelay->setSingleShot(true);
    m_pEventDelay->setInterval(kEventStreamDelayMs);
    connect(m_pEventDelay, &QTimer::timeout, this, &CCorvaneDevice::OnEventStreamDelayEnded);

    m_pFirstPassDelay = new QTimer(this);
    m_pFirstPassDelay->setSingleShot(true);
    m_pFirstPassDelay->setInterval(kFirstPassDelayMs);
    connect(m_pFirstPassDelay, &QTimer::timeout, this, &CCorvaneDevice::OnFirstPassDelayEnded);

    m_pEventNumberDelay = new QTimer(this);
    m_pEventNumberDelay->setSingleShot(true);
    m_pEventNumberDelay->setInterval(kEventNumberDelayMs);
    connect(m_pEventNumberDelay, &QTimer::timeout, this, &CCorvaneDevice::StoreEventNumber);
}

CCorvaneDevice::~CCorvaneDevice()
{
    // Queued notifications become no-ops, and no host group calls into a freed panel.
    m_factory.RevokeAll();
    // Elements that delegates still hold outlive the panel: they must not point to it, so they are
    // detached before anything of the panel is freed (a detach waits for reads of the panel that
    // are running through the element).
    m_areas.Read(
        [](const CElementList<CSubSystem>::Content& content)
        {
            for (const AreaRef& sr : content.vecOrdered)
                sr->SetDevice(nullptr);
        });
    m_zones.Read(
        [](const CElementList<CZone>::Content& content)
        {
            for (const ZoneRef& sr : content.vecOrdered)
                sr->SetDevice(nullptr);
        });
    m_outputs.Read(
        [](const CElementList<CAlarmOutput>::Content& content)
        {
            for (const OutputRef& sr : content.vecOrdered)
                sr->SetDevice(nullptr);
        });
    LeaveGroups();
    // The client and the timers go first, while every member their handlers could touch still
    // exists (Qt would delete the children only after the panel's own members are gone).
    delete m_pClient;
    m_pClient = nullptr;
    delete m_pTimer;
    delete m_pEventDelay;
    delete m_pFirstPassDelay;
    delete m_pEventNumberDelay;
}

void CCorvaneDevice::LoadElements(const StoredElements& elements)
{
    // Rows come ordered by ID, the order in which the panel's data created them, so positional
    // removal of areas keeps working across restarts.
    std::vector<AreaRef> vecAreas;
    vecAreas.reserve(elements.vecAreas.size());
    for (const SubSystemInfo& row : elements.vecAreas)
        vecAreas.emplace_back(new CSubSystem(static_cast<nolvek::ID>(row.ID), FieldToString(row.Name), row.No,
                                             this, row.Visible));
    m_areas.Append(vecAreas);

    std::vector<ZoneRef> vecZones;
    vecZones.reserve(elements.vecZones.size());
    for (const ZoneInfo& row : elements.vecZones)
    {
        const auto itLinkage = elements.mapZoneLinkage.find(row.ID);
        vecZones.emplace_back(new CZone(
            static_cast<nolvek::ID>(row.ID), FieldToString(row.Name), row.No, this,
            itLinkage == elements.mapZoneLinkage.end() ? CZoneEvent::SettingMap() : itLinkage->second));
    }
    m_zones.Append(vecZones);

    std::vector<OutputRef> vecOutputs;
    vecOutputs.reserve(elements.vecOutputs.size());
    for (const AlarmOutputInfo& row : elements.vecOutputs)
        vecOutputs.emplace_back(
            new CAlarmOutput(static_cast<nolvek::ID>(row.ID), FieldToString(row.Name), row.No, this));
    m_outputs.Append(vecOutputs);
}

void CCorvaneDevice::CreateCloudClient()
{
    m_pClient = new HomeControl(this);
    connect(m_pClient, SIGNAL(cloudProgress(HomeControl::Progress)), this,
            SLOT(OnHomeControlProgress(HomeControl::Progress)));
    connect(m_pClient, SIGNAL(dataFromPanel(QByteArray&)), this, SLOT(OnHomeControlData(QByteArray&)));
    connect(m_pClient, SIGNAL(eventsProgress(HomeControl::events)), this,
            SLOT(OnHomeControlEventsProgress(HomeControl::events)));
    connect(m_pClient, SIGNAL(dataFromEvents(QByteArray&)), this, SLOT(OnHomeControlEventsData(QByteArray&)));
    connect(m_pClient, &HomeControl::deliveredEventNumberChanged, this,
            &CCorvaneDevice::OnDeliveredEventNumberChanged);
    connect(m_pClient, &HomeControl::eventsLost, this, &CCorvaneDevice::OnEventsLost);
}

namespace
{

// Calls fnEach on every host group, handing each borrowed group back.
template <class FnEach> void ForEachHostGroup(FnEach&& fnEach)
{
    nolvek::IHostGroupManager* pManager = CPluginContext::Instance()->GetGroupManager();
    if (!pManager)
        return;
    std::vector<nolvek::IHostGroup*> vecGroups;
    if (!pManager->GetGroups(vecGroups))
        return;
    for (nolvek::IHostGroup* pGroup : vecGroups)
    {
        if (!pGroup)
            continue;
        fnEach(pGroup);
        pManager->ReleaseGroup(pGroup);
    }
}

} // namespace

void CCorvaneDevice::JoinGroups()
{
    ForEachHostGroup([this](nolvek::IHostGroup* pGroup) { pGroup->AddGroupObserver(this); });
    m_bInGroups = true;
}

void CCorvaneDevice::LeaveGroups()
{
    if (!m_bInGroups)
        return;
    m_bInGroups = false;
    ForEachHostGroup([this](nolvek::IHostGroup* pGroup) { pGroup->RemoveGroupObserver(this); });
}

void CCorvaneDevice::NotifyGroupChanged(nolvek::ID, int, nolvek::ID) {}

bool CCorvaneDevice::ImportToGroups()
{
    nolvek::IHostGroupImport* pImporter = CPluginContext::Instance()->GetGroupImporter();
    return pImporter && pImporter->ImportDevice(GetID(), kPluginName, kDeviceType, 0);
}

QVector<CCorvaneDevice::NetworkInterface> CCorvaneDevice::SystemInterfaces()
{
    QVector<NetworkInterface> vecOut;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        vecOut.push_back(NetworkInterface{iface.flags(), iface.hardwareAddress()});
    return vecOut;
}

QString CCorvaneDevice::MakeDeviceId(const QVector<NetworkInterface>& vecInterfaces,
                                     const std::string& strLoginAddress)
{
    QString strAddress;
    for (const NetworkInterface& iface : vecInterfaces)
    {
        if (iface.flags.testFlag(QNetworkInterface::IsUp) &&
            iface.flags.testFlag(QNetworkInterface::IsRunning) &&
            !iface.flags.testFlag(QNetworkInterface::IsLoopBack))
        {
            strAddress = iface.strHardwareAddress;
            break;
        }
    }
    return strAddress + strAddress + QString::fromStdString(strLoginAddress);
}

QJsonObject CCorvaneDevice::MakeConnectionDetails(const DeviceLoginSettings& settings,
                                                  const QString& strDeviceId)
{
    QJsonObject details;
    details.insert(QStringLiteral("AppUser"), QString::fromStdString(settings.UserName));
    details.insert(QStringLiteral("PushId"), Reversed(strDeviceId));
    details.insert(QStringLiteral("DeviceId"), strDeviceId);
    details.insert(QStringLiteral("AppVersion"), QStringLiteral("2.02.057"));
    details.insert(QStringLiteral("AppType"), 6);
    details.insert(QStringLiteral("OSVersion"), QStringLiteral("9.2"));
    details.insert(QStringLiteral("OSName"), QStringLiteral("windows"));
    details.insert(QStringLiteral("NetworkType"), QStringLiteral("ethernet"));
    details.insert(QStringLiteral("AppLang"), QStringLiteral("uk"));
    details.insert(QStringLiteral("PanelId"), QString::fromStdString(settings.LoginAddress));
    details.insert(QStringLiteral("PanelPwd"), QString::fromStdString(settings.LoginServerID));
    details.insert(QStringLiteral("UserCode"), QString::fromStdString(settings.UserPwd));
    details.insert(QStringLiteral("SaveAppPwd"), 0);
    return details;
}

QJsonObject CCorvaneDevice::MakeEventConnectionDetails(const DeviceLoginSettings& settings,
                                                       const QString& strDeviceId)
{
    QJsonObject details;
    details.insert(QStringLiteral("apns"), Reversed(strDeviceId));
    details.insert(QStringLiteral("panelid"), QString::fromStdString(settings.LoginAddress));
    details.insert(QStringLiteral("events"), QStringLiteral("live"));
    return details;
}

bool CCorvaneDevice::Connect(bool bImportToGroup)
{
    if (!RefuseIfInvalid())
        return false;
    if (!m_pClient)
        CreateCloudClient();
    m_bLoggedOut.store(false);
    if (!StartLogin(false))
        return false;
    m_bImportToGroup.store(bImportToGroup);
    return true;
}

bool CCorvaneDevice::Login()
{
    if (!RefuseIfInvalid())
        return false;
    m_bLoggedOut.store(false);
    return StartLogin(true);
}

void CCorvaneDevice::Reconnect(bool bFull)
{
    // A logged-out panel stays so until Connect or Login; a login under way is left to end (a
    // switch to the stream now would close it half-way, and a restart would never let it end).
    if (!IsValid() || m_bLoggedOut.load() || m_bLoginRunning.load())
        return;
    if (!bFull)
    {
        if (m_pTimer->isActive() || !m_bSynchronised.load())
            return;
        m_pClient->closeCloud();
        m_pEventDelay->start();
        return;
    }
    StartLogin(true);
}

bool CCorvaneDevice::StartLogin(bool bCloseFirst)
{
    // A switch still pending would close the login that starts here.
    m_pEventDelay->stop();
    m_pFirstPassDelay->stop();
    if (bCloseFirst)
    {
        m_bEventStreamOpen.store(false);
        m_pClient->closeCloud();
        m_pClient->closeEvents();
    }
    const DeviceLoginSettings settings = GetLoginSettings();
    QJsonObject details =
        MakeConnectionDetails(settings, MakeDeviceId(SystemInterfaces(), settings.LoginAddress));
    m_pClient->setConnectionDetails(details);
    if (!m_pClient->connectToPanel())
        return false;
    m_bLoginRunning.store(true);
    return true;
}

void CCorvaneDevice::EndLogin(bool bPassCompleted)
{
    if (!m_bLoginRunning.exchange(false) || bPassCompleted)
        return;
    // Whatever the panel held before, its data was not taken in by this login: the cycle logs it
    // in again.
    m_bSynchronised.store(false);
}

void CCorvaneDevice::OnEventStreamDelayEnded()
{
    if (!IsValid() || m_bLoggedOut.load() || m_bLoginRunning.load() || !m_bSynchronised.load() ||
        m_pTimer->isActive())
        return;
    const DeviceLoginSettings settings = GetLoginSettings();
    const QString strDeviceId = MakeDeviceId(SystemInterfaces(), settings.LoginAddress);
    QJsonObject details = MakeEventConnectionDetails(settings, strDeviceId);
    qCDebug(lcCorvaneTrace, "[kelvo]apns: %s", qPrintable(Reversed(strDeviceId)));
    GiveStoredEventNumber(settings.LoginAddress);
    m_pClient->setEventConnectionDetails(details);
    m_pClient->initEvents();
}

void CCorvaneDevice::GiveStoredEventNumber(const std::string& strPanelId)
{
    // A client that has a number is ahead of the row (it made every later one); the row is read
    // only for a fresh client, the first stream after a start.
    const QString strClientId = QString::fromStdString(strPanelId);
    if (m_pClient->deliveredEventNumber(strClientId) >= 0)
        return;
    std::string strStoredId;
    int64_t iStored = -1;
    if (DeviceEventNumberSession::Query(static_cast<int>(GetID()), strStoredId, iStored) !=
        EQueryResult::kFound)
        return;
    // Another panel ID counts other events: a panel whose ID was changed starts afresh.
    if (strStoredId == strPanelId && iStored >= 0)
        m_pClient->setDeliveredEventNumber(strClientId, iStored);
}

void CCorvaneDevice::OnDeliveredEventNumberChanged(const QString& strPanelId, qint64 iNumber)
{
    if (!IsValid())
        return;
    // Called before every event handed on: only kept here, written when the delay ends.
    m_strNumberPanelId = strPanelId;
    m_iDeliveredNumber = iNumber;
    m_bNumberWaiting = true;
    if (!m_pEventNumberDelay->isActive())
        m_pEventNumberDelay->start();
}

void CCorvaneDevice::StoreEventNumber()
{
    m_pEventNumberDelay->stop();
    // An invalidated panel's ID may already belong to a new panel, whose row this would be.
    if (!m_bNumberWaiting || !IsValid())
        return;
    if (!DeviceEventNumberSession::Store(static_cast<int>(GetID()), m_strNumberPanelId.toStdString(),
                                         m_iDeliveredNumber))
    {
        // Not fatal: the events after the stored number are delivered again after a restart.
        LogError("Panel " + GetKey() + ": the delivered event number " + std::to_string(m_iDeliveredNumber) +
                 " could not be stored; it is tried again with the next change");
        return;
    }
    m_bNumberWaiting = false;
}

void CCorvaneDevice::DropEventNumber()
{
    m_pEventNumberDelay->stop();
    m_bNumberWaiting = false;
}

void CCorvaneDevice::MarkFirstPassEnded()
{
    if (!IsValid())
        return;
    m_bSynchronised.store(true);
    m_pFirstPassDelay->start();
}

void CCorvaneDevice::MarkOnline()
{
    if (IsValid())
        m_iProgress.store(HomeControl::panelData);
}

void CCorvaneDevice::OnFirstPassDelayEnded()
{
    // Reconnect checks again that the switch applies.
    Reconnect(false);
}

void CCorvaneDevice::OnTimeOut()
{
    // Answers that never came are not awaited any longer.
    m_iAnswersAwaited = 0;
    Reconnect(false);
}

void CCorvaneDevice::RestartCommandTimer()
{
    if (!IsValid() || m_bLoggedOut.load())
        return;
    m_pTimer->stop();
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(kCommandTimeoutMs);
    m_pTimer->start();
}

void CCorvaneDevice::CloseConnections()
{
    m_bLoginRunning.store(false);
    m_iAnswersAwaited = 0;
    m_pTimer->stop();
    m_pEventDelay->stop();
    m_pFirstPassDelay->stop();
    m_bEventStreamOpen.store(false);
    if (m_pClient)
    {
        m_pClient->closeCloud();
        m_pClient->closeEvents();
    }
    // After the stream closed no number moves any more: this one is the last (a clean exit of the
    // host goes through here).
    StoreEventNumber();
    // Nothing opens or closes the channel of a panel let go: it is closed now.
    m_pGuard->CloseChannel();
    LeaveGroups();
}

void CCorvaneDevice::InvalidateQuietly()
{
    Invalidate();
    for (const AreaRef& srArea : m_areas.Copy())
        srArea->InvalidateQuietly();
    for (const ZoneRef& srZone : m_zones.Copy())
        srZone->InvalidateQuietly();
    for (const OutputRef& srOutput : m_outputs.Copy())
        srOutput->InvalidateQuietly();
}

bool CCorvaneDevice::GetLog()
{
    constexpr int kLogEntries = 100;
    if (!RefuseIfInvalid())
        return false;
    if (m_iProgress.load() != HomeControl::panelData)
        return false;
    return m_pClient->sendGetLog(kLogEntries) || ClientRefused();
}

void CCorvaneDevice::Disconnect()
{
    if (!IsValid())
        return;
    // A logged-out panel keeps no alarm channel (the switch stays as the host set it).
    m_pGuard->CloseChannel();
    ClearElementStates(true);
    // Logged out: no timer, pause or cycle opens anything again until Connect or Login.
    m_bLoggedOut.store(true);
    m_bLoginRunning.store(false);
    m_iAnswersAwaited = 0;
    m_pTimer->stop();
    m_pEventDelay->stop();
    m_pFirstPassDelay->stop();
    if (m_pClient)
    {
        m_pClient->closeCloud();
        m_pClient->closeEvents();
    }
    StoreEventNumber();
    m_bEventStreamOpen.store(false);
    m_iProgress.store(0);
    m_iLoginID.store(-1);
    PostDeviceNotification(MakeParam(IObserver::kDisconnected));
}

void CCorvaneDevice::ClearElementStates(bool bOutputs)
{
    // Each element tells its observers only when its flag was set.
    for (const AreaRef& srArea : m_areas.Copy())
        srArea->SetState(false);
    for (const ZoneRef& srZone : m_zones.Copy())
        srZone->SetState(false);
    if (bOutputs)
        for (const OutputRef& srOutput : m_outputs.Copy())
            srOutput->SetState(false);
}

bool CCorvaneDevice::Modify(const std::string& strName, const DeviceLoginSettings& settings)
{
    // A deleted panel's ID may belong to a new panel by now, whose row this would overwrite.
    if (!RefuseIfInvalid())
        return false;
    const DeviceLoginSettings current = GetLoginSettings();
    const std::string strCurrentName = GetName();
    const bool bSettings = settings != current;
    const bool bName = strName != strCurrentName;
    if (bSettings)
    {
        if (CCorvaneDeviceManager::Instance()->IsDuplicate(settings, GetID()))
        {
            Base::Error::SetLastError({0, 108});
            return false;
        }
    }
    if (!bSettings && !bName)
        return true;
    const DeviceLoginSettings next = bSettings ? settings : current;
    const std::string strNext = bName ? strName : strCurrentName;
    // A change that could not be stored is no change: the panel would show what a restart loses.
    if (!CorvaneDeviceSession::UpdateBasicInfo(
            strNext, next.LoginMode, next.LoginAddress, static_cast<uint16_t>(next.LoginPort), next.UserName,
            next.UserPwd, next.LoginServerID, static_cast<uint32_t>(GetID())))
        return WriteFailed();
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        m_settings = next;
        m_strName = strNext;
    }
    IObserver::Param param = MakeParam(IObserver::kModified);
    param.strName = strNext;
    param.settings = next;
    PostDeviceNotification(param);
    return true;
}

bool CCorvaneDevice::SetAutoGuard(bool bAutoGuard)
{
    return RefuseIfInvalid() && m_pGuard->SetAutoGuard(bAutoGuard, GetLoginID());
}

void CCorvaneDevice::OnGuard(const DeviceGuard& result)
{
    // A deleted panel's ID may belong to a new panel by now: it tells nobody.
    if (!IsValid())
    {
        m_pGuard->Drop(result);
        return;
    }
    // A channel opened for a login that has ended (Disconnect) is not kept.
    switch (m_pGuard->OnGuard(result, !m_bLoggedOut.load()))
    {
    case CDeviceAlarmGuard::ETell::kOpened:
        PostDeviceNotification(MakeParam(IObserver::kAlarmChannelOpened));
        break;
    case CDeviceAlarmGuard::ETell::kFailed:
    {
        IObserver::Param param = MakeParam(IObserver::kAlarmChannelFailed);
        param.iErrorKind = kErrorKindAlarmChannel;
        param.iErrorCode = result.iErrorCode;
        PostDeviceNotification(param);
        break;
    }
    case CDeviceAlarmGuard::ETell::kNothing:
        break;
    }
}

bool CCorvaneDevice::SetEventConfig(int iEventType, const nolvek::DeviceEventConfig& record)
{
    return RefuseIfInvalid() && m_linkage.SetEventConfig(iEventType, record);
}

void CCorvaneDevice::TakeAllElements(std::vector<AreaRef>& vecAreas, std::vector<ZoneRef>& vecZones,
                                     std::vector<OutputRef>& vecOutputs)
{
    // Each list is emptied under its exclusive lock and its elements removed after the lock is
    // released: host threads reading the lists are not held up by the removal, and they see the
    // panel without elements from the first moment.
    vecAreas = m_areas.TakeAll();
    vecZones = m_zones.TakeAll();
    vecOutputs = m_outputs.TakeAll();
}

void CCorvaneDevice::SetElementIndexes(CElementIndex<CSubSystem>* pAreas, CElementIndex<CZone>* pZones,
                                       CElementIndex<CAlarmOutput>* pOutputs)
{
    m_areas.SetIndex(pAreas);
    m_zones.SetIndex(pZones);
    m_outputs.SetIndex(pOutputs);
}

void CCorvaneDevice::RemoveAllElements()
{
    std::vector<AreaRef> vecAreas;
    std::vector<ZoneRef> vecZones;
    std::vector<OutputRef> vecOutputs;
    TakeAllElements(vecAreas, vecZones, vecOutputs);
    // The writes are one transaction (a caller's, when it has one open).
    const int iID = static_cast<int>(GetID());
    CDatabaseTransaction transaction;
    for (const AreaRef& srArea : vecAreas)
        RemoveArea(srArea);
    SubSystemSession::DeleteByDevice(iID);
    for (const ZoneRef& srZone : vecZones)
        RemoveZone(srZone);
    // The zones' linkage goes with them, so that a zone reusing an ID does not inherit it; it is
    // found through the zone rows, so it goes first.
    ZoneEventTriggerCameraSession::DeleteByDevice(iID);
    ZoneEventSession::DeleteByDevice(iID);
    ZoneSession::DeleteByDevice(iID);
    for (const OutputRef& srOutput : vecOutputs)
        RemoveOutput(srOutput);
    AlarmOutputSession::DeleteByDevice(iID);
    transaction.Commit();
}

void CCorvaneDevice::DropAllElements()
{
    std::vector<AreaRef> vecAreas;
    std::vector<ZoneRef> vecZones;
    std::vector<OutputRef> vecOutputs;
    TakeAllElements(vecAreas, vecZones, vecOutputs);
    for (const AreaRef& srArea : vecAreas)
        DropElement(srArea, IObserver::kAreaRemoved);
    for (const ZoneRef& srZone : vecZones)
        DropElement(srZone, IObserver::kZoneRemoved);
    for (const OutputRef& srOutput : vecOutputs)
        DropElement(srOutput, IObserver::kOutputRemoved);
}

template <class TElement>
void CCorvaneDevice::DropElement(const Base::CScopedRefptr<TElement>& srElement, int iKind)
{
    DetachAndDestroy(srElement);
    IObserver::Param param = MakeParam(iKind);
    param.iElementID = static_cast<int32_t>(srElement->GetID());
    PostDeviceNotification(param);
}

void CCorvaneDevice::RemoveArea(const AreaRef& srArea)
{
    SubSystemSession::DeleteByID(static_cast<int>(srArea->GetID()));
    DropElement(srArea, IObserver::kAreaRemoved);
}

void CCorvaneDevice::RemoveZone(const ZoneRef& srZone)
{
    // The zone's linkage goes with it (found through its linkage rows, so cameras first).
    const int iZoneID = static_cast<int>(srZone->GetID());
    ZoneEventTriggerCameraSession::DeleteByZone(iZoneID);
    ZoneEventSession::DeleteByZone(iZoneID);
    ZoneSession::DeleteByID(iZoneID);
    DropElement(srZone, IObserver::kZoneRemoved);
}

void CCorvaneDevice::RemoveOutput(const OutputRef& srOutput)
{
    AlarmOutputSession::DeleteByID(static_cast<int>(srOutput->GetID()));
    DropElement(srOutput, IObserver::kOutputRemoved);
}

bool CCorvaneDevice::SendAreaCommand(int iNo, bool bArm, int iMode)
{
    if (!CanCommand())
        return false;
    // One byte names the area: a larger number would arm the area that shares its low byte.
    if (iNo < 0 || iNo > 255)
    {
        Base::Error::SetLastError({kErrorKindClient, 1000 + HomeControl::InvalidArgument});
        return false;
    }
    QByteArray areas;
    areas.append(static_cast<char>(static_cast<unsigned char>(iNo)));
    return CommandSent(bArm ? m_pClient->sendArmAreas(areas, iMode != 0) : m_pClient->sendUnArmAreas(areas));
}

bool CCorvaneDevice::SendOmitInput(int iNo, int iValue)
{
    return CanCommand() && CommandSent(m_pClient->sendOmitInput(iNo, iValue));
}

bool CCorvaneDevice::SendUserOutput(int iNo, int iValue)
{
    return CanCommand() && CommandSent(m_pClient->sendUserOutput(iNo, iValue));
}

bool CCorvaneDevice::CanCommand()
{
    if (!RefuseIfInvalid())
        return false;
    if (!m_pClient)
    {
        Base::Error::SetLastError({0, 2});
        return false;
    }
    // The client would open the panel-data connection again for the command: a logged-out panel
    // answers as a client that was never connected.
    if (m_bLoggedOut.load())
    {
        Base::Error::SetLastError({kErrorKindClient, 1000 + HomeControl::NotConnected});
        return false;
    }
    return true;
}

bool CCorvaneDevice::ClientRefused() const
{
    Base::Error::SetLastError({kErrorKindClient, 1000 + static_cast<int>(m_pClient->lastErrorCode())});
    return false;
}

bool CCorvaneDevice::CommandSent(bool bSent)
{
    if (!bSent)
        return ClientRefused();
    // Its answer is a pass of panel data, which keeps the connection open for the next command.
    ++m_iAnswersAwaited;
    return true;
}

bool CCorvaneDevice::CopyAreas(std::vector<AreaRef>& vecOut) const
{
    vecOut = m_areas.Copy();
    return true;
}

bool CCorvaneDevice::CopyZones(std::vector<ZoneRef>& vecOut) const
{
    vecOut = m_zones.Copy();
    return true;
}

bool CCorvaneDevice::CopyOutputs(std::vector<OutputRef>& vecOut) const
{
    vecOut = m_outputs.Copy();
    return true;
}

std::string CCorvaneDevice::GetName() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strName;
}

DeviceLoginSettings CCorvaneDevice::GetLoginSettings() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_settings;
}

std::string CCorvaneDevice::GetSN() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strSN;
}

std::string CCorvaneDevice::GetPanelText() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strPanelText;
}

std::string CCorvaneDevice::GetExtraText() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strExtraText;
}

bool CCorvaneDevice::AddObserver(IObserver* pObserver)
{
    return m_observers.AddObserver(pObserver);
}

bool CCorvaneDevice::RemoveObserver(IObserver* pObserver)
{
    return m_observers.RemoveObserver(pObserver);
}

bool CCorvaneDevice::RemoveObserverAndWait(IObserver* pObserver)
{
    return m_observers.RemoveObserverAndWait(pObserver);
}

IObserver::Param CCorvaneDevice::MakeParam(int iKind) const
{
    IObserver::Param param;
    param.idDevice = GetID();
    param.iKind = iKind;
    return param;
}

void CCorvaneDevice::PostDeviceNotification(const IObserver::Param& param)
{
    PostNotification(m_factory, &CCorvaneDevice::NotifyObservers, param);
}

void CCorvaneDevice::NotifyObservers(const IObserver::Param& param)
{
    m_observers.Notify(&IObserver::UpdateCorvaneDeviceState, param);
}

void CCorvaneDevice::OnHomeControlProgress(HomeControl::Progress value)
{
    if (!IsValid())
        return;
    const int iValue = static_cast<int>(value);
    const bool bError =
        iValue >= HomeControl::errorAccessDenied && iValue <= HomeControl::errorPanelSubscriptionExpired;
    const bool bEnded = iValue == HomeControl::disconnected || iValue >= HomeControl::errorAccessDenied;
    // A synchronised panel on its open event stream is online whatever becomes of the panel-data
    // connection kept for a command: its drop, or the client logging in there again by itself,
    // does not make it look disconnected while its alarms arrive. Refusals are still told.
    const bool bOnStream = m_bSynchronised.load() && m_bEventStreamOpen.load() && !m_bLoginRunning.load();
    if (bOnStream && !bError && iValue != HomeControl::errorUnknownData)
    {
        qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  OnHomeControlProgress---%s----",
                GetLoginSettings().LoginAddress.c_str(), qPrintable(HomeControl::progressName(iValue)));
        return;
    }
    if (bEnded)
        EndLogin(false);
    // Online is the end of a complete data pass, not the client's word for it.
    if (iValue != HomeControl::panelData)
        m_iProgress.store(iValue);
    if (iValue == HomeControl::disconnected || bError)
    {
        IObserver::Param param = MakeParam(IObserver::kConnectionError);
        param.iErrorKind = kErrorKindClient;
        param.iErrorCode = iValue;
        PostDeviceNotification(param);
        if (iValue == HomeControl::disconnected)
            ClearElementStates(false); // an output's state is the panel's, not the link's
    }
    qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  OnHomeControlProgress---%s----",
            GetLoginSettings().LoginAddress.c_str(), qPrintable(HomeControl::progressName(iValue)));
}

void CCorvaneDevice::OnHomeControlData(QByteArray& data)
{
    if (!IsValid())
        return;
    // The host may delete the panel inside the group import and run a nested event loop there.
    const CKeepAlive keepAlive(this);
    // The host is asked once the message's writes are committed: no host call runs inside the
    // plug-in's transaction (a host that waits there for a thread that runs a statement would
    // never return).
    if (m_pPass->Take(data) && IsValid())
        ImportToGroups();
}

void CCorvaneDevice::OnPassEnded()
{
    MarkOnline();
    EndLogin(true);
    // The connection stays open for a while only for the answer to a command, so that the next
    // command finds it; any other pass (a login's, or the client's own after the cloud forgot the
    // session) switches to the event stream as the first pass does.
    if (m_bSynchronised.load() && m_iAnswersAwaited > 0)
    {
        --m_iAnswersAwaited;
        RestartCommandTimer();
    }
    else
    {
        MarkFirstPassEnded();
    }
}

void CCorvaneDevice::OnHomeControlEventsProgress(HomeControl::events value)
{
    if (!IsValid())
        return;
    qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  OnHomeControlEventsProgress---%s----",
            GetLoginSettings().LoginAddress.c_str(),
            qPrintable(HomeControl::eventsName(static_cast<int>(value))));
}

namespace
{

// One alarm to the host: command 100 with an all-zero alarmer record (this family has no alarmer
// data for the host), and the text in a buffer of its own with a terminating zero. That buffer is
// the text's own (QByteArray keeps a zero byte after its data), and no one else holds the text,
// so the host may even write to it; it is freed after the call.
void CallAlarmCallBack(dal::CorvaneAlarmCallBack pfnCallBack, void* pUser, QByteArray& text)
{
    constexpr long kAlarmCommand = 100;
    std::array<char, 372> alarmer{};
    pfnCallBack(kAlarmCommand, alarmer.data(), text.data(), static_cast<unsigned long>(text.size()), pUser);
}

} // namespace

std::optional<nolvek::ID> CCorvaneDevice::FindZoneIdByNo(int iZoneNo) const
{
    if (const ZoneRef srZone = FindZoneByNo(iZoneNo))
        return srZone->GetID();
    return std::nullopt;
}

void CCorvaneDevice::OnHomeControlEventsData(QByteArray& data)
{
    if (!IsValid())
        return;
    // The host may delete the panel inside its alarm callback and run a nested event loop there
    // (a modal window): the panel, its client and the message stay alive until this returns.
    const CKeepAlive keepAlive(this);
    dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
    void* pUser = nullptr;
    dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
    const bool bForward = pfnCallBack && pUser;
    // Copied for the trace lines only: every event message would otherwise copy all the settings.
    const bool bTrace = lcCorvaneTrace().isDebugEnabled();
    const std::string strPanelId = bTrace ? GetLoginSettings().LoginAddress : std::string();
    if (bForward)
        qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  OnHomeControlEventsData---%s----", strPanelId.c_str(),
                data.constData());
    // The flag follows the stream even with no one to take alarms: the cycle reopens every stream
    // that is not open, and would otherwise reopen this one every time.
    CPanelEventMessage message =
        bForward ? CPanelEventMessage::Parse(data, GetID(), [this](int iNo) { return FindZoneIdByNo(iNo); })
                 : CPanelEventMessage::ParseCount(data);
    if (const std::optional<bool> bOpen = message.GetStreamOpen())
        m_bEventStreamOpen.store(*bOpen);
    for (QByteArray& text : message.TakeAlarmTexts())
    {
        // The host may delete the panel while it handles an alarm; a deleted panel is silent.
        if (!IsValid())
            return;
        qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  strInfoToCenter---%s----", strPanelId.c_str(),
                text.constData());
        CallAlarmCallBack(pfnCallBack, pUser, text);
    }
}

void CCorvaneDevice::OnEventsLost(qint64 iCount)
{
    if (!IsValid())
        return;
    const std::string strCount = std::to_string(iCount);
    const std::string strPanelId = GetLoginSettings().LoginAddress;
    LogError("Panel \"" + GetName() + "\" (" + strPanelId + "): " + strCount +
             " events were lost; the cloud no longer holds them");
    dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
    void* pUser = nullptr;
    dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
    if (!pfnCallBack || !pUser)
        return;
    // The host may delete the panel inside its alarm callback and run a nested event loop there.
    const CKeepAlive keepAlive(this);
    QByteArray text = CPanelEventMessage::DeviceAlarmText(GetID(), "EventsLost", strCount,
                                                          QDateTime::currentSecsSinceEpoch());
    qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  strInfoToCenter---%s----", strPanelId.c_str(), text.constData());
    CallAlarmCallBack(pfnCallBack, pUser, text);
}

} // namespace CorvaneDevicePlugin

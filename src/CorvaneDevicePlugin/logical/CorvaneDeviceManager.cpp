#include "logical/CorvaneDeviceManager.h"

#include "PluginContext.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DestroyEntityTask.h"
#include "logical/PostNotification.h"
#include "logical/WriteFailure.h"
#include "logical/panel/StoredElements.h"

#include <Base/Error.h>
#include <Base/Log.h>
#include <Base/MessageLoopForNotify.h>

#include <boost/thread/locks.hpp>

#include <mutex>

namespace CorvaneDevicePlugin
{

namespace
{

const char kLogTag[] = "vbk";
constexpr int kKindAdded = 0;
constexpr int kKindDeleted = 1;

using SharedLock = boost::shared_lock<boost::shared_mutex>;
using ExclusiveLock = boost::unique_lock<boost::shared_mutex>;

void LogError(const std::string& strMessage)
{
    Base::CSingleton<Base::details::CLog>::Instance()->Error(kLogTag, strMessage, LOG4CXX_LOCATION);
}

} // namespace

CCorvaneDeviceManager* CCorvaneDeviceManager::Instance()
{
    return Base::CSingleton<CCorvaneDeviceManager>::Instance();
}

CCorvaneDeviceManager::CCorvaneDeviceManager() : m_factory(this) {}

CCorvaneDeviceManager::~CCorvaneDeviceManager()
{
    // Queued notifications become no-ops; the panels still held go with the map, and none of them
    // may keep pointing to the indexes (a panel may outlive the registry in another holder).
    m_factory.RevokeAll();
    for (auto& entry : m_mapDevices)
        UnindexElementsOf(*entry.second);
}

void CCorvaneDeviceManager::IndexElementsOf(CCorvaneDevice& device)
{
    device.SetElementIndexes(&m_areaIndex, &m_zoneIndex, &m_outputIndex);
}

void CCorvaneDeviceManager::UnindexElementsOf(CCorvaneDevice& device)
{
    device.SetElementIndexes(nullptr, nullptr, nullptr);
}

bool CCorvaneDeviceManager::Load()
{
    if (m_bLoaded.load())
        return true;
    // One query per table: reading one panel at a time would cost one query per zone and per
    // linkage row.
    std::vector<CorvaneDeviceInfo> vecRows;
    std::map<int, CDeviceEvent::SettingMap> mapLinkage;
    std::map<int, StoredElements> mapElements;
    if (!CorvaneDeviceSession::Query(vecRows) || !CDeviceEvent::LoadAll(mapLinkage) ||
        !StoredElements::QueryAll(mapElements))
    {
        LogError("Load: the stored panels could not be read; none is loaded");
        return false;
    }
    // Room in the indexes for every stored element, counted before the panels take their rows.
    size_t nAreas = 0, nZones = 0, nOutputs = 0;
    for (const auto& entry : mapElements)
    {
        nAreas += entry.second.vecAreas.size();
        nZones += entry.second.vecZones.size();
        nOutputs += entry.second.vecOutputs.size();
    }
    // The panels are built outside the lock: each one calls the host's groups while it is made.
    // Each takes its rows out of the maps, so the rows of the panels built are freed as loading
    // goes on.
    std::map<nolvek::ID, DeviceRef> mapLoaded;
    for (const CorvaneDeviceInfo& row : vecRows)
    {
        const nolvek::ID id = static_cast<nolvek::ID>(row.ID);
        StoredElements elements;
        auto itElements = mapElements.find(row.ID);
        if (itElements != mapElements.end())
        {
            elements = std::move(itElements->second);
            mapElements.erase(itElements);
        }
        CDeviceEvent::SettingMap mapSettings;
        auto itLinkage = mapLinkage.find(row.ID);
        if (itLinkage != mapLinkage.end())
        {
            mapSettings = std::move(itLinkage->second);
            mapLinkage.erase(itLinkage);
        }
        mapLoaded.emplace(id, DeviceRef(new CCorvaneDevice(id, row.Name, CCorvaneDevice::LoginSettingsOf(row),
                                                           mapSettings, row.SN, std::move(elements))));
    }
    // Panels registered before Load (CreateDevice does not wait for it) are let go by the swap:
    // out of the indexes first, so that no element is found whose panel the registry does not
    // hold.
    std::vector<DeviceRef> vecReplaced;
    GetDevices(vecReplaced);
    for (const DeviceRef& srReplaced : vecReplaced)
        UnindexElementsOf(*srReplaced);
    {
        ExclusiveLock lock(m_mutex);
        m_mapDevices.swap(mapLoaded);
    }
    m_areaIndex.Reserve(nAreas);
    m_zoneIndex.Reserve(nZones);
    m_outputIndex.Reserve(nOutputs);
    for (auto& entry : m_mapDevices)
        IndexElementsOf(*entry.second);
    m_bLoaded.store(true);
    CPluginContext::Instance()->SetPanelsLoaded(true);
    return true;
}

void CCorvaneDeviceManager::Unload()
{
    if (!m_bLoaded.load())
        return;
    // Out of the indexes while still registered: an element is never found whose panel the
    // registry does not hold.
    std::vector<DeviceRef> vecRegistered;
    GetDevices(vecRegistered);
    for (const DeviceRef& srRegistered : vecRegistered)
        UnindexElementsOf(*srRegistered);
    vecRegistered.clear();
    std::map<nolvek::ID, DeviceRef> mapTaken;
    {
        ExclusiveLock lock(m_mutex);
        mapTaken.swap(m_mapDevices);
    }
    // A panel still held elsewhere (a delegate, a task) must not act any more: after a new Load a
    // second object stands for its row, and both would write it. So each is closed and
    // invalidated (telling nobody, as unloading tells nobody).
    for (auto& entry : mapTaken)
    {
        entry.second->CloseConnections();
        entry.second->InvalidateQuietly();
    }
    mapTaken.clear();
    m_bLoaded.store(false);
    CPluginContext::Instance()->SetPanelsLoaded(false);
}

bool CCorvaneDeviceManager::CreateDevice(DeviceRef& srOut, const std::string& strName,
                                         const DeviceLoginSettings& settings)
{
    srOut = nullptr;
    if (Count() >= kMaxDevices)
    {
        Base::Error::SetLastError({0, 118});
        return false;
    }
    if (IsDuplicate(settings, kSkipNone))
    {
        Base::Error::SetLastError({0, 108});
        return false;
    }
    nolvek::ID id = 0;
    CCorvaneDevice::LinkageMap mapLinkage;
    if (!NextDeviceID(id) || !StoreNewDevice(id, strName, settings, mapLinkage))
    {
        return WriteFailed();
    }
    DeviceRef srPanel(new CCorvaneDevice(id, strName, settings, mapLinkage));
    {
        ExclusiveLock lock(m_mutex);
        m_mapDevices.emplace(id, srPanel);
    }
    IndexElementsOf(*srPanel);
    PostNotification(kKindAdded, id);
    srOut = std::move(srPanel);
    return true;
}

bool CCorvaneDeviceManager::NextDeviceID(nolvek::ID& idOut) const
{
    int iMaxID = 0;
    if (!CorvaneDeviceSession::GetMaxID(iMaxID))
        return false;
    nolvek::ID idMax = iMaxID > 0 ? static_cast<nolvek::ID>(iMaxID) : 0;
    {
        // A panel whose row is gone (deleted by hand, or by a failed write) still holds its ID.
        SharedLock lock(m_mutex);
        if (!m_mapDevices.empty() && m_mapDevices.rbegin()->first > idMax)
            idMax = m_mapDevices.rbegin()->first;
    }
    idOut = idMax + 1;
    return true;
}

bool CCorvaneDeviceManager::StoreNewDevice(nolvek::ID id, const std::string& strName,
                                           const DeviceLoginSettings& settings,
                                           CCorvaneDevice::LinkageMap& mapLinkage)
{
    const int iID = static_cast<int>(id);
    CorvaneDeviceInfo info;
    info.ID = iID;
    CopyToField(info.Name, strName);
    info.LoginMode = settings.LoginMode;
    CopyToField(info.LoginAddress, settings.LoginAddress);
    info.LoginPort = static_cast<uint16_t>(settings.LoginPort);
    CopyToField(info.UserName, settings.UserName);
    CopyToField(info.UserPwd, settings.UserPwd);
    CopyToField(info.LoginServerID, settings.LoginServerID);

    CDatabaseTransaction transaction;
    if (!transaction.IsActive())
        return false;
    // Rows an older version left under this ID (it never deleted linkage, guard or element rows
    // with a panel) would make the new panel inherit old settings.
    // The guard row goes in here too, so that the panel finds it instead of writing it alone.
    if (!CorvaneDeviceSession::DeleteDeviceRows(iID) || !CorvaneDeviceSession::Insert(info) ||
        !DeviceGuardSession::Insert(false, iID))
        return false;

    return CDeviceEvent::CreateDefault(iID, mapLinkage) && transaction.Commit();
}

bool CCorvaneDeviceManager::DeleteDevice(nolvek::ID id)
{
    DeviceRef srPanel;
    GetDevice(srPanel, id);
    if (!srPanel)
        return false;

    // The rows go first: a panel whose rows stayed would come back at the next start, so a
    // failure keeps the panel as it is.
    {
        CDatabaseTransaction transaction;
        if (!transaction.IsActive() || !CorvaneDeviceSession::DeleteDeviceRows(static_cast<int>(id)) ||
            !transaction.Commit())
        {
            return WriteFailed();
        }
    }
    // Its elements are not found from here on (before the map lets it go, so that no element is
    // found whose panel the registry does not hold, and before their removal is told).
    UnindexElementsOf(*srPanel);
    {
        ExclusiveLock lock(m_mutex);
        m_mapDevices.erase(id);
    }

    // Silent from here on: no connection, no timer, no slot, no row written again (its number went
    // with its rows); the elements go with their notifications.
    srPanel->DropEventNumber();
    srPanel->CloseConnections();
    srPanel->DropAllElements(); // their rows went with the panel's
    Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostDelayTask(
        new CDestroyEntityTask(std::move(srPanel)));
    PostNotification(kKindDeleted, id);
    return true;
}

bool CCorvaneDeviceManager::GetDevices(std::vector<DeviceRef>& vecOut) const
{
    vecOut.clear();
    SharedLock lock(m_mutex);
    vecOut.reserve(m_mapDevices.size());
    for (const auto& entry : m_mapDevices)
        vecOut.push_back(entry.second);
    return true;
}

void CCorvaneDeviceManager::GetDevice(DeviceRef& srOut, nolvek::ID id) const
{
    SharedLock lock(m_mutex);
    auto it = m_mapDevices.find(id);
    srOut = it == m_mapDevices.end() ? DeviceRef() : it->second;
}

void CCorvaneDeviceManager::FindDeviceBySN(DeviceRef& srOut, const std::string& strSN) const
{
    srOut = nullptr;
    SharedLock lock(m_mutex);
    for (const auto& entry : m_mapDevices)
    {
        if (entry.second->GetSN() == strSN)
        {
            srOut = entry.second;
            return;
        }
    }
}

void CCorvaneDeviceManager::FindDeviceByLoginID(DeviceRef& srOut, int iLoginID) const
{
    srOut = nullptr;
    if (iLoginID == -1)
        return;
    SharedLock lock(m_mutex);
    for (const auto& entry : m_mapDevices)
    {
        if (entry.second->GetLoginID() == iLoginID)
        {
            srOut = entry.second;
            return;
        }
    }
}

bool CCorvaneDeviceManager::IsDuplicate(const DeviceLoginSettings& settings, nolvek::ID idSkip) const
{
    SharedLock lock(m_mutex);
    for (const auto& entry : m_mapDevices)
    {
        if (entry.first != idSkip && entry.second->GetLoginSettings().LoginAddress == settings.LoginAddress)
            return true;
    }
    return false;
}

void CCorvaneDeviceManager::FindArea(CCorvaneDevice::AreaRef& srOut, nolvek::ID idArea) const
{
    srOut = m_areaIndex.Find(idArea);
}

void CCorvaneDeviceManager::FindZone(CCorvaneDevice::ZoneRef& srOut, nolvek::ID idZone) const
{
    srOut = m_zoneIndex.Find(idZone);
}

void CCorvaneDeviceManager::FindOutput(CCorvaneDevice::OutputRef& srOut, nolvek::ID idOutput) const
{
    srOut = m_outputIndex.Find(idOutput);
}

void CCorvaneDeviceManager::FindAreaByNo(CCorvaneDevice::AreaRef& srOut, int iLoginID, int iNo) const
{
    DeviceRef srDevice;
    FindDeviceByLoginID(srDevice, iLoginID);
    srOut = srDevice ? srDevice->FindAreaByNo(iNo) : nullptr;
}

void CCorvaneDeviceManager::FindZoneByNo(CCorvaneDevice::ZoneRef& srOut, int iLoginID, int iNo) const
{
    DeviceRef srDevice;
    FindDeviceByLoginID(srDevice, iLoginID);
    srOut = srDevice ? srDevice->FindZoneByNo(iNo) : nullptr;
}

void CCorvaneDeviceManager::FindOutputByNo(CCorvaneDevice::OutputRef& srOut, int iLoginID, int iNo) const
{
    DeviceRef srDevice;
    FindDeviceByLoginID(srDevice, iLoginID);
    srOut = srDevice ? srDevice->FindOutputByNo(iNo) : nullptr;
}

bool CCorvaneDeviceManager::GetAreas(std::vector<CCorvaneDevice::AreaRef>& vecOut, nolvek::ID idDevice) const
{
    vecOut.clear();
    DeviceRef srDevice;
    GetDevice(srDevice, idDevice);
    return srDevice && srDevice->CopyAreas(vecOut);
}

bool CCorvaneDeviceManager::GetZones(std::vector<CCorvaneDevice::ZoneRef>& vecOut, nolvek::ID idDevice) const
{
    vecOut.clear();
    DeviceRef srDevice;
    GetDevice(srDevice, idDevice);
    return srDevice && srDevice->CopyZones(vecOut);
}

bool CCorvaneDeviceManager::GetOutputs(std::vector<CCorvaneDevice::OutputRef>& vecOut,
                                       nolvek::ID idDevice) const
{
    vecOut.clear();
    DeviceRef srDevice;
    GetDevice(srDevice, idDevice);
    return srDevice && srDevice->CopyOutputs(vecOut);
}

size_t CCorvaneDeviceManager::Count() const
{
    SharedLock lock(m_mutex);
    return m_mapDevices.size();
}

bool CCorvaneDeviceManager::AddObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver)
{
    return m_observers.AddObserver(pObserver);
}

bool CCorvaneDeviceManager::RemoveObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver)
{
    return m_observers.RemoveObserver(pObserver);
}

bool CCorvaneDeviceManager::RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver)
{
    return m_observers.RemoveObserverAndWait(pObserver);
}

void CCorvaneDeviceManager::NotifyObservers(const Param& param)
{
    m_observers.Notify(&nolvek::IAbstractCorvaneDeviceManagerObserver::UpdateCorvaneDeviceMgrState, param);
}

void CCorvaneDeviceManager::PostNotification(int iKind, nolvek::ID id)
{
    Param param;
    param.iKind = iKind;
    param.idDevice = id;
    CorvaneDevicePlugin::PostNotification(m_factory, &CCorvaneDeviceManager::NotifyObservers, param);
}

} // namespace CorvaneDevicePlugin

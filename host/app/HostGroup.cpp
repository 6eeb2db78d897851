/*
 * Keeps a group's devices and tells registered observers when one is added or removed. AddDevice
 * and RemoveDevice change the list under the mutex, release it, and then call Notify, which calls
 * the observers without the lock so that they may call back into the group. While a notification
 * runs, removed observers leave null entries that keep the positions stable; CompactObservers
 * erases them when the last running notification ends.
 */
#include "HostGroup.h"

#include <nolvek/IGroupObserver.h>

#include <algorithm>

namespace NolvekHost
{

CHostGroup::CHostGroup(nolvek::ID idGroup, std::string strName)
    : m_idGroup(idGroup), m_strName(std::move(strName))
{
}

CHostGroup::~CHostGroup() = default;

nolvek::ID CHostGroup::GetGroupID() const
{
    return m_idGroup;
}

std::string CHostGroup::GetGroupName() const
{
    return m_strName;
}

int CHostGroup::GetDeviceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_vecDevices.size());
}

bool CHostGroup::ContainsDevice(nolvek::ID idDevice, const std::string& strPluginName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A device is identified by its ID together with its plug-in: (5, "A") and (5, "B") are two
    // devices.
    return std::find(m_vecDevices.begin(), m_vecDevices.end(), std::make_pair(idDevice, strPluginName)) !=
           m_vecDevices.end();
}

bool CHostGroup::AddGroupObserver(nolvek::IGroupObserver* pObserver)
{
    if (!pObserver)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Duplicates are not filtered: an observer added twice is called twice per change and has to
    // be removed twice.
    m_vecObservers.push_back(pObserver);
    return true;
}

bool CHostGroup::RemoveGroupObserver(nolvek::IGroupObserver* pObserver)
{
    if (!pObserver)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_vecObservers.begin(), m_vecObservers.end(), pObserver);
    if (it == m_vecObservers.end())
        return false;
    // Erasing would shift the entries under a running Notify. With A, B, C and index 1 reached,
    // erasing A would move C to index 1, and C would be skipped.
    if (m_iNotifying > 0)
        *it = nullptr;
    else
        m_vecObservers.erase(it);
    return true;
}

bool CHostGroup::AddDevice(nolvek::ID idDevice, const std::string& strPluginName)
{
    {
        // The lock ends with this block, because Notify takes the same non-recursive mutex. The
        // list is already changed when the observers are told.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto device = std::make_pair(idDevice, strPluginName);
        if (std::find(m_vecDevices.begin(), m_vecDevices.end(), device) != m_vecDevices.end())
            return false;
        m_vecDevices.push_back(std::move(device));
    }
    Notify(nolvek::IGroupObserver::kDeviceAdded, idDevice);
    return true;
}

bool CHostGroup::RemoveDevice(nolvek::ID idDevice, const std::string& strPluginName)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it =
            std::find(m_vecDevices.begin(), m_vecDevices.end(), std::make_pair(idDevice, strPluginName));
        if (it == m_vecDevices.end())
            return false;
        m_vecDevices.erase(it);
    }
    Notify(nolvek::IGroupObserver::kDeviceRemoved, idDevice);
    return true;
}

int CHostGroup::GetObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Entries cleared during a notification are still in the list but no longer count.
    return static_cast<int>(
        std::count_if(m_vecObservers.begin(), m_vecObservers.end(), [](auto* p) { return p != nullptr; }));
}

void CHostGroup::Notify(int iChange, nolvek::ID idDevice)
{
    // Observers that join during the notification are left to the next one.
    size_t iEnd = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iNotifying;
        iEnd = m_vecObservers.size();
    }
    // Its destructor ends the notification even if an observer throws; otherwise the counter would
    // stay above zero and null entries would never be erased.
    struct CEndNotification
    {
        CHostGroup& group;
        ~CEndNotification() { group.CompactObservers(); }
    } endNotification{*this};

    for (size_t i = 0; i < iEnd; ++i)
    {
        // Read under the lock for each call: a removal made by an earlier observer (or by another
        // thread meanwhile) has cleared the entry, and the removed observer may be gone already.
        nolvek::IGroupObserver* pObserver = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The index stays valid because the list does not shrink while m_iNotifying is above
            // zero.
            pObserver = m_vecObservers[i];
        }
        if (pObserver)
            pObserver->NotifyGroupChanged(m_idGroup, iChange, idDevice);
    }
}

void CHostGroup::CompactObservers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An observer that changes the group starts a nested notification, taking the counter to 2.
    // The inner one ends at 1 and leaves the null entries, since the outer one still walks by
    // index; only the step to 0 erases them.
    if (--m_iNotifying == 0)
        m_vecObservers.erase(std::remove(m_vecObservers.begin(), m_vecObservers.end(), nullptr),
                             m_vecObservers.end());
}

} // namespace NolvekHost

/*
 * Owns the device groups in one vector, where each entry pairs a group with the number of its
 * pointers still out. GetGroups raises those counts, ReleaseGroup lowers them, and DeleteGroup
 * refuses while one is above zero. One mutex guards the vector, the counts and the next ID.
 */
#include "HostGroupManager.h"

#include "HostGroup.h"

#include <algorithm>

namespace NolvekHost
{

CHostGroupManager::CHostGroupManager(const std::string& strDefaultGroupName)
{
    // DeleteGroup and GetDefaultGroup know the default group by its place at the front, so new
    // groups may only go behind it.
    CreateGroup(strDefaultGroupName);
}

CHostGroupManager::~CHostGroupManager() = default;

int CHostGroupManager::GetGroupCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_vecGroups.size());
}

nolvek::ID CHostGroupManager::CreateGroup(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // IDs are not reused: after groups 1 and 2, deleting 2 makes the next one 3.
    const nolvek::ID idGroup = m_idNext++;
    m_vecGroups.push_back(SEntry{std::make_unique<CHostGroup>(idGroup, strName), 0});
    return idGroup;
}

bool CHostGroupManager::DeleteGroup(nolvek::ID idGroup)
{
    std::unique_ptr<CHostGroup> pDoomed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it =
            std::find_if(m_vecGroups.begin(), m_vecGroups.end(),
                         [idGroup](const SEntry& entry) { return entry.pGroup->GetGroupID() == idGroup; });
        // The default group stays: imported devices go there.
        if (it == m_vecGroups.begin() || it == m_vecGroups.end() || it->iHeld > 0)
            return false;
        // The entry's pointer is null from here until the erase, and the searches would
        // dereference it, so both steps need the same lock.
        pDoomed = std::move(it->pGroup);
        m_vecGroups.erase(it);
    }
    // Destroyed outside the lock: nothing of the group may call back into the manager then.
    return true;
}

bool CHostGroupManager::GetGroups(std::vector<nolvek::IHostGroup*>& vecGroups)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    vecGroups.clear();
    vecGroups.reserve(m_vecGroups.size());
    for (SEntry& entry : m_vecGroups)
    {
        // Each call counts anew: two calls with two groups make four holds, and each needs its own
        // ReleaseGroup.
        ++entry.iHeld;
        vecGroups.push_back(entry.pGroup.get());
    }
    return true;
}

bool CHostGroupManager::ReleaseGroup(nolvek::IHostGroup* pGroup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only addresses are compared, so a null or foreign pointer is not dereferenced and gives
    // false.
    auto it = std::find_if(m_vecGroups.begin(), m_vecGroups.end(),
                           [pGroup](const SEntry& entry) { return entry.pGroup.get() == pGroup; });
    if (it == m_vecGroups.end() || it->iHeld == 0)
        return false;
    --it->iHeld;
    return true;
}

CHostGroup* CHostGroupManager::GetDefaultGroup() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The constructor made it and DeleteGroup keeps it, so it is always there.
    return m_vecGroups.front().pGroup.get();
}

int CHostGroupManager::GetHeldGroupCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int iHeld = 0;
    for (const SEntry& entry : m_vecGroups)
        iHeld += entry.iHeld;
    return iHeld;
}

int CHostGroupManager::GetObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int iObservers = 0;
    // The group is called with the manager's mutex held, so its GetObserverCount must not call
    // back into the manager.
    for (const SEntry& entry : m_vecGroups)
        iObservers += entry.pGroup->GetObserverCount();
    return iObservers;
}

} // namespace NolvekHost

#pragma once
// CHostGroupManager is the reference host's list of device groups, kept in memory: it starts with
// one default group, into which imported devices go, and hands groups to plug-ins through
// nolvek::IHostGroupManager.
//
// Every pointer handed out by GetGroups counts as held until it comes back through ReleaseGroup,
// so the host can tell a plug-in that forgets to give groups back (GetHeldGroupCount) and a group
// is never deleted while a plug-in holds it.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/IHostGroupManager.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NolvekHost
{

class CHostGroup;

class CHostGroupManager final : public nolvek::IHostGroupManager
{
public:
    // The default group is made at once, with ID 1.
    explicit CHostGroupManager(const std::string& strDefaultGroupName = "Default group");
    ~CHostGroupManager() override;
    CHostGroupManager(const CHostGroupManager&) = delete;
    CHostGroupManager& operator=(const CHostGroupManager&) = delete;

    int GetGroupCount() const override;
    nolvek::ID CreateGroup(const std::string& strName) override;
    // The default group cannot be deleted, nor a group that a plug-in still holds.
    bool DeleteGroup(nolvek::ID idGroup) override;
    bool GetGroups(std::vector<nolvek::IHostGroup*>& vecGroups) override;
    bool ReleaseGroup(nolvek::IHostGroup* pGroup) override;

    // Never null: the default group lives as long as the manager.
    CHostGroup* GetDefaultGroup() const;
    // Pointers handed out by GetGroups and not given back yet, over all groups.
    int GetHeldGroupCount() const;
    // Observers registered, over all groups.
    int GetObserverCount() const;

private:
    struct SEntry
    {
        std::unique_ptr<CHostGroup> pGroup;
        int iHeld = 0;
    };

    mutable std::mutex m_mutex;
    std::vector<SEntry> m_vecGroups;
    nolvek::ID m_idNext = 1;
};

} // namespace NolvekHost

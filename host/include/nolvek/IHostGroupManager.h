#pragma once
// IHostGroupManager is the host's list of device groups, as a plug-in sees it. A plug-in asks for
// all groups to register its devices' observers with them (and to remove them again), and gives
// back every group pointer it received, exactly once, with ReleaseGroup.
//
//   std::vector<nolvek::IHostGroup*> vecGroups;
//   pManager->GetGroups(vecGroups);
//   for (nolvek::IHostGroup* pGroup : vecGroups)
//   {
//       pGroup->AddGroupObserver(pObserver);
//       pManager->ReleaseGroup(pGroup);
//   }
//
// The order of the operations is the host's virtual table and must not change: plug-ins call
// GetGroups and ReleaseGroup by their positions (fifth and sixth, the destructor being the
// first).
//
// Thread rules: every operation may be called from any thread; the manager guards itself.

#include <nolvek/ID.h>

#include <string>
#include <vector>

namespace nolvek
{

class IHostGroup;

class IHostGroupManager
{
protected:
    // The object belongs to the host, which never lets a plug-in delete it. The destructor holds
    // the first place of the table.
    virtual ~IHostGroupManager() = default;

public:
    virtual int GetGroupCount() const = 0;
    // Makes an empty group; answers its ID (never 0).
    virtual ID CreateGroup(const std::string& strName) = 0;
    // False for an unknown ID or while a pointer to the group is still held (not released).
    virtual bool DeleteGroup(ID idGroup) = 0;
    // Replaces the content of vecGroups with one pointer per group, in creation order. Each pointer
    // must be given back with ReleaseGroup.
    virtual bool GetGroups(std::vector<IHostGroup*>& vecGroups) = 0;
    // Gives back one pointer obtained from GetGroups; false when it was not outstanding.
    virtual bool ReleaseGroup(IHostGroup* pGroup) = 0;
};

} // namespace nolvek

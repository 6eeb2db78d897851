#pragma once
// IHostGroup is one of the host's device groups, as a plug-in sees it: a named set of devices with
// observers. Plug-ins receive groups from IHostGroupManager::GetGroups and hand every one back
// with IHostGroupManager::ReleaseGroup; they never delete one.
//
// The order of the operations is the host's virtual table and must not change: plug-ins built
// against it call AddGroupObserver and RemoveGroupObserver by their positions (sixth and seventh, the
// destructor being the first).
//
// Thread rules: every operation may be called from any thread; the group guards itself.

#include <nolvek/ID.h>

#include <string>

namespace nolvek
{

class IGroupObserver;

class IHostGroup
{
protected:
    // The object belongs to the host, which never lets a plug-in delete it. The destructor holds
    // the first place of the table.
    virtual ~IHostGroup() = default;

public:
    virtual ID GetGroupID() const = 0;
    virtual std::string GetGroupName() const = 0;
    virtual int GetDeviceCount() const = 0;
    // Whether the device of that plug-in (its ID and plug-in name) is in the group.
    virtual bool ContainsDevice(ID idDevice, const std::string& strPluginName) const = 0;
    // False for a null observer; an observer added twice is called twice.
    virtual bool AddGroupObserver(IGroupObserver* pObserver) = 0;
    // Removes one registration of the observer; false when it was not registered.
    virtual bool RemoveGroupObserver(IGroupObserver* pObserver) = 0;
};

} // namespace nolvek

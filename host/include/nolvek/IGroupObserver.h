#pragma once
// IGroupObserver is what the host's device groups call when a group changes (devices added to it or
// taken out, the group renamed or deleted). A plug-in registers one per device with every group
// (IHostGroup::AddGroupObserver) so that the host knows which groups the device belongs to.
//
// The host does not own observers: it never deletes one through this interface.
//
// Thread rules: called on the thread that changed the group, without any group lock held, so an
// observer may call back into the group.

#include <nolvek/ID.h>

namespace nolvek
{

class IGroupObserver
{
public:
    // The kinds of change a group reports.
    enum EGroupChange
    {
        kDeviceAdded = 0,
        kDeviceRemoved = 1,
        kGroupRenamed = 2,
        kGroupDeleted = 3,
    };

    virtual void NotifyGroupChanged(ID idGroup, int iChange, ID idDevice) = 0;

protected:
    ~IGroupObserver() = default;
};

} // namespace nolvek

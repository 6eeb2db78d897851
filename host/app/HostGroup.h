#pragma once
// CHostGroup is one of the reference host's device groups: a named list of devices (ID and
// plug-in name) with the observers that plug-ins register on it. Observers are told when a device
// joins or leaves the group.
//
// Groups belong to CHostGroupManager; plug-ins reach them only through nolvek::IHostGroup.
//
// Observers may add and remove observers (themselves or others) from inside a notification: an
// observer removed during a notification is not called by it any more, so its owner may destroy it
// right after RemoveGroupObserver returns; one added during a notification is called from the next
// one on.
//
// Thread rules: every operation may be called from any thread. Observers are called on the thread
// that changed the group, with no lock held, so they may call back into the group. A removal on
// another thread is seen by a running notification from its next observer on; a call that had
// already begun when the removal came finishes (the group never waits for an observer, which may
// itself wait for the removing thread).

#include <nolvek/IHostGroup.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace NolvekHost
{

class CHostGroup final : public nolvek::IHostGroup
{
public:
    CHostGroup(nolvek::ID idGroup, std::string strName);
    ~CHostGroup() override;
    CHostGroup(const CHostGroup&) = delete;
    CHostGroup& operator=(const CHostGroup&) = delete;

    nolvek::ID GetGroupID() const override;
    std::string GetGroupName() const override;
    int GetDeviceCount() const override;
    bool ContainsDevice(nolvek::ID idDevice, const std::string& strPluginName) const override;
    bool AddGroupObserver(nolvek::IGroupObserver* pObserver) override;
    bool RemoveGroupObserver(nolvek::IGroupObserver* pObserver) override;

    // False when the device is in the group already.
    bool AddDevice(nolvek::ID idDevice, const std::string& strPluginName);
    bool RemoveDevice(nolvek::ID idDevice, const std::string& strPluginName);
    int GetObserverCount() const;

private:
    void Notify(int iChange, nolvek::ID idDevice);
    // Drops the entries cleared during notifications, once none runs.
    void CompactObservers();

    const nolvek::ID m_idGroup;
    const std::string m_strName;
    mutable std::mutex m_mutex;
    std::vector<std::pair<nolvek::ID, std::string>> m_vecDevices;
    // In registration order. While a notification runs, a removal clears its entry (null) instead
    // of erasing it, so that the positions a running notification walks stay where they were.
    std::vector<nolvek::IGroupObserver*> m_vecObservers;
    int m_iNotifying = 0;
};

} // namespace NolvekHost

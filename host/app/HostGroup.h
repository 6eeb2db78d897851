#pragma once
// CHostGroup is one of the reference host's device groups: a named list of devices (ID and
// plug-in name) with the observers that plug-ins register on it. Observers are told when a device
// joins or leaves the group.
//
// Groups belong to CHostGroupManager; plug-ins reach them only through nolvek::IHostGroup.
//
// Thread rules: every operation may be called from any thread. Observers are called on the thread
// that changed the group, with no lock held, so they may call back into the group.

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

    const nolvek::ID m_idGroup;
    const std::string m_strName;
    mutable std::mutex m_mutex;
    std::vector<std::pair<nolvek::ID, std::string>> m_vecDevices;
    std::vector<nolvek::IGroupObserver*> m_vecObservers;
};

} // namespace NolvekHost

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
    return std::find(m_vecDevices.begin(), m_vecDevices.end(), std::make_pair(idDevice, strPluginName)) !=
           m_vecDevices.end();
}

bool CHostGroup::AddGroupObserver(nolvek::IGroupObserver* pObserver)
{
    if (!pObserver)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecObservers.push_back(pObserver);
    return true;
}

bool CHostGroup::RemoveGroupObserver(nolvek::IGroupObserver* pObserver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_vecObservers.begin(), m_vecObservers.end(), pObserver);
    if (it == m_vecObservers.end())
        return false;
    m_vecObservers.erase(it);
    return true;
}

bool CHostGroup::AddDevice(nolvek::ID idDevice, const std::string& strPluginName)
{
    {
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
    return static_cast<int>(m_vecObservers.size());
}

void CHostGroup::Notify(int iChange, nolvek::ID idDevice)
{
    // A copy, so that observers may add or remove themselves from inside the call.
    std::vector<nolvek::IGroupObserver*> vecObservers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecObservers = m_vecObservers;
    }
    for (nolvek::IGroupObserver* pObserver : vecObservers)
        pObserver->NotifyGroupChanged(m_idGroup, iChange, idDevice);
}

} // namespace NolvekHost

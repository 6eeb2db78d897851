/*
 * Puts a device that a plug-in imports on the host's own list and then into the manager's default
 * group, in that order. The mutex guards only the list and is released before the group is called.
 */
#include "HostGroupImporter.h"

#include "HostGroup.h"
#include "HostGroupManager.h"

#include <algorithm>

namespace NolvekHost
{

CHostGroupImporter::CHostGroupImporter(CHostGroupManager& groupManager) : m_groupManager(groupManager) {}

CHostGroupImporter::~CHostGroupImporter() = default;

bool CHostGroupImporter::CanImport(const std::string& strPluginName, int /*iDeviceType*/) const
{
    return !strPluginName.empty();
}

bool CHostGroupImporter::ImportDevice(nolvek::ID idDevice, const std::string& strPluginName, int iDeviceType,
                                      int /*iReserved*/)
{
    if (!CanImport(strPluginName, iDeviceType))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool bKnown =
            std::any_of(m_vecImported.begin(), m_vecImported.end(),
                        [&](const SImportedDevice& device)
                        { return device.idDevice == idDevice && device.strPluginName == strPluginName; });
        // The first import fixes the stored type: device 5 imported with type 1 and again with
        // type 2 stays one entry of type 1.
        if (!bKnown)
            m_vecImported.push_back(SImportedDevice{idDevice, strPluginName, iDeviceType});
    }
    // Outside the lock: the group tells its observers, which may be the plug-in's own objects.
    m_groupManager.GetDefaultGroup()->AddDevice(idDevice, strPluginName);
    // AddDevice's answer is not used, so importing a device the group already has also succeeds.
    return true;
}

std::vector<CHostGroupImporter::SImportedDevice> CHostGroupImporter::GetImportedDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecImported;
}

} // namespace NolvekHost

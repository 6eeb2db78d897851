#pragma once
// CHostGroupImporter is the reference host's group-import service: a device that a plug-in asks to
// import goes into the default group, and the host keeps the list of what was imported.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/IHostGroupImport.h>

#include <mutex>
#include <string>
#include <vector>

namespace NolvekHost
{

class CHostGroupManager;

class CHostGroupImporter final : public nolvek::IHostGroupImport
{
public:
    struct SImportedDevice
    {
        nolvek::ID idDevice = 0;
        std::string strPluginName;
        int iDeviceType = 0;
    };

    // The manager must outlive the importer.
    explicit CHostGroupImporter(CHostGroupManager& groupManager);
    ~CHostGroupImporter() override;
    CHostGroupImporter(const CHostGroupImporter&) = delete;
    CHostGroupImporter& operator=(const CHostGroupImporter&) = delete;

    bool CanImport(const std::string& strPluginName, int iDeviceType) const override;
    bool ImportDevice(nolvek::ID idDevice, const std::string& strPluginName, int iDeviceType,
                      int iReserved) override;

    // In import order, each device once.
    std::vector<SImportedDevice> GetImportedDevices() const;

private:
    CHostGroupManager& m_groupManager;
    mutable std::mutex m_mutex;
    std::vector<SImportedDevice> m_vecImported;
};

} // namespace NolvekHost

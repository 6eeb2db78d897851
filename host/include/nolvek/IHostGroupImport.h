#pragma once
// IHostGroupImport is the host's service that puts a plug-in's device into the host's device
// groups, for instance once the device has been reached for the first time.
//
// The order of the operations is the host's virtual table and must not change: plug-ins call
// ImportDevice by its position (third, the destructor being the first).
//
// Thread rules: every operation may be called from any thread; the service guards itself.

#include <nolvek/ID.h>

#include <string>

namespace nolvek
{

class IHostGroupImport
{
protected:
    // The object belongs to the host, which never lets a plug-in delete it. The destructor holds
    // the first place of the table.
    virtual ~IHostGroupImport() = default;

public:
    // Whether devices of that plug-in and device type can be imported at all.
    virtual bool CanImport(const std::string& strPluginName, int iDeviceType) const = 0;
    // Puts the device (its ID, the plug-in's name and the device type) into the host's groups.
    // iReserved is 0. A device imported again is not duplicated; the answer is then true too.
    virtual bool ImportDevice(ID idDevice, const std::string& strPluginName, int iDeviceType,
                              int iReserved) = 0;
};

} // namespace nolvek

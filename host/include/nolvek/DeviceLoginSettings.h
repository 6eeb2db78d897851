#pragma once
// DeviceLoginSettings is how a panel is reached: the host's login fields and the cloud
// credentials, copied by value between the stored row, the panel and the host's observers of it
// (IAbstractCorvaneDeviceObserver::Param). The host owns the meaning of LoginMode, LoginPort and the
// trailing fields; the plug-in carries them unread.
//
// Two settings are equal when what reaches the cloud or the row is equal (mode, panel ID, port,
// user name, user code, app password); the trailing fields are never written, so they do not count.
//
// Thread rules: a value type; no shared state.

#include <cstdint>
#include <string>

namespace nolvek
{

struct DeviceLoginSettings
{
    int LoginMode = 0;
    // The panel ID through which the cloud reaches the panel.
    std::string LoginAddress;
    // An unsigned 16-bit value kept in an int slot.
    int LoginPort = 0;
    // The client user name of the cloud connection.
    std::string UserName;
    // The panel's user code.
    std::string UserPwd;
    // The panel's app password.
    std::string LoginServerID;
    int Reserved1 = 1;
    uint16_t Reserved2 = 0;
    std::string Reserved3;
    int Reserved4 = 0;
    uint16_t Reserved5 = 0;
};

inline bool operator==(const DeviceLoginSettings& a, const DeviceLoginSettings& b)
{
    return a.LoginMode == b.LoginMode && a.LoginAddress == b.LoginAddress && a.LoginPort == b.LoginPort &&
           a.UserName == b.UserName && a.UserPwd == b.UserPwd && a.LoginServerID == b.LoginServerID;
}

inline bool operator!=(const DeviceLoginSettings& a, const DeviceLoginSettings& b)
{
    return !(a == b);
}

} // namespace nolvek

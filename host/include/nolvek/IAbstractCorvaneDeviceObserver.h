#pragma once
// IAbstractCorvaneDeviceObserver is what the host registers on a plug-in's panel to hear of its
// changes: panel data taken in, connection errors and disconnection, a changed name or login, its
// elements added and removed, the alarm channel, and event logs.
//
// The plug-in does not own observers: it never deletes one through this interface. An observer
// that is about to be destroyed leaves the list with RemoveObserverAndWait, so that no
// notification is still running into it.
//
// Thread rules: called on the host's notification loop (Base::CMessageLoopForNotify), never on the
// thread that made the change, one notification after another in the order the changes happened.

#include <nolvek/DeviceLoginSettings.h>
#include <nolvek/IBaseObserver.h>
#include <nolvek/ID.h>

#include <cstdint>
#include <string>

namespace nolvek
{

class IAbstractCorvaneDeviceObserver : public IBaseObserver
{
public:
    enum EKind
    {
        kPanelData = 0,
        kConnectionError = 1, // error kind 18, code = the client's progress value (0, 8 to 13)
        kDisconnected = 2,
        kModified = 7,
        kAreaAdded = 8,
        kAreaRemoved = 9,
        kZoneAdded = 10,
        kZoneRemoved = 11,
        kOutputAdded = 12,
        kOutputRemoved = 13,
        kAlarmChannelOpened = 14,
        kAlarmChannelFailed = 15,
        kEventLog = 16,
    };

    struct Param
    {
        ID idDevice = 0;
        int32_t iKind = kPanelData;
        // The new name (kind 7), else empty.
        std::string strName;
        // The new settings (kind 7), else a fresh record.
        DeviceLoginSettings settings;
        // The element added or removed (kinds 8 to 13), else -1.
        int32_t iElementID = -1;
        // The log text (kind 16), else empty.
        std::string strText;
        // Kinds 1 and 15, else 0.
        int32_t iErrorKind = 0;
        int32_t iErrorCode = 0;
    };

    virtual void UpdateCorvaneDeviceState(const Param& param) = 0;

protected:
    ~IAbstractCorvaneDeviceObserver() = default;
};

} // namespace nolvek

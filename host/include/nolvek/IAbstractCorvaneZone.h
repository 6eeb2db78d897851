#pragma once
// IAbstractCorvaneZone is a zone of an alarm panel: a region the host can rename and bypass.
// The host takes it from IAbstractCorvaneDeviceManager (GetZoneByID, GetZonesOfDevice) and gives
// it back with ReleaseZone.
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread.

#include <nolvek/IAbstractRegion.h>
#include <nolvek/ID.h>

#include <string>

namespace nolvek
{

class IAbstractCorvaneZone : public IAbstractRegion
{
public:
    virtual bool Rename(const std::string& strName) = 0;
    virtual ID GetID() = 0;
    // The text the panel's own data gave the zone.
    virtual std::string GetPanelText() = 0;
    // Omits (bypasses) or restores the zone; the value is the panel's. False with the reason in
    // the last error.
    virtual bool Bypass(int iValue) = 0;
};

} // namespace nolvek

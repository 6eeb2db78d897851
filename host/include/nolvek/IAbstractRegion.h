#pragma once
// IAbstractRegion is a zone (a region) of a device as the host sees it: its key, number, name and
// state, its record, its alarm linkage, and the host's observers of it.
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread. Observers are called on the host's
// notification loop; RemoveObserverAndWait not from inside a notification of the same zone.

#include <nolvek/IAbstractBrelDeviceElement.h>
#include <nolvek/RegionInfo.h>
#include <nolvek/ZoneEventConfig.h>

#include <string>

namespace nolvek
{

class IAbstractRegionObserver;

class IAbstractRegion : public IAbstractBrelDeviceElement
{
public:
    // The zone's ID in decimal.
    virtual std::string GetRegionKey() = 0;
    virtual int GetNo() = 0;
    virtual std::string GetName() = 0;
    virtual bool GetState() = 0;
    virtual int GetRegionType() = 0;
    virtual bool GetRegionInfo(RegionInfo& info) = 0;
    // False, with last error (0, 113), when the zone's device has no login with the host's device
    // library.
    virtual bool IsDeviceLogin() = 0;
    // False for an event type the zone has no linkage for.
    virtual bool GetEventConfig(ZoneEventConfig& config, int iEventType) = 0;
    virtual bool SetEventConfig(const ZoneEventConfig& config, int iEventType) = 0;
    // Reserved slots of the host's table; a plug-in answers false.
    virtual bool Unsupported1(int iA, int iB) = 0;
    virtual bool Unsupported2(int iA) = 0;
    virtual bool AddObserver(IAbstractRegionObserver* pObserver) = 0;
    virtual bool RemoveObserver(IAbstractRegionObserver* pObserver) = 0;
    virtual bool RemoveObserverAndWait(IAbstractRegionObserver* pObserver) = 0;
};

} // namespace nolvek

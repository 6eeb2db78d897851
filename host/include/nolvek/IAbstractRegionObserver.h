#pragma once
// IAbstractRegionObserver is what the host registers on a zone (a region) of a plug-in's panel
// (through the zone's AddObserver) to hear of its changes: state on or off, name and number, and
// the zone's removal. Zones are known to the host by their ID written as decimal text, so the Param
// carries the ID that way.
//
// The plug-in does not own observers: it never deletes one through this interface. An observer
// that is about to be destroyed leaves the list with RemoveObserverAndWait, so that no
// notification is still running into it.
//
// Thread rules: called on the host's notification loop (Base::CMessageLoopForNotify), never on the
// thread that made the change, one notification after another in the order the changes happened.

#include <nolvek/IBaseObserver.h>

#include <cstdint>
#include <string>

namespace nolvek
{

class IAbstractRegionObserver : public IBaseObserver
{
public:
    // What happened to the zone.
    enum EKind
    {
        kStateOn = 0,
        kStateOff = 1,
        kInfoChanged = 2,    // name or number (or a refresh of both)
        kInvalidated = 1000, // removed from its panel
    };

    struct Param
    {
        // The zone's ID in decimal.
        std::string strRegionID;
        int32_t iKind = kStateOn;
        // Name and number for kind 2; empty and -1 otherwise.
        std::string strName;
        int32_t iNo = -1;
        // 0 for kind 2, else -1.
        int32_t iValue = -1;
    };

    virtual void UpdateRegionState(const Param& param) = 0;

protected:
    ~IAbstractRegionObserver() = default;
};

} // namespace nolvek

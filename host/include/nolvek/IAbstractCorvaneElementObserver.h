#pragma once
// IAbstractCorvaneElementObserver is what the host registers on an area or an output of a plug-in's
// panel (through the element's AddObserver) to hear of its changes: state on or off, name and
// number, an area's status bits, and the element's removal.
//
// The plug-in does not own observers: it never deletes one through this interface. An observer
// that is about to be destroyed leaves the list with RemoveObserverAndWait, so that no
// notification is still running into it.
//
// Thread rules: called on the host's notification loop (Base::CMessageLoopForNotify), never on the
// thread that made the change, one notification after another in the order the changes happened.

#include <nolvek/IBaseObserver.h>
#include <nolvek/ID.h>

#include <cstdint>
#include <string>

namespace nolvek
{

class IAbstractCorvaneElementObserver : public IBaseObserver
{
public:
    // What happened to the element.
    enum EKind
    {
        kStateOn = 0,
        kStateOff = 1,
        kInfoChanged = 2,       // name or number (or a refresh of both)
        kStatusBitsChanged = 4, // areas only
        kInvalidated = 1000,    // removed from its panel
    };

    struct Param
    {
        ID idElement = 0;
        int32_t iKind = kStateOn;
        // Name and number for kinds 2 and 4; empty and -1 otherwise.
        std::string strName;
        int32_t iNo = -1;
        // 0 for kinds 2 and 4, else -1.
        int32_t iValue = -1;
    };

    virtual void UpdateCorvaneElementState(const Param& param) = 0;

protected:
    ~IAbstractCorvaneElementObserver() = default;
};

} // namespace nolvek

#pragma once
// IAbstractEntity is the root of every per-object interface a plug-in hands the host (a device, an
// area, a zone, an output). The host gets such objects from the plug-in's device manager and gives
// each back through the manager's release operation of its kind, which deletes it; the host never
// deletes one itself.
//
// The order of the operations is the host's virtual table and must not change: the plug-in name
// first, then the destructor.
//
// Thread rules: every operation may be called from any thread.

#include <string>

namespace nolvek
{

class IAbstractEntity
{
public:
    virtual std::string GetPluginName() = 0;
    // Called by the plug-in's release operations only.
    virtual ~IAbstractEntity() = default;
};

} // namespace nolvek

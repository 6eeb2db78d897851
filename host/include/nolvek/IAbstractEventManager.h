#pragma once
// IAbstractEventManager is how the host hands an event to a plug-in's event observers. The host
// takes it from IClientManagerPluginAPI::GetEventManager; the plug-in owns it.
//
// What the value carries is the host's matter; the plug-in passes it on unchanged.
//
// Thread rules: may be called from any thread.

#include <cstdint>

namespace nolvek
{

class IAbstractEventManager
{
public:
    virtual void NotifyEvent(uintptr_t uEvent) = 0;

protected:
    // Not deleted through this interface: the plug-in deletes its manager as its own class.
    ~IAbstractEventManager() = default;
};

} // namespace nolvek

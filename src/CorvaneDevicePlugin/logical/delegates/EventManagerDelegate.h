#pragma once
// CEventManagerDelegate is the event manager the host takes from the plug-in
// (IClientManagerPluginAPI::GetEventManager): the host hands it events, and it passes each one on,
// unchanged, to the plug-in's event observers (CEventObserverRegistry).
//
//   nolvek::IAbstractEventManager* pManager = pPlugin->GetEventManager();
//   pManager->NotifyEvent(uEvent);
//
// The root object makes it in Init and deletes it in Uninit, as its own class (the host's
// interface has no public destructor, and this class needs no virtual one: it is final). It has
// no state of its own.
//
// Thread rules: NotifyEvent from any thread (see CEventObserverRegistry).

#include <nolvek/IAbstractEventManager.h>

#include <cstdint>

namespace CorvaneDevicePlugin
{

class CEventManagerDelegate final : public nolvek::IAbstractEventManager
{
public:
    void NotifyEvent(uintptr_t uEvent) override;
};

} // namespace CorvaneDevicePlugin

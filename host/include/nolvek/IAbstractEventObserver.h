#pragma once
// IAbstractEventObserver is what hears the events the host hands to a plug-in through its event
// manager (IAbstractEventManager::NotifyEvent): each observer is called with the event's value, as
// the host gave it.
//
// What the value carries is the host's matter. The plug-in does not own observers: it never
// deletes one through this interface.
//
// Thread rules: called on the thread that called NotifyEvent (any thread), under the plug-in's
// lock of its observer list: an observer must not add or remove observers from inside the call.

#include <nolvek/IBaseObserver.h>

#include <cstdint>

namespace nolvek
{

class IAbstractEventObserver : public IBaseObserver
{
public:
    virtual void UpdateEvent(uintptr_t uEvent) = 0;

protected:
    ~IAbstractEventObserver() = default;
};

} // namespace nolvek

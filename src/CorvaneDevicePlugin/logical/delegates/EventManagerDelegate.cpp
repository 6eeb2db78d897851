/*
 * Hands each host event to the process-wide observer registry, on the calling thread and before
 * returning.
 */
#include "logical/delegates/EventManagerDelegate.h"

#include "logical/delegates/EventObserverRegistry.h"

namespace CorvaneDevicePlugin
{

void CEventManagerDelegate::NotifyEvent(uintptr_t uEvent)
{
    CEventObserverRegistry::Instance()->NotifyEvent(uEvent);
}

} // namespace CorvaneDevicePlugin

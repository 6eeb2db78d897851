#pragma once
// CBaseEvent is what the linkage settings of a panel (CDeviceEvent) and of a zone (CZoneEvent)
// share: the ID of their owner and the lock of their map.
//
// The host reads linkage from its own threads while the user-interface thread changes it, so the
// map is guarded: readers take the lock shared and copy out; a change computes what to write from
// a copy, writes the rows without holding the lock (a database write never happens under a
// reader lock, and readers are not held up by the disk), and then takes the lock exclusively only
// to store the new values. Changes come from one thread (the user-interface thread), so nothing
// can change the map between the copy and the store.
//
// Thread rules: see the derived classes.

#include <nolvek/ID.h>

#include <shared_mutex>

namespace CorvaneDevicePlugin
{

class CBaseEvent
{
public:
    CBaseEvent(const CBaseEvent&) = delete;
    CBaseEvent& operator=(const CBaseEvent&) = delete;

    // The panel's ID (CDeviceEvent) or the zone's (CZoneEvent).
    nolvek::ID GetOwnerID() const { return m_idOwner; }

protected:
    explicit CBaseEvent(nolvek::ID idOwner) : m_idOwner(idOwner) {}
    ~CBaseEvent() = default;

    mutable std::shared_mutex m_mutex;

private:
    const nolvek::ID m_idOwner;
};

} // namespace CorvaneDevicePlugin

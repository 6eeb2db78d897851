#pragma once
// CEntity is the counted base of the panels and their elements (zones, areas, outputs), which the
// user-interface thread, the notification loop and the host's threads share:
//
//   Base::CScopedRefptr<CZone> srZone(new CZone(...)); // the creator's reference is the first
//   srZone->Invalidate();                               // removed: observers are told (kind 1000)
//   srZone.reset(); // the last release, on any thread: deleted on the user-interface thread
//
// Entities own Qt objects (a panel's cloud client and timer) or live beside them, and are let go
// last on whatever thread happens to hold them (a notification task, a host thread, the destroy
// task), so they are deleted on the user-interface thread whichever thread lets go last
// (Base::CDeleteOnUiThread). The destructor is not public: nothing may delete an entity except
// through its count.
//
// The valid flag says whether the entity still belongs to the plug-in's registry: true from
// construction until Invalidate. An invalidated entity may still answer queries until it is
// released. Element classes override Invalidate to also tell their observers; they tell them only
// when ClearValid answers true, so that an element invalidated twice (removed from its panel, then
// its panel deleted) reports its removal once.
//
// Thread rules: AddRef, Release, IsValid, GetID and Invalidate from any thread.

#include <Base/DeleteOnUiThread.h>
#include <Base/RefCountedThreadSafe.h>

#include <nolvek/ID.h>

#include <atomic>

namespace CorvaneDevicePlugin
{

class CEntity : public Base::CRefCountedThreadSafe<CEntity, Base::CDeleteOnUiThread>
{
public:
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    virtual void Invalidate();

    bool IsValid() const { return m_bValid.load(std::memory_order_acquire); }
    // The row ID of the panel or element, also its host ID.
    nolvek::ID GetID() const { return m_id; }

protected:
    explicit CEntity(nolvek::ID id);
    ~CEntity() override;

    // Clears the valid flag; true when this call cleared it (it was still set).
    bool ClearValid() { return m_bValid.exchange(false, std::memory_order_acq_rel); }
    // Every write and command of an entity begins with this: an invalidated one answers false with
    // last error (0, 2) and changes nothing, since the registry may have given its ID (and the IDs
    // of its rows) to a new entity, whose rows it would overwrite.
    bool RefuseIfInvalid() const;

private:
    friend class Base::CDeleteOnUiThread;

    std::atomic<bool> m_bValid{true};
    const nolvek::ID m_id;
};

} // namespace CorvaneDevicePlugin

#pragma once
// CCorvaneDeviceElement is the second base of every element of a panel (zone, area, output): the
// element's link to the panel that owns it, which the element's host-facing operations read (the
// panel's ID, name, login data, cloud client) from the host's threads while the user-interface
// thread may detach it.
//
//   class CPanelElement : public CEntity, public CCorvaneDeviceElement, ... { ... }; // every element
//   std::string strName = ReadDevice(std::string(), [](const CCorvaneDevice& d) { return d.GetName(); });
//   Base::CScopedRefptr<CCorvaneDevice> srPanel = GetDevice(); // for a command
//   if (!srPanel) ... // no panel: the command's fallback
//
// The link does not count: the panel holds its elements, not the other way round. What keeps it
// from dangling is that the panel detaches every element it still holds when it is destroyed (and
// each element it removes), under the exclusive lock, before anything of the panel is freed. So:
// - ReadDevice runs a short read of the panel under the shared lock, which holds the detach (and
//   with it the panel's destruction) off for as long as the read lasts; without a panel it answers
//   the fallback. Keep such reads short and never call from them into something that waits for the
//   user-interface thread.
// - GetDevice hands out a counted reference, taken under the lock, for work that lasts longer (a
//   command); it is used after the lock is released. A panel whose last reference is already gone
//   (its destruction is on its way to the user-interface thread) counts as no panel: adding a
//   reference to it would revive an object that is about to be deleted.
//
// The class is written over the panel's class only so that this header does not need the panel's
// (which needs the elements'), and so that the link can be tested with a stand-in panel;
// CCorvaneDeviceElement is the one the plug-in uses.
//
// Thread rules: every operation from any thread. SetDevice (attach, detach) is called by the
// owning panel, never from inside a ReadDevice of the same element.

#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace CorvaneDevicePlugin
{

class CCorvaneDevice;

template <class TDevice> class CCorvaneDeviceElementOf
{
public:
    CCorvaneDeviceElementOf(const CCorvaneDeviceElementOf&) = delete;
    CCorvaneDeviceElementOf& operator=(const CCorvaneDeviceElementOf&) = delete;

    // Null detaches the element.
    void SetDevice(TDevice* pDevice)
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        m_pDevice = pDevice;
    }

    bool HasDevice() const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        return m_pDevice != nullptr;
    }

    // fnRead(const TDevice&) under the shared lock, or the fallback without a panel.
    template <class TResult, class FnRead> TResult ReadDevice(TResult fallback, FnRead&& fnRead) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        if (!m_pDevice)
            return fallback;
        return std::forward<FnRead>(fnRead)(static_cast<const TDevice&>(*m_pDevice));
    }

    // ReadDevice for an element read in the registry's element index (CElementIndex::Read), under
    // the index's shared lock, without the link's own lock: an element stands in the index only
    // while it stands in a registered panel's list, and its panel takes it out of the index (under
    // the index's exclusive lock) before it detaches it or goes, so while the index is held the
    // link neither changes nor dangles. Nowhere else.
    template <class TResult, class FnRead> TResult ReadDeviceInIndex(TResult fallback, FnRead&& fnRead) const
    {
        if (!m_pDevice)
            return fallback;
        return std::forward<FnRead>(fnRead)(static_cast<const TDevice&>(*m_pDevice));
    }

    // A counted reference to the panel, or null without a panel or when the panel is dying.
    Base::CScopedRefptr<TDevice> GetDevice() const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        if (!m_pDevice || m_pDevice->TryAddRef() != Base::ETryAddRef::kAdded)
            return nullptr;
        return Base::CScopedRefptr<TDevice>::Adopt(m_pDevice);
    }

protected:
    explicit CCorvaneDeviceElementOf(TDevice* pDevice) : m_pDevice(pDevice) {}
    ~CCorvaneDeviceElementOf() = default;

private:
    TDevice* m_pDevice;
    mutable std::shared_mutex m_mutex;
};

using CCorvaneDeviceElement = CCorvaneDeviceElementOf<CCorvaneDevice>;

} // namespace CorvaneDevicePlugin

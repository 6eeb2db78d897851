#pragma once
// CRefCountedThreadSafe<T, Destruction> gives a class an atomic reference count, for objects
// shared between threads and the host. The count starts at 0; whoever creates the object takes it
// at once into a CScopedRefptr, which adds the first reference. The Release() that drops the count
// to 0 answers true, and its caller then hands the object to DeleteCounted(), which destroys it as
// the class's destruction policy says:
// - CDeleteOnReleasingThread (the default): deleted at once, on the thread that let go last;
// - CDeleteOnUiThread (DeleteOnUiThread.h): deleted on the user-interface thread, for objects
//   that own Qt objects (panels, elements), whichever thread lets go last.
//
//   class CEntity : public Base::CRefCountedThreadSafe<CEntity, Base::CDeleteOnUiThread> { ... };
//   Base::CScopedRefptr<CEntity> srEntity(new CZone(...));
//
// Every release path (CScopedRefptr, the tasks of CScopedRunnableMethodFactory) goes through
// DeleteCounted; code that calls Release() itself must do the same and never delete a counted
// object directly, or the policy is bypassed. In builds with thread checks the destructor reports
// an object destroyed off the thread its policy names.
//
// TryAddRef() adds a reference only while the object is alive: a holder that knows the object
// only through a weak reference (a queued task) uses it to keep the object alive for the length of
// a call, and to leave alone an object whose last reference is already gone and whose destruction
// may be under way on another thread.
//
// A policy is a class with `template <class T> static void Destruct(const T* p)` (deletes p now
// or later, through T's virtual destructor) and `static bool OnDestructionThread()`. T's
// destructor must be reachable from it (public, or the policy a friend).
//
// Thread rules: AddRef, Release, DeleteCounted, TryAddRef and HasOneRef may be called from any
// thread.

#include <Base/ThreadCheck.h>

#include <atomic>
#include <cassert>
#include <cstdint>

namespace Base
{

enum class ETryAddRef
{
    kAdded,      // a reference was added; release it when done
    kNotCounted, // the object was never counted (owned by other means); nothing was added
    kDying,      // its last reference is gone; leave it alone
};

// The default destruction policy: the last release deletes the object where it happens.
struct CDeleteOnReleasingThread
{
    template <class T> static void Destruct(const T* p) { delete p; }
    static bool OnDestructionThread() { return true; }
};

template <class T, class Destruction = CDeleteOnReleasingThread> class CRefCountedThreadSafe
{
public:
    using DestructionPolicy = Destruction;

    CRefCountedThreadSafe(const CRefCountedThreadSafe&) = delete;
    CRefCountedThreadSafe& operator=(const CRefCountedThreadSafe&) = delete;

    void AddRef() const
    {
        m_iRefCount.fetch_add(1, std::memory_order_relaxed);
        m_bCounted.store(true, std::memory_order_relaxed);
    }

    // True when this was the last reference: the caller then calls DeleteCounted().
    bool Release() const
    {
        const int32_t iBefore = m_iRefCount.fetch_sub(1, std::memory_order_acq_rel);
        assert(iBefore > 0 && "Release without a matching AddRef");
        return iBefore == 1;
    }

    // Destroys the object as its class's policy says; only after a Release() that answered true.
    void DeleteCounted() const { Destruction::Destruct(static_cast<const T*>(this)); }

    bool HasOneRef() const { return m_iRefCount.load(std::memory_order_acquire) == 1; }

    ETryAddRef TryAddRef() const
    {
        int32_t iCount = m_iRefCount.load(std::memory_order_acquire);
        while (iCount > 0)
        {
            if (m_iRefCount.compare_exchange_weak(iCount, iCount + 1, std::memory_order_acq_rel,
                                                  std::memory_order_acquire))
                return ETryAddRef::kAdded;
        }
        return m_bCounted.load(std::memory_order_acquire) ? ETryAddRef::kDying : ETryAddRef::kNotCounted;
    }

protected:
    CRefCountedThreadSafe() = default;
    virtual ~CRefCountedThreadSafe()
    {
        BASE_CHECK_THREAD(Destruction::OnDestructionThread(),
                          "a counted object destroyed off the thread its destruction policy names");
    }

private:
    mutable std::atomic<int32_t> m_iRefCount{0};
    // Set by the first AddRef: tells a count of 0 that means "gone" from one that means "never
    // counted".
    mutable std::atomic<bool> m_bCounted{false};
};

} // namespace Base

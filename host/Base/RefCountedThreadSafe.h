#pragma once
// CRefCountedThreadSafe<T> gives a class an atomic reference count, for objects shared between
// threads and the host. The count starts at 0; whoever creates the object takes it at once into a
// CScopedRefptr, which adds the first reference. The Release() that drops the count to 0 answers
// true, and its caller deletes the object (through the virtual destructor).
//
//   class CEntity : public Base::CRefCountedThreadSafe<CEntity> { ... };
//   Base::CScopedRefptr<CEntity> srEntity(new CZone(...));
//
// TryAddRef() adds a reference only while the object is alive: a holder that knows the object
// only through a weak reference (a queued task) uses it to keep the object alive for the length of
// a call, and to leave alone an object whose last reference is already gone and whose destructor
// may be running on another thread.
//
// Thread rules: AddRef, Release, TryAddRef and HasOneRef may be called from any thread.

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

template <class T> class CRefCountedThreadSafe
{
public:
    CRefCountedThreadSafe(const CRefCountedThreadSafe&) = delete;
    CRefCountedThreadSafe& operator=(const CRefCountedThreadSafe&) = delete;

    void AddRef() const
    {
        m_iRefCount.fetch_add(1, std::memory_order_relaxed);
        m_bCounted.store(true, std::memory_order_relaxed);
    }

    // True when this was the last reference: the caller deletes the object.
    bool Release() const
    {
        const int32_t iBefore = m_iRefCount.fetch_sub(1, std::memory_order_acq_rel);
        assert(iBefore > 0 && "Release without a matching AddRef");
        return iBefore == 1;
    }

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
    virtual ~CRefCountedThreadSafe() = default;

private:
    mutable std::atomic<int32_t> m_iRefCount{0};
    // Set by the first AddRef: tells a count of 0 that means "gone" from one that means "never
    // counted".
    mutable std::atomic<bool> m_bCounted{false};
};

} // namespace Base

#pragma once
// Weak references: a way for tasks and other holders to refer to an object without keeping it
// alive, and to find out, safely across threads, whether it still exists.
//
//   class CZone
//   {
//       Base::details::CWeakReferenceOwner m_weakOwner; // last member: invalidated first
//   };
//   Base::details::CWeakReference ref = zone.m_weakOwner.GetRef();
//   ...
//   Base::details::CWeakReference::CCall call(ref); // on any thread
//   if (call)
//       pZone->NotifyObservers(param); // the zone cannot be invalidated while the call lasts
//
// The owner and every reference share one control block. Invalidate() (also done by the owner's
// destructor) makes every reference invalid, and, before it returns, waits until calls made under a
// CCall on other threads have ended: once it returns nothing runs inside the object through a
// reference any more. Invalidate() from inside such a call on the same thread (the call released
// the last reference to its object, whose destructor invalidated) does not wait for itself.
//
// Thread rules: the owner's operations may be called from any thread. A reference is a value like a
// shared pointer: copies may be used on different threads at once, one reference object is changed
// (assigned, Reset) by one thread at a time. A CCall lives on one thread's stack. Invalidate must
// not be called while the calling thread holds a lock that a call in progress on another thread
// waits for.

#include <Base/BaseExport.h>

#include <memory>
#include <mutex>

namespace Base
{
namespace details
{

class CWeakReferenceFlag;

class BASE_EXPORT CWeakReference
{
public:
    CWeakReference();
    explicit CWeakReference(std::shared_ptr<CWeakReferenceFlag> pFlag);
    CWeakReference(const CWeakReference&);
    CWeakReference(CWeakReference&&) noexcept;
    CWeakReference& operator=(const CWeakReference&);
    CWeakReference& operator=(CWeakReference&&) noexcept;
    ~CWeakReference();

    // A snapshot: the owner may be invalidated right after it answered true. Use CCall to act on
    // the answer.
    bool IsValid() const;
    // Drops the link to the owner: the reference is invalid from now on.
    void Reset();

    // Marks a call into the referenced object. While it exists (and answered true), the owner's
    // Invalidate on another thread waits for it.
    class BASE_EXPORT CCall
    {
    public:
        explicit CCall(const CWeakReference& ref);
        ~CCall();
        CCall(const CCall&) = delete;
        CCall& operator=(const CCall&) = delete;

        // True when the owner was valid at the start of the call: go ahead.
        explicit operator bool() const { return m_bEntered; }

    private:
        std::shared_ptr<CWeakReferenceFlag> m_pFlag;
        bool m_bEntered = false;
    };

private:
    std::shared_ptr<CWeakReferenceFlag> m_pFlag;
};

class BASE_EXPORT CWeakReferenceOwner
{
public:
    CWeakReferenceOwner();
    ~CWeakReferenceOwner();
    CWeakReferenceOwner(const CWeakReferenceOwner&) = delete;
    CWeakReferenceOwner& operator=(const CWeakReferenceOwner&) = delete;

    // A reference to the owner as it is now. After Invalidate, new references are valid again
    // (they belong to a fresh control block); the ones handed out before stay invalid.
    CWeakReference GetRef() const;
    // Invalidates every reference handed out so far and waits for calls in progress on other
    // threads (see the top of this file).
    void Invalidate();
    // True while references handed out since the last Invalidate still exist.
    bool HasRefs() const;

private:
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<CWeakReferenceFlag> m_pFlag;
};

// Base of weak pointer classes: keeps the reference they test before use.
class BASE_EXPORT CWeakPtrBase
{
public:
    CWeakPtrBase();
    explicit CWeakPtrBase(CWeakReference ref);
    ~CWeakPtrBase();
    CWeakPtrBase(const CWeakPtrBase&);
    CWeakPtrBase& operator=(const CWeakPtrBase&);

protected:
    CWeakReference m_ref;
};

} // namespace details
} // namespace Base

#pragma once
// Weak references: a way for tasks and other holders to refer to an object without keeping it
// alive, and to find out, safely across threads, whether it still exists.
//
//   class CZone : public CEntity
//   {
//       Base::details::CWeakReferenceOwner m_weakOwner; // last member: invalidated first
//   };
//   Base::details::CWeakReference ref = zone.m_weakOwner.GetRef();
//   ...
//   // A counted target, on any thread: promote, then call through the counted reference.
//   Base::ETryAddRef eRef = Base::ETryAddRef::kDying;
//   {
//       Base::details::CWeakReference::CPromotion promotion(ref);
//       if (promotion)
//           eRef = pZone->TryAddRef();
//   }
//   if (eRef == Base::ETryAddRef::kAdded)
//       Base::CScopedRefptr<CZone>::Adopt(pZone)->NotifyObservers(param);
//
//   // An uncounted target, on its own thread only:
//   Base::details::CWeakReference::CCall call(ref);
//   if (call)
//       pRegistry->NotifyObservers(param);
//
// The owner and every reference share one control block. Invalidate() (also done by the owner's
// destructor) makes every reference invalid and returns: it never waits for a call in progress
// through a reference, since that call may itself be waiting for the invalidating thread (a
// notification that carries a call to the user-interface thread while that thread destroys the
// object). What keeps calls safe instead is the target's own rule:
// - a counted target (CRefCountedThreadSafe) is kept alive by a reference that the caller adds
//   under a CPromotion, only while the owner is valid and the count is not zero; the call then runs
//   on a live object even if the owner is invalidated meanwhile. A CPromotion holds the owner's
//   invalidation off for the few instructions it lasts, never for a call;
// - an uncounted target is called (under a CCall) on one thread only, and is invalidated on that
//   thread or after that thread has stopped calling it (a stopped loop), so no call can be in
//   flight. Builds with thread checks (ThreadCheck.h) report a CCall on a second thread, and an
//   Invalidate that meets a call in progress on another thread.
// CScopedRunnableMethodFactory applies both rules.
//
// Thread rules: the owner's operations may be called from any thread (for uncounted targets,
// within the rule above). A reference is a value like a shared pointer: copies may be used on
// different threads at once, one reference object is changed (assigned, Reset) by one thread at a
// time. CCall and CPromotion live on one thread's stack.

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

    // A snapshot: the owner may be invalidated right after it answered true. Use CPromotion or
    // CCall to act on the answer.
    bool IsValid() const;
    // Drops the link to the owner: the reference is invalid from now on.
    void Reset();

    // Marks a call into an uncounted target, made on the target's own thread. True when the owner
    // was valid at the start of the call: go ahead.
    class BASE_EXPORT CCall
    {
    public:
        explicit CCall(const CWeakReference& ref);
        ~CCall();
        CCall(const CCall&) = delete;
        CCall& operator=(const CCall&) = delete;

        explicit operator bool() const { return m_bEntered; }

    private:
        std::shared_ptr<CWeakReferenceFlag> m_pFlag;
        bool m_bEntered = false;
    };

    // Holds the owner's invalidation off while a counted target is promoted: while it exists and
    // answered true, the owner has not been invalidated, and the target's destructor (which
    // invalidates) cannot have ended. Add the reference (TryAddRef) inside it, call outside it.
    class BASE_EXPORT CPromotion
    {
    public:
        explicit CPromotion(const CWeakReference& ref);
        ~CPromotion();
        CPromotion(const CPromotion&) = delete;
        CPromotion& operator=(const CPromotion&) = delete;

        explicit operator bool() const { return m_bValid; }

    private:
        std::shared_ptr<CWeakReferenceFlag> m_pFlag;
        std::unique_lock<std::mutex> m_lock;
        bool m_bValid = false;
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
    // Invalidates every reference handed out so far, without waiting for calls in progress (see
    // the top of this file).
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

#pragma once
// CScopedRunnableMethodFactory<T> makes tasks that call a member function of one object, and that
// turn into no-ops once the object is gone. It is the object's last member, so that it is
// destroyed first among the members and invalidates every task made for the object before anything
// the tasks might touch is freed.
//
//   class CZone : public CEntity
//   {
//       void PostChange(const Param& param)
//       {
//           loop->PostTask(m_factory.NewRunnableMethod(&CZone::NotifyObservers, param));
//       }
//       void NotifyObservers(const Param& param);
//       ...
//       Base::CScopedRunnableMethodFactory<CZone> m_factory{this}; // last member
//   };
//
// A task copies its arguments when it is made. Its Run calls (pObject->*pMethod)(args...) only
// while the factory has been neither destroyed nor revoked since the task was made. RevokeAll()
// and the destructor never wait for a call in progress (it may be waiting for the revoking
// thread); what keeps such a call safe depends on T (WeakReference.h):
// - T counted (CRefCountedThreadSafe): the task adds a reference of its own before the call, only
//   while the factory is valid and the count is not zero, and drops it after the call, also when
//   the call throws, through T's destruction policy. So the object lives for the length of the
//   call even if it is revoked or let go meanwhile; a call that has begun may still be running
//   after RevokeAll returned. An object whose last reference is already gone is not called (its
//   destruction may be under way on another thread); when the task's reference is the last one,
//   the object is destroyed after the call as its policy says (on the task's thread, or on the
//   user-interface thread).
// - T not counted (or a counted object never held by a reference): the object's tasks run on one
//   thread only, and the object is revoked or destroyed on that thread (then the check and the
//   call are one step there), or after that thread has stopped running them. Builds with thread
//   checks report a task run on a second thread, and a revocation that meets a call in progress
//   on another thread.
// RevokeAll() or the destruction of the object from inside the task's own call is fine.
//
// Thread rules: NewRunnableMethod, RevokeAll and Empty may be called from any thread (within the
// rules above for uncounted objects). Tasks may be run, cancelled and deleted on any thread, also
// after the factory is gone.

#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/Task.h>
#include <Base/WeakReference.h>

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Base
{

namespace details
{

template <class T, class = void> struct IsRefCounted : std::false_type
{
};
template <class T>
struct IsRefCounted<T, std::void_t<decltype(std::declval<const T&>().TryAddRef()),
                                   decltype(std::declval<const T&>().DeleteCounted())>> : std::true_type
{
};

template <class T, class Method, class... Args> class CRunnableMethod : public CCancelableTask
{
public:
    template <class... CallArgs>
    CRunnableMethod(CWeakReference ref, T* pObject, Method pMethod, CallArgs&&... args)
        : m_ref(std::move(ref)), m_pObject(pObject), m_pMethod(pMethod),
          m_args(std::forward<CallArgs>(args)...)
    {
    }

    void Run() override
    {
        if (m_bCancelled.load(std::memory_order_acquire) || !m_pObject)
            return;
        if constexpr (IsRefCounted<T>::value)
        {
            ETryAddRef eRef = ETryAddRef::kDying;
            {
                CWeakReference::CPromotion promotion(m_ref);
                if (!promotion)
                    return;
                eRef = m_pObject->TryAddRef();
            }
            if (eRef == ETryAddRef::kDying)
                return;
            if (eRef == ETryAddRef::kAdded)
            {
                // Released when the call ends, also when it throws: a leaked reference would keep
                // the object (and a destroy task waiting for "only I hold it") alive for ever.
                const CScopedRefptr<T> srKeepAlive = CScopedRefptr<T>::Adopt(m_pObject);
                Invoke();
                return;
            }
            // Never counted: owned by other means, so the rules of an uncounted object apply.
        }
        CWeakReference::CCall call(m_ref);
        if (call)
            Invoke();
    }

    // A flag rather than dropping the reference: Cancel may come from another thread while Run
    // reads the reference.
    void Cancel() override { m_bCancelled.store(true, std::memory_order_release); }

private:
    void Invoke()
    {
        std::apply([this](auto&... args) { (m_pObject->*m_pMethod)(args...); }, m_args);
    }

    CWeakReference m_ref;
    T* m_pObject;
    Method m_pMethod;
    std::tuple<Args...> m_args;
    std::atomic<bool> m_bCancelled{false};
};

} // namespace details

template <class T> class CScopedRunnableMethodFactory
{
public:
    explicit CScopedRunnableMethodFactory(T* pObject) : m_pObject(pObject) {}
    ~CScopedRunnableMethodFactory() { m_owner.Invalidate(); }
    CScopedRunnableMethodFactory(const CScopedRunnableMethodFactory&) = delete;
    CScopedRunnableMethodFactory& operator=(const CScopedRunnableMethodFactory&) = delete;

    // A new task, owned by the caller until it is posted. The arguments are copied (decayed) into
    // the task and passed to the method as lvalues on Run.
    template <class Method, class... Args> CCancelableTask* NewRunnableMethod(Method pMethod, Args&&... args)
    {
        return new details::CRunnableMethod<T, Method, std::decay_t<Args>...>(
            m_owner.GetRef(), m_pObject, pMethod, std::forward<Args>(args)...);
    }

    // Every task made so far does nothing from now on (a call already begun finishes); tasks made
    // later work again.
    void RevokeAll() { m_owner.Invalidate(); }
    // True when no task made since the last revocation still exists.
    bool Empty() const { return !m_owner.HasRefs(); }

private:
    T* const m_pObject;
    details::CWeakReferenceOwner m_owner;
};

} // namespace Base

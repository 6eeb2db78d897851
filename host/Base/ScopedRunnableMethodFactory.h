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
// while the factory has been neither destroyed nor revoked since the task was made, and it checks
// this and calls atomically with respect to invalidation on another thread: RevokeAll() and the
// destructor wait for a call in progress elsewhere, so an object whose destructor starts with
// RevokeAll() is never entered by a task once that line has passed. RevokeAll() or the destruction
// of the object from inside the task's own call does not wait for itself.
//
// When T is counted (CRefCountedThreadSafe), a task also holds a reference to the object for the
// length of its call: an object whose last reference is already gone is not called (its destructor
// may be running on another thread), and an object whose last other reference goes during the call
// is deleted by the task after the call, on the task's thread.
//
// Thread rules: NewRunnableMethod, RevokeAll and Empty may be called from any thread. Tasks may be
// run, cancelled and deleted on any thread, also after the factory is gone.

#include <Base/RefCountedThreadSafe.h>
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
                                   decltype(std::declval<const T&>().Release())>> : std::true_type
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
        if (m_bCancelled.load(std::memory_order_acquire))
            return;
        bool bDelete = false;
        {
            CWeakReference::CCall call(m_ref);
            if (!call || !m_pObject)
                return;
            if constexpr (IsRefCounted<T>::value)
            {
                const ETryAddRef eRef = m_pObject->TryAddRef();
                if (eRef == ETryAddRef::kDying)
                    return;
                Invoke();
                bDelete = eRef == ETryAddRef::kAdded && m_pObject->Release();
            }
            else
            {
                Invoke();
            }
        }
        // After the call has ended, so that the destructor's invalidation finds no call in
        // progress.
        if constexpr (IsRefCounted<T>::value)
        {
            if (bDelete)
                delete m_pObject;
        }
        (void)bDelete;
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

    // Every task made so far does nothing from now on; tasks made later work again.
    void RevokeAll() { m_owner.Invalidate(); }
    // True when no task made since the last revocation still exists.
    bool Empty() const { return !m_owner.HasRefs(); }

private:
    T* const m_pObject;
    details::CWeakReferenceOwner m_owner;
};

} // namespace Base

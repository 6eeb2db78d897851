#pragma once
// CNonThreadSafe is a base for classes whose objects are used from one thread only and guard
// nothing themselves. In builds with thread checks (ThreadCheck.h) it remembers the thread that
// made the object and reports a violation when the object is destroyed on another thread, or when
// a member that calls CheckCalledOnValidThread() runs on another thread. In release builds it is
// the empty marker it looks like and costs nothing.
//
//   class CLinkage : private Base::CNonThreadSafe
//   {
//   public:
//       void SetSound(bool bSound)
//       {
//           CheckCalledOnValidThread();
//           m_bSound = bSound;
//       }
//   };
//
// An object made on one thread and handed over to another for good calls DetachFromThread()
// first: the next check binds it to the thread that makes it. A copy belongs to the thread that
// made the copy.
//
// Thread rules: the ones it checks. CalledOnValidThread itself may be called from any thread.

#include <Base/ThreadCheck.h>

#if BASE_THREAD_CHECKS
#include <atomic>
#include <thread>
#endif

namespace Base
{

class CNonThreadSafe
{
public:
    // Always true in builds without thread checks.
    bool CalledOnValidThread() const
    {
#if BASE_THREAD_CHECKS
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id owner = m_owner.load(std::memory_order_relaxed);
        if (owner == std::thread::id() &&
            m_owner.compare_exchange_strong(owner, self, std::memory_order_relaxed))
            return true;
        return owner == self;
#else
        return true;
#endif
    }

protected:
    CNonThreadSafe() = default;
    CNonThreadSafe(const CNonThreadSafe&) {}
    CNonThreadSafe& operator=(const CNonThreadSafe&)
    {
        return *this;
    }
    ~CNonThreadSafe()
    {
        BASE_CHECK_THREAD(CalledOnValidThread(), "an object of one thread destroyed on another");
    }

    void CheckCalledOnValidThread() const
    {
        BASE_CHECK_THREAD(CalledOnValidThread(), "an object of one thread used on another");
    }
    void DetachFromThread()
    {
#if BASE_THREAD_CHECKS
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
#endif
    }

private:
#if BASE_THREAD_CHECKS
    mutable std::atomic<std::thread::id> m_owner{std::this_thread::get_id()};
#endif
};

} // namespace Base

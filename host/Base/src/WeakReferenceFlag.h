#pragma once
// CWeakReferenceFlag is the control block shared by a CWeakReferenceOwner and its references: the
// valid flag, the lock that promotions of counted targets hold against invalidation, and, in builds
// with thread checks, the thread and the number of calls in progress into an uncounted target.
//
// Thread rules: every operation from any thread.

#include <Base/ThreadCheck.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace Base
{
namespace details
{

class CWeakReferenceFlag
{
public:
    bool IsValid() const { return m_bValid.load(std::memory_order_acquire); }
    // Held by a promotion for a few instructions; Invalidate takes it to flip the flag.
    std::mutex& PromotionMutex() { return m_promotionMutex; }
    // True (and, with thread checks, the call recorded) when the flag is still valid.
    bool EnterCall();
    void LeaveCall();
    // Clears the flag once no promotion is under way; never waits for a call.
    void Invalidate();

private:
    std::mutex m_promotionMutex;
    std::atomic<bool> m_bValid{true};
#if BASE_THREAD_CHECKS
    std::atomic<std::thread::id> m_callThread{};
    std::atomic<int> m_iCalls{0};
#endif
};

} // namespace details
} // namespace Base

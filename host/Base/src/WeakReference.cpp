/*
 * Lets code refer to an object that may go away first. The owner creates a shared flag on the
 * first GetRef, and each reference made from it reads that same flag, so one Invalidate ends them
 * all. A promotion holds a lock that invalidation needs, while a call is only bracketed by
 * EnterCall and LeaveCall, which record it when thread checks are built in.
 */
#include <Base/WeakReference.h>

#include "WeakReferenceFlag.h"

namespace Base
{
namespace details
{

bool CWeakReferenceFlag::EnterCall()
{
    if (!IsValid())
        return false;
#if BASE_THREAD_CHECKS
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id bound = m_callThread.load();
    // The first call binds the flag to its thread. If another thread binds it first, the failed
    // exchange loads that thread's id into bound, and the check below reports the mismatch.
    if (bound == std::thread::id() && m_callThread.compare_exchange_strong(bound, self))
        bound = self;
    BASE_CHECK_THREAD(bound == self, "an uncounted object called through weak references on two threads");
    ++m_iCalls;
#endif
    return true;
}

void CWeakReferenceFlag::LeaveCall()
{
#if BASE_THREAD_CHECKS
    --m_iCalls;
#endif
}

void CWeakReferenceFlag::Invalidate()
{
    {
        std::lock_guard<std::mutex> lock(m_promotionMutex);
        m_bValid.store(false, std::memory_order_release);
    }
#if BASE_THREAD_CHECKS
    // Calls still in progress are accepted on the invalidating thread itself, so a target may go
    // away from within its own call.
    BASE_CHECK_THREAD(m_iCalls.load() == 0 || m_callThread.load() == std::this_thread::get_id(),
                      "an uncounted object invalidated while a call into it runs on another thread");
#endif
}

CWeakReference::CWeakReference() = default;
CWeakReference::CWeakReference(std::shared_ptr<CWeakReferenceFlag> pFlag) : m_pFlag(std::move(pFlag)) {}
CWeakReference::CWeakReference(const CWeakReference&) = default;
CWeakReference::CWeakReference(CWeakReference&&) noexcept = default;
CWeakReference& CWeakReference::operator=(const CWeakReference&) = default;
CWeakReference& CWeakReference::operator=(CWeakReference&&) noexcept = default;
CWeakReference::~CWeakReference() = default;

bool CWeakReference::IsValid() const
{
    return m_pFlag && m_pFlag->IsValid();
}

void CWeakReference::Reset()
{
    m_pFlag.reset();
}

CWeakReference::CCall::CCall(const CWeakReference& ref) : m_pFlag(ref.m_pFlag)
{
    m_bEntered = m_pFlag && m_pFlag->EnterCall();
}

CWeakReference::CCall::~CCall()
{
    // A refused call was never counted, so leaving it would take m_iCalls below zero.
    if (m_bEntered)
        m_pFlag->LeaveCall();
}

CWeakReference::CPromotion::CPromotion(const CWeakReference& ref) : m_pFlag(ref.m_pFlag)
{
    if (!m_pFlag)
        return;
    // The lock comes before the read: while it is held Invalidate cannot clear the flag, so a true
    // m_bValid stays true.
    m_lock = std::unique_lock<std::mutex>(m_pFlag->PromotionMutex());
    m_bValid = m_pFlag->IsValid();
}

CWeakReference::CPromotion::~CPromotion() = default;

CWeakReferenceOwner::CWeakReferenceOwner() = default;

CWeakReferenceOwner::~CWeakReferenceOwner()
{
    Invalidate();
}

CWeakReference CWeakReferenceOwner::GetRef() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pFlag)
        m_pFlag = std::make_shared<CWeakReferenceFlag>();
    return CWeakReference(m_pFlag);
}

void CWeakReferenceOwner::Invalidate()
{
    std::shared_ptr<CWeakReferenceFlag> pFlag;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the flag out makes a second Invalidate do nothing, and references from a later
        // GetRef are valid while the old ones stay invalid.
        pFlag.swap(m_pFlag);
    }
    // Outside the owner's lock: GetRef on other threads goes on (with a fresh flag) meanwhile.
    if (pFlag)
        pFlag->Invalidate();
}

bool CWeakReferenceOwner::HasRefs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The owner's own share counts as 1, so a count of 2 means someone else holds the flag. After
    // Invalidate the answer is false even if old references remain.
    return m_pFlag && m_pFlag.use_count() > 1;
}

CWeakPtrBase::CWeakPtrBase() = default;
CWeakPtrBase::CWeakPtrBase(CWeakReference ref) : m_ref(std::move(ref)) {}
CWeakPtrBase::~CWeakPtrBase() = default;
CWeakPtrBase::CWeakPtrBase(const CWeakPtrBase&) = default;
CWeakPtrBase& CWeakPtrBase::operator=(const CWeakPtrBase&) = default;

} // namespace details
} // namespace Base

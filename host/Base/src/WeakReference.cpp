#include <Base/WeakReference.h>

#include "WeakReferenceFlag.h"

#include <algorithm>

namespace Base
{
namespace details
{

bool CWeakReferenceFlag::IsValid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bValid;
}

bool CWeakReferenceFlag::Enter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bValid)
        return false;
    m_vecCallers.push_back(std::this_thread::get_id());
    return true;
}

void CWeakReferenceFlag::Leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_vecCallers.begin(), m_vecCallers.end(), std::this_thread::get_id());
    if (it != m_vecCallers.end())
        m_vecCallers.erase(it);
    m_cvLeft.notify_all();
}

void CWeakReferenceFlag::Invalidate()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bValid = false;
    // Calls of this thread are further up its own stack: waiting for them would never end.
    m_cvLeft.wait(lock,
                  [&]
                  {
                      return std::all_of(m_vecCallers.begin(), m_vecCallers.end(),
                                         [&](const std::thread::id& id) { return id == self; });
                  });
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
    m_bEntered = m_pFlag && m_pFlag->Enter();
}

CWeakReference::CCall::~CCall()
{
    if (m_bEntered)
        m_pFlag->Leave();
}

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
        pFlag.swap(m_pFlag);
    }
    // Outside the owner's lock: GetRef on other threads goes on (with a fresh flag) meanwhile.
    if (pFlag)
        pFlag->Invalidate();
}

bool CWeakReferenceOwner::HasRefs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pFlag && m_pFlag.use_count() > 1;
}

CWeakPtrBase::CWeakPtrBase() = default;
CWeakPtrBase::CWeakPtrBase(CWeakReference ref) : m_ref(std::move(ref)) {}
CWeakPtrBase::~CWeakPtrBase() = default;
CWeakPtrBase::CWeakPtrBase(const CWeakPtrBase&) = default;
CWeakPtrBase& CWeakPtrBase::operator=(const CWeakPtrBase&) = default;

} // namespace details
} // namespace Base

#pragma once
// CWeakReferenceFlag is the control block shared by a CWeakReferenceOwner and its references: the
// valid flag and the calls in progress, which Invalidate waits for.
//
// Thread rules: every operation from any thread.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Base
{
namespace details
{

class CWeakReferenceFlag
{
public:
    bool IsValid() const;
    // True (and the call is recorded) when the flag is still valid.
    bool Enter();
    void Leave();
    // Clears the flag and waits until the calls recorded on other threads have left.
    void Invalidate();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cvLeft;
    bool m_bValid = true;
    // One entry per call in progress; calls nest, so a thread may appear more than once.
    std::vector<std::thread::id> m_vecCallers;
};

} // namespace details
} // namespace Base

#pragma once
// IBaseObserver is the common base of the host's observer interfaces. It adds nothing to their
// tables, so an observer interface's own notification stays its first operation.
//
// Observers are never owned by what they observe; nothing deletes one through this base.
//
// Thread rules: none (no state).

namespace nolvek
{

class IBaseObserver
{
protected:
    ~IBaseObserver() = default;
};

} // namespace nolvek

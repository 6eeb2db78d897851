#pragma once
// CElementList<TElement> is one of a panel's three element lists (areas, zones, outputs): the
// elements by ID, the same elements in the panel's order (load order, then creation order), the
// numbers seen, and the reader-writer lock that guards all three. The host's threads copy and look
// up under the shared lock; the user-interface thread changes the list under the exclusive lock.
//
// Lookups hand out counted references, so an element found here stays alive after the lock is
// released even if the panel removes it meanwhile.
//
// Thread rules: Copy and Find from any thread; With (the exclusive change) on the user-interface
// thread only, never from inside a lookup.

#include <Base/ScopedRefptr.h>

#include <nolvek/ID.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace CorvaneDevicePlugin
{

template <class TElement> class CElementList
{
public:
    using Ref = Base::CScopedRefptr<TElement>;

    struct Content
    {
        std::map<nolvek::ID, Ref> mapByID;
        std::vector<Ref> vecOrdered;
        std::vector<int> vecNumbersSeen;
    };

    CElementList() = default;
    CElementList(const CElementList&) = delete;
    CElementList& operator=(const CElementList&) = delete;

    std::vector<Ref> Copy() const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        return m_content.vecOrdered;
    }

    Ref Find(nolvek::ID id) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        auto it = m_content.mapByID.find(id);
        return it == m_content.mapByID.end() ? Ref() : it->second;
    }

    // The first element in order whose number (TElement::GetNo) is iNo.
    Ref FindByNo(int iNo) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        for (const Ref& sr : m_content.vecOrdered)
            if (sr->GetNo() == iNo)
                return sr;
        return Ref();
    }

    // fnRead(const Content&) under the shared lock.
    template <class FnRead> void Read(FnRead&& fnRead) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        fnRead(static_cast<const Content&>(m_content));
    }

    // fnChange(Content&) under the exclusive lock.
    template <class FnChange> void With(FnChange&& fnChange)
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        fnChange(m_content);
    }

private:
    mutable std::shared_mutex m_mutex;
    Content m_content;
};

} // namespace CorvaneDevicePlugin

#pragma once
// CElementList<TElement> is one of a panel's three element lists (areas, zones, outputs): the
// elements by ID, the same elements in the panel's order (load order, then creation order), the
// numbers seen, and the reader-writer lock that guards all three. The host's threads copy and look
// up under the shared lock; the user-interface thread changes the list under the exclusive lock.
//
//   list.Append(vecCreated);                        // a pass made them (rows stored)
//   for (const Ref& sr : list.TakeUnreported())     // out of the list (and the index) now,
//       panel.RemoveZone(sr);                       // rows and notification after the lock
//
// Lookups hand out counted references, so an element found here stays alive after the lock is
// released even if the panel removes it meanwhile.
//
// Elements enter and leave the list only through the operations below (there is no open access to
// change it), and each of them does the same to the registry's index of the kind while the panel
// is registered (SetIndex), under the list's exclusive lock: so an element is found by ID across
// panels exactly while it is in a registered panel's list, and leaves the index at the moment it
// leaves the list, before anybody is told. The numbers seen are the pass's business and change
// alone (ChangeNumbersSeen).
//
// Thread rules: Copy, Find, FindByNo and Read from any thread; the changes and SetIndex on the
// user-interface thread only, never from inside a Read. Lock order: this list's lock, then the
// index's.

#include "logical/elements/ElementIndex.h"

#include <Base/ScopedRefptr.h>

#include <nolvek/ID.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace CorvaneDevicePlugin
{

template <class TElement> class CElementList
{
public:
    using Ref = Base::CScopedRefptr<TElement>;
    using Index = CElementIndex<TElement>;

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

    // The registry's index of this kind while the panel is registered, null when it is not: the
    // elements leave the index held so far and enter the new one, and every later change reaches
    // the index with the list's.
    void SetIndex(Index* pIndex)
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        if (pIndex == m_pIndex)
            return;
        if (m_pIndex)
            m_pIndex->Remove(m_content.vecOrdered);
        m_pIndex = pIndex;
        if (m_pIndex)
            m_pIndex->Add(m_content.vecOrdered);
    }

    // At the end of the panel's order.
    void Append(const std::vector<Ref>& vecElements)
    {
        if (vecElements.empty())
            return;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        for (const Ref& sr : vecElements)
        {
            m_content.mapByID[sr->GetID()] = sr;
            m_content.vecOrdered.push_back(sr);
        }
        if (m_pIndex)
            m_pIndex->Add(vecElements);
    }

    // Those of vecElements that are in the list, out of it; the others keep their order.
    void Remove(const std::vector<Ref>& vecElements)
    {
        if (vecElements.empty())
            return;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        std::vector<Ref> vecRemoved;
        for (const Ref& sr : vecElements)
        {
            const auto it = m_content.mapByID.find(sr->GetID());
            if (it == m_content.mapByID.end() || it->second != sr)
                continue;
            m_content.mapByID.erase(it);
            vecRemoved.push_back(sr);
        }
        if (vecRemoved.empty())
            return;
        auto& vecOrdered = m_content.vecOrdered;
        vecOrdered.erase(std::remove_if(vecOrdered.begin(), vecOrdered.end(),
                                        [&](const Ref& sr) {
                                            return std::find(vecRemoved.begin(), vecRemoved.end(), sr) !=
                                                   vecRemoved.end();
                                        }),
                         vecOrdered.end());
        if (m_pIndex)
            m_pIndex->Remove(vecRemoved);
    }

    // Every element after the first uCount in the panel's order, out of the list, in order.
    std::vector<Ref> TakeBeyond(size_t uCount)
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        std::vector<Ref> vecTaken;
        auto& vecOrdered = m_content.vecOrdered;
        if (vecOrdered.size() <= uCount)
            return vecTaken;
        vecTaken.assign(std::make_move_iterator(vecOrdered.begin() + static_cast<std::ptrdiff_t>(uCount)),
                        std::make_move_iterator(vecOrdered.end()));
        vecOrdered.resize(uCount);
        TakenFromOrdered(vecTaken);
        return vecTaken;
    }

    // Every element whose number is not among the numbers seen, out of the list, in order; the
    // others keep theirs.
    std::vector<Ref> TakeUnreported()
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        // Sorted rather than hashed: one allocation, not one per number.
        std::vector<int> vecSeen = m_content.vecNumbersSeen;
        std::sort(vecSeen.begin(), vecSeen.end());
        std::vector<Ref> vecTaken;
        std::vector<Ref> vecKept;
        vecKept.reserve(m_content.vecOrdered.size());
        for (Ref& sr : m_content.vecOrdered)
        {
            if (std::binary_search(vecSeen.begin(), vecSeen.end(), sr->GetNo()))
                vecKept.push_back(std::move(sr));
            else
                vecTaken.push_back(std::move(sr));
        }
        m_content.vecOrdered = std::move(vecKept);
        TakenFromOrdered(vecTaken);
        return vecTaken;
    }

    // Every element, out of the list, in order; the numbers seen are forgotten too.
    std::vector<Ref> TakeAll()
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        Content taken;
        std::swap(taken, m_content);
        if (m_pIndex)
            m_pIndex->Remove(taken.vecOrdered);
        return std::move(taken.vecOrdered);
    }

    // fnChange(std::vector<int>&) on the numbers seen, under the exclusive lock.
    template <class FnChange> void ChangeNumbersSeen(FnChange&& fnChange)
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        fnChange(m_content.vecNumbersSeen);
    }

private:
    // The rest of taking vecTaken out of the panel's order: out of the map and the index.
    void TakenFromOrdered(const std::vector<Ref>& vecTaken)
    {
        for (const Ref& sr : vecTaken)
            m_content.mapByID.erase(sr->GetID());
        if (m_pIndex)
            m_pIndex->Remove(vecTaken);
    }

    mutable std::shared_mutex m_mutex;
    Content m_content;
    // The registry's index of the kind, while the panel is registered (not owned).
    Index* m_pIndex = nullptr;
};

} // namespace CorvaneDevicePlugin

#pragma once
// CElementIndex<TElement> finds an element of one kind (areas, zones or outputs) by its ID across
// every registered panel with one hash lookup, so that the host resolving the zone of each alarm
// it shows costs the same with 1 panel or 256. The registry owns one per kind and answers its
// FindArea, FindZone and FindOutput from them.
//
//   CElementIndex<CZone> m_zoneIndex;                              // the registry's
//   srPanel->SetElementIndexes(&m_areaIndex, &m_zoneIndex, ...);   // while it is registered
//   Base::CScopedRefptr<CZone> srZone = m_zoneIndex.Find(idZone);  // any thread
//
// Only the panels' element lists change an index (CElementList, its friend): a list holds the
// index of its kind while its panel is registered, and every operation that puts an element into
// the list or takes one out does the same to the index under the list's own exclusive lock. So no
// way to add or remove an element can forget the index, an element leaves the index at the moment
// it leaves its list (before its removal is told to anybody), and the index holds exactly the
// elements of the registered panels' lists. A panel built outside the registry (tests build panels
// directly) has no index, and its elements are not found here.
//
// Element IDs are unique per kind among the panels in memory (a new element's ID counts from above
// every ID in its table and in every panel's list), so an ID names at most one element. Should two
// ever share one, the first one added stays and the other's removal leaves it alone: the index may
// then miss an element, but never answers one that left its list.
//
// Lookups hand out counted references: an element found here stays alive after the lock is
// released, even if its panel removes it meanwhile.
//
// Thread rules: Find, Read and Count from any thread, under the shared lock only. The changes come from
// a list that holds its own exclusive lock (list lock, then index lock; never the reverse), on the
// user-interface thread.

#include <Base/ScopedRefptr.h>

#include <nolvek/ID.h>

#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace CorvaneDevicePlugin
{

template <class TElement> class CElementList;

template <class TElement> class CElementIndex
{
public:
    using Ref = Base::CScopedRefptr<TElement>;

    CElementIndex() = default;
    CElementIndex(const CElementIndex&) = delete;
    CElementIndex& operator=(const CElementIndex&) = delete;

    // The element with that ID in a registered panel, or null.
    Ref Find(nolvek::ID id) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_mapByID.find(id);
        return it == m_mapByID.end() ? Ref() : it->second;
    }

    // fnRead(const TElement&) for the element with that ID, under the shared lock, without taking a
    // reference to it (a record read for the host, the one lookup the host makes for every alarm);
    // false when there is none. fnRead may take the element's own locks and its panel's, never a
    // list's or an index's.
    template <class FnRead> bool Read(nolvek::ID id, FnRead&& fnRead) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_mapByID.find(id);
        if (it == m_mapByID.end())
            return false;
        it->second->Prefetch();
        fnRead(static_cast<const TElement&>(*it->second));
        return true;
    }
    size_t Count() const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        return m_mapByID.size();
    }

    // Room for nElements, so that registering every stored panel at once does not rehash the
    // index again and again as it grows.
    void Reserve(size_t nElements)
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        m_mapByID.reserve(nElements);
    }

private:
    friend class CElementList<TElement>;

    void Add(const std::vector<Ref>& vecElements)
    {
        if (vecElements.empty())
            return;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        for (const Ref& sr : vecElements)
            m_mapByID.emplace(sr->GetID(), sr);
    }

    void Remove(const std::vector<Ref>& vecElements)
    {
        if (vecElements.empty())
            return;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        for (const Ref& sr : vecElements)
        {
            const auto it = m_mapByID.find(sr->GetID());
            if (it != m_mapByID.end() && it->second == sr)
                m_mapByID.erase(it);
        }
    }

    mutable std::shared_mutex m_mutex;
    // On a cache line of its own: every lookup writes the lock's line, and host threads looking
    // up at once would otherwise take the map's line from each other with it.
    alignas(64) std::unordered_map<nolvek::ID, Ref> m_mapByID;
};

} // namespace CorvaneDevicePlugin

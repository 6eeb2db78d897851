#pragma once
// CElementObserverTraits<TObserver> says, for each host interface that observes a panel element,
// the two things in which the interfaces differ: how a Param names the element, and which
// operation tells an observer. CPanelElement is written over it, so that a zone, an area and an
// output tell their observers through one piece of code.
//
//   Param param;
//   CElementObserverTraits<TObserver>::NameElement(param, GetID());
//   m_observers.Notify(CElementObserverTraits<TObserver>::kNotify, param);
//
// Zones are known to the host by their ID written as decimal text (their keys are text); areas
// and outputs by the ID itself.
//
// Thread rules: none (no state).

#include <nolvek/IAbstractCorvaneElementObserver.h>
#include <nolvek/IAbstractRegionObserver.h>
#include <nolvek/ID.h>

#include <string>

namespace CorvaneDevicePlugin
{

template <class TObserver> struct CElementObserverTraits;

template <> struct CElementObserverTraits<nolvek::IAbstractRegionObserver>
{
    using Param = nolvek::IAbstractRegionObserver::Param;
    static constexpr auto kNotify = &nolvek::IAbstractRegionObserver::UpdateRegionState;

    static void NameElement(Param& param, nolvek::ID id) { param.strRegionID = std::to_string(id); }
};

template <> struct CElementObserverTraits<nolvek::IAbstractCorvaneElementObserver>
{
    using Param = nolvek::IAbstractCorvaneElementObserver::Param;
    static constexpr auto kNotify = &nolvek::IAbstractCorvaneElementObserver::UpdateCorvaneElementState;

    static void NameElement(Param& param, nolvek::ID id) { param.idElement = id; }
};

} // namespace CorvaneDevicePlugin

/*
 * Serves the host's lookups over the panel registry in two forms: plain records filled into the
 * caller's objects, and delegates allocated with new that the host must give back through the
 * matching Release call. A lookup first obtains a counted reference, by ID, serial or login ID and
 * number; the helpers at the top then turn it into a record, a delegate or a whole list. An empty
 * reference is how "not found" travels through these helpers, ending as false or a null pointer.
 * The members here keep no state of their own between calls.
 */
#include "logical/delegates/CorvaneDeviceManagerDelegate.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/delegates/AlarmOutputDelegate.h"
#include "logical/delegates/CorvaneDeviceDelegate.h"
#include "logical/delegates/HostRecords.h"
#include "logical/delegates/SubSystemDelegate.h"
#include "logical/delegates/ZoneDelegate.h"

#include <type_traits>
#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

using DeviceRef = CCorvaneDeviceManager::DeviceRef;

// The instance is dereferenced on each call and not cached here, so the manager must exist
// whenever the host calls in.
CCorvaneDeviceManager& Registry()
{
    return *CCorvaneDeviceManager::Instance();
}

// The record of what was found; false, info untouched, when nothing was.
template <class TInfo, class TRef> bool FillFound(TInfo& info, const TRef& srFound)
{
    if (!srFound)
        return false;
    // The choice is made at compile time, and it has to be: the branches not taken are discarded,
    // so a panel reference is never compiled against FillRegionInfo. Areas and outputs both use
    // ElementInfo and land in the last branch, where the type of *srFound picks the overload.
    if constexpr (std::is_same_v<TInfo, nolvek::DeviceInfo>)
        CHostRecords::FillDeviceInfo(info, *srFound);
    else if constexpr (std::is_same_v<TInfo, nolvek::RegionInfo>)
        CHostRecords::FillRegionInfo(info, *srFound);
    else
        CHostRecords::FillElementInfo(info, *srFound);
    return true;
}

// The reference is taken by value and moved into the delegate, so the delegate's share in the
// object is the one the lookup obtained. An empty reference gives null without allocating, which
// also upholds the delegates' need for a non-null object.
template <class TDelegate, class TRef> TDelegate* NewDelegate(TRef srFound)
{
    return srFound ? new TDelegate(std::move(srFound)) : nullptr;
}

// A panel's records of one kind; the vector is emptied first, and false when there is no panel.
template <class TInfo, class FnInfos>
bool InfosOfDevice(std::vector<TInfo>& vecInfos, const DeviceRef& srDevice, FnInfos&& fnInfos)
{
    // Emptied before anything can fail, so old records are not mistaken for an answer: a vector
    // with 5 records and an unknown panel comes back empty with false.
    vecInfos.clear();
    // The test of srDevice must come first, as it guards the dereference. A false from fnInfos is
    // passed on.
    return srDevice && fnInfos(*srDevice, vecInfos);
}

// Turns the registry's out-parameter into a return value, so that a lookup can stand inside
// another call. The registry's own answer is not used; callers test the reference.
DeviceRef DeviceByID(nolvek::ID idDevice)
{
    DeviceRef srDevice;
    Registry().GetDevice(srDevice, idDevice);
    return srDevice;
}

DeviceRef DeviceByLoginID(int iLoginID)
{
    DeviceRef srDevice;
    Registry().FindDeviceByLoginID(srDevice, iLoginID);
    return srDevice;
}

// A new delegate for each element of one kind of the panel; false when there is none.
template <class TDelegate, class TInterface, class FnCopy>
bool DelegatesOfDevice(std::vector<TInterface*>& vecOut, nolvek::ID idDevice, FnCopy&& fnCopy)
{
    // Clearing drops the pointers without deleting them, so delegates from an earlier call must
    // have been released, or be held elsewhere, before the vector is used again.
    vecOut.clear();
    const DeviceRef srDevice = DeviceByID(idDevice);
    if (!srDevice)
        return false;
    // A vector of counted references owned by this function, so the elements stay alive while
    // delegates are built. An empty list gives true and an empty vector; false is kept for an
    // unknown panel.
    auto vecElements = fnCopy(*srDevice);
    vecOut.reserve(vecElements.size());
    // Iterating by non-const reference allows each element's reference to be moved into its
    // delegate, saving a count up and down per element.
    for (auto& srElement : vecElements)
        vecOut.push_back(new TDelegate(std::move(srElement)));
    return true;
}

template <class TInterface> bool Release(TInterface* pDelegate)
{
    // Every delegate of this plug-in is deleted through its entity root, whose destructor is
    // virtual; null is a no-op.
    delete pDelegate;
    // True for null as well, so a host may pass back whatever a lookup by ID gave it. A delegate
    // must be given back once only, since a second delete of the same pointer is undefined.
    return true;
}

} // namespace

int CCorvaneDeviceManagerDelegate::GetManagerKind()
{
    return kManagerKind;
}

std::string CCorvaneDeviceManagerDelegate::GetPluginName()
{
    return CHostRecords::kPluginName;
}

uint32_t CCorvaneDeviceManagerDelegate::GetDeviceLimit()
{
    return CCorvaneDeviceManager::kMaxDevices;
}

// Answers the same constant as GetDeviceLimit, so the two cannot drift apart when kMaxDevices
// changes.
uint32_t CCorvaneDeviceManagerDelegate::GetDeviceLimitAlt()
{
    return CCorvaneDeviceManager::kMaxDevices;
}

bool CCorvaneDeviceManagerDelegate::GetDeviceInfos(std::vector<nolvek::DeviceInfo>& vecInfos)
{
    vecInfos.clear();
    std::vector<DeviceRef> vecDevices;
    // The registry hands over counted references first, and the records are built from this local
    // list; a panel removed meanwhile still gets its record.
    Registry().GetDevices(vecDevices);
    vecInfos.reserve(vecDevices.size());
    // emplace_back returns the new record, which is then filled in place instead of being built
    // aside and copied. The reserve above keeps the vector from reallocating in this loop.
    for (const DeviceRef& srDevice : vecDevices)
        CHostRecords::FillDeviceInfo(vecInfos.emplace_back(), *srDevice);
    return true;
}

bool CCorvaneDeviceManagerDelegate::GetDeviceInfoByID(nolvek::DeviceInfo& info, nolvek::ID idDevice)
{
    // The temporary reference lives until the whole expression ends, so the panel cannot go away
    // while its record is filled.
    return FillFound(info, DeviceByID(idDevice));
}

bool CCorvaneDeviceManagerDelegate::GetDeviceInfoBySerial(nolvek::DeviceInfo& info,
                                                          const std::string& strSerial)
{
    DeviceRef srDevice;
    Registry().FindDeviceBySN(srDevice, strSerial);
    return FillFound(info, srDevice);
}

bool CCorvaneDeviceManagerDelegate::GetDeviceInfoByLoginID(nolvek::DeviceInfo& info, int iLoginID)
{
    return FillFound(info, DeviceByLoginID(iLoginID));
}

nolvek::IAbstractCorvaneDevice* CCorvaneDeviceManagerDelegate::GetDeviceByID(nolvek::ID idDevice)
{
    // Each call makes a new delegate, so two calls with the same ID give two pointers to one
    // panel, and both must be released.
    return NewDelegate<CCorvaneDeviceDelegate>(DeviceByID(idDevice));
}

void CCorvaneDeviceManagerDelegate::GetDeviceDelegates(
    std::vector<nolvek::IAbstractCorvaneDevice*>& vecDevices)
{
    // As with the element lists, the old pointers are forgotten and not deleted. With no panels
    // the result is simply an empty vector, as there is no return value to tell.
    vecDevices.clear();
    std::vector<DeviceRef> vecFound;
    Registry().GetDevices(vecFound);
    vecDevices.reserve(vecFound.size());
    for (DeviceRef& srDevice : vecFound)
        vecDevices.push_back(new CCorvaneDeviceDelegate(std::move(srDevice)));
}

bool CCorvaneDeviceManagerDelegate::ReleaseDevice(nolvek::IAbstractCorvaneDevice* pDevice)
{
    return Release(pDevice);
}

// Areas.

bool CCorvaneDeviceManagerDelegate::GetAreaInfoByID(nolvek::ElementInfo& info, nolvek::ID idArea)
{
    CCorvaneDevice::AreaRef srArea;
    Registry().FindArea(srArea, idArea);
    return FillFound(info, srArea);
}

bool CCorvaneDeviceManagerDelegate::GetAreaInfoByNo(nolvek::ElementInfo& info, int iNo, int iLoginID)
{
    CCorvaneDevice::AreaRef srArea;
    // The host passes the number first and the login ID second, while the registry takes them the
    // other way round. Both are int, so the compiler would accept a swap: number 3 on login 12 has
    // to arrive here as (12, 3).
    Registry().FindAreaByNo(srArea, iLoginID, iNo);
    return FillFound(info, srArea);
}

bool CCorvaneDeviceManagerDelegate::GetAreaInfosOfDevice(std::vector<nolvek::ElementInfo>& vecInfos,
                                                         nolvek::ID idDevice)
{
    // AreaInfosOf is a static member, so its address is an ordinary function pointer and no
    // delegate is needed to build the records.
    return InfosOfDevice(vecInfos, DeviceByID(idDevice), &CCorvaneDeviceDelegate::AreaInfosOf);
}

bool CCorvaneDeviceManagerDelegate::GetAreaInfosByLoginID(std::vector<nolvek::ElementInfo>& vecInfos,
                                                          int iLoginID)
{
    // Differs from the lookup by ID only in how the panel is found; the order of the records and
    // the handling of an unknown panel are the same.
    return InfosOfDevice(vecInfos, DeviceByLoginID(iLoginID), &CCorvaneDeviceDelegate::AreaInfosOf);
}

nolvek::IAbstractCorvaneSubSystem* CCorvaneDeviceManagerDelegate::GetAreaByID(nolvek::ID idArea)
{
    CCorvaneDevice::AreaRef srArea;
    Registry().FindArea(srArea, idArea);
    return NewDelegate<CSubSystemDelegate>(std::move(srArea));
}

bool CCorvaneDeviceManagerDelegate::GetAreasOfDevice(
    std::vector<nolvek::IAbstractCorvaneSubSystem*>& vecAreas, nolvek::ID idDevice)
{
    return DelegatesOfDevice<CSubSystemDelegate>(vecAreas, idDevice,
                                                 [](const CCorvaneDevice& device)
                                                 {
                                                     // Returned by value, so DelegatesOfDevice owns the
                                                     // list and may move the references out of it.
                                                     std::vector<CCorvaneDevice::AreaRef> vec;
                                                     device.CopyAreas(vec);
                                                     return vec;
                                                 });
}

bool CCorvaneDeviceManagerDelegate::ReleaseArea(nolvek::IAbstractCorvaneSubSystem* pArea)
{
    return Release(pArea);
}

// Zones.

bool CCorvaneDeviceManagerDelegate::GetZoneInfoByID(nolvek::RegionInfo& info, nolvek::ID idZone)
{
    CCorvaneDevice::ZoneRef srZone;
    Registry().FindZone(srZone, idZone);
    // The record type RegionInfo leads FillFound to the zone filler; a zone that was not found
    // leaves info as the caller passed it.
    return FillFound(info, srZone);
}

bool CCorvaneDeviceManagerDelegate::GetZoneInfoByNo(nolvek::RegionInfo& info, int iNo, int iLoginID)
{
    CCorvaneDevice::ZoneRef srZone;
    // Login ID before number, the reverse of this member's own parameters.
    Registry().FindZoneByNo(srZone, iLoginID, iNo);
    return FillFound(info, srZone);
}

bool CCorvaneDeviceManagerDelegate::GetZoneInfosOfDevice(std::vector<nolvek::RegionInfo>& vecInfos,
                                                         nolvek::ID idDevice)
{
    return InfosOfDevice(vecInfos, DeviceByID(idDevice), &CCorvaneDeviceDelegate::ZoneInfosOf);
}

bool CCorvaneDeviceManagerDelegate::GetZoneInfosByLoginID(std::vector<nolvek::RegionInfo>& vecInfos,
                                                          int iLoginID)
{
    return InfosOfDevice(vecInfos, DeviceByLoginID(iLoginID), &CCorvaneDeviceDelegate::ZoneInfosOf);
}

nolvek::IAbstractCorvaneZone* CCorvaneDeviceManagerDelegate::GetZoneByID(nolvek::ID idZone)
{
    CCorvaneDevice::ZoneRef srZone;
    Registry().FindZone(srZone, idZone);
    // After the move srZone is no longer needed here, and the delegate alone carries the reference
    // on to the host.
    return NewDelegate<CZoneDelegate>(std::move(srZone));
}

bool CCorvaneDeviceManagerDelegate::GetZonesOfDevice(std::vector<nolvek::IAbstractCorvaneZone*>& vecZones,
                                                     nolvek::ID idDevice)
{
    // Only the delegate type is named; the interface type is deduced from vecZones, and the
    // conversion to it happens when the pointer is stored.
    return DelegatesOfDevice<CZoneDelegate>(vecZones, idDevice,
                                            [](const CCorvaneDevice& device)
                                            {
                                                std::vector<CCorvaneDevice::ZoneRef> vec;
                                                device.CopyZones(vec);
                                                return vec;
                                            });
}

bool CCorvaneDeviceManagerDelegate::ReleaseZone(nolvek::IAbstractCorvaneZone* pZone)
{
    return Release(pZone);
}

// Outputs.

bool CCorvaneDeviceManagerDelegate::GetOutputInfoByID(nolvek::ElementInfo& info, nolvek::ID idOutput)
{
    CCorvaneDevice::OutputRef srOutput;
    Registry().FindOutput(srOutput, idOutput);
    return FillFound(info, srOutput);
}

bool CCorvaneDeviceManagerDelegate::GetOutputInfoByNo(nolvek::ElementInfo& info, int iNo, int iLoginID)
{
    CCorvaneDevice::OutputRef srOutput;
    // The arguments are swapped here too, for the registry wants the panel's login ID ahead of the
    // output's number.
    Registry().FindOutputByNo(srOutput, iLoginID, iNo);
    return FillFound(info, srOutput);
}

bool CCorvaneDeviceManagerDelegate::GetOutputInfosOfDevice(std::vector<nolvek::ElementInfo>& vecInfos,
                                                           nolvek::ID idDevice)
{
    return InfosOfDevice(vecInfos, DeviceByID(idDevice), &CCorvaneDeviceDelegate::OutputInfosOf);
}

bool CCorvaneDeviceManagerDelegate::GetOutputInfosByLoginID(std::vector<nolvek::ElementInfo>& vecInfos,
                                                            int iLoginID)
{
    return InfosOfDevice(vecInfos, DeviceByLoginID(iLoginID), &CCorvaneDeviceDelegate::OutputInfosOf);
}

nolvek::IAbstractCorvaneOutput* CCorvaneDeviceManagerDelegate::GetOutputByID(nolvek::ID idOutput)
{
    CCorvaneDevice::OutputRef srOutput;
    Registry().FindOutput(srOutput, idOutput);
    // For an unknown ID the host receives null and has nothing to release, though passing that
    // null to ReleaseOutput does no harm.
    return NewDelegate<CAlarmOutputDelegate>(std::move(srOutput));
}

bool CCorvaneDeviceManagerDelegate::GetOutputsOfDevice(
    std::vector<nolvek::IAbstractCorvaneOutput*>& vecOutputs, nolvek::ID idDevice)
{
    return DelegatesOfDevice<CAlarmOutputDelegate>(vecOutputs, idDevice,
                                                   [](const CCorvaneDevice& device)
                                                   {
                                                       std::vector<CCorvaneDevice::OutputRef> vec;
                                                       device.CopyOutputs(vec);
                                                       return vec;
                                                   });
}

bool CCorvaneDeviceManagerDelegate::ReleaseOutput(nolvek::IAbstractCorvaneOutput* pOutput)
{
    return Release(pOutput);
}

// Observers.

bool CCorvaneDeviceManagerDelegate::AddObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver)
{
    // Observers are registered with the registry and not with this object, so each registration
    // must be undone through RemoveObserver or RemoveObserverAndWait with the same pointer.
    return Registry().AddObserver(pObserver);
}

bool CCorvaneDeviceManagerDelegate::RemoveObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver)
{
    return Registry().RemoveObserver(pObserver);
}

bool CCorvaneDeviceManagerDelegate::RemoveObserverAndWait(
    nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver)
{
    return Registry().RemoveObserverAndWait(pObserver);
}

} // namespace CorvaneDevicePlugin

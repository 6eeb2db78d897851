/*
 * Answers the host's questions about one panel from the counted reference it holds, and turns the
 * panel's lists into host records. Plain reads and observer registration go directly to the panel
 * on the caller's thread; Login, Logout, the two setters and GetLog go through Carry. For lists,
 * the panel first copies out counted references, then the part common to all records is filled
 * once, and FillList builds the records from the copies. The static list builders take the panel
 * as an argument, so they also work without a delegate.
 */
#include "logical/delegates/CorvaneDeviceDelegate.h"

#include "CarriedCalls.h"
#include "logical/delegates/HostRecords.h"

#include <Base/Error.h>

namespace CorvaneDevicePlugin
{

namespace
{

constexpr int kOnline = 7;

} // namespace

// srDevice must not be null: the members dereference it without a check, and as a const member it
// cannot be replaced later.
CCorvaneDeviceDelegate::CCorvaneDeviceDelegate(DeviceRef srDevice) : m_srDevice(std::move(srDevice)) {}

CCorvaneDeviceDelegate::~CCorvaneDeviceDelegate() = default;

// The return type is deduced from the body, so this definition has to stand above the members that
// call it. What fnChange returns becomes the answer of the call; for Logout that is nothing.
template <class FnChange> auto CCorvaneDeviceDelegate::Carry(FnChange&& fnChange) const
{
    // The lambda owns a copy of the reference, so the panel stays alive for the carried call even
    // if this delegate is deleted meanwhile. It is mutable so that fn may be called as a non-const
    // object.
    return CCarriedCalls::Carry([srDevice = m_srDevice, fn = std::forward<FnChange>(fnChange)]() mutable
                                { return fn(*srDevice); });
}

std::string CCorvaneDeviceDelegate::GetPluginName()
{
    return CHostRecords::kPluginName;
}

nolvek::ID CCorvaneDeviceDelegate::GetID()
{
    return m_srDevice->GetID();
}

std::string CCorvaneDeviceDelegate::GetName()
{
    return m_srDevice->GetName();
}

int CCorvaneDeviceDelegate::GetDeviceType()
{
    return CHostRecords::kDeviceType;
}

int CCorvaneDeviceDelegate::GetDeviceSubType()
{
    return CHostRecords::kDeviceSubType;
}

nolvek::DeviceLoginSettings CCorvaneDeviceDelegate::GetLoginData()
{
    return m_srDevice->GetLoginSettings();
}

int CCorvaneDeviceDelegate::GetLoginID()
{
    return m_srDevice->GetLoginID();
}

std::string CCorvaneDeviceDelegate::GetDeviceSerial()
{
    return m_srDevice->GetSN();
}

int CCorvaneDeviceDelegate::GetDeviceReserved()
{
    return m_srDevice->GetReservedNo();
}

bool CCorvaneDeviceDelegate::IsLocalDevice()
{
    return false;
}

int CCorvaneDeviceDelegate::GetDevicePortValue()
{
    return m_srDevice->GetDevicePortValue();
}

bool CCorvaneDeviceDelegate::GetDeviceReservedFlag1()
{
    return m_srDevice->GetReservedFlag1();
}

bool CCorvaneDeviceDelegate::GetDeviceReservedFlag2()
{
    return m_srDevice->GetReservedFlag2();
}

std::string CCorvaneDeviceDelegate::GetExtraText()
{
    return std::string();
}

bool CCorvaneDeviceDelegate::Login()
{
    return Carry([](CCorvaneDevice& device) { return device.Login(); });
}

void CCorvaneDeviceDelegate::Logout()
{
    // Validity is tested inside the carried call rather than before it, because the panel could be
    // deleted between a test on the caller's thread and the disconnect.
    Carry(
        [](CCorvaneDevice& device)
        {
            // A deleted panel stays closed; the host learns why nothing happened.
            if (!device.IsValid())
                Base::Error::SetLastError({0, 2});
            else
                device.Disconnect();
        });
}

// An exact comparison: any other progress state, whether lower or higher, reads as offline.
bool CCorvaneDeviceDelegate::IsOnline()
{
    return m_srDevice->GetProgressState() == kOnline;
}

bool CCorvaneDeviceDelegate::IsSupported()
{
    return true;
}

bool CCorvaneDeviceDelegate::GetEventConfig(nolvek::DeviceEventConfig& config, int iEventType)
{
    return m_srDevice->GetLinkage().GetEventConfig(config, iEventType);
}

bool CCorvaneDeviceDelegate::SetEventConfig(int iEventType, const nolvek::DeviceEventConfig& config)
{
    // config is captured by value, so the carried call works on its own copy and not on the
    // caller's object.
    return Carry([iEventType, config](CCorvaneDevice& device)
                 { return device.SetEventConfig(iEventType, config); });
}

bool CCorvaneDeviceDelegate::GetAutoGuard()
{
    return m_srDevice->GetAutoGuard();
}

bool CCorvaneDeviceDelegate::SetAutoGuard(bool bAutoGuard)
{
    return Carry([bAutoGuard](CCorvaneDevice& device) { return device.SetAutoGuard(bAutoGuard); });
}

bool CCorvaneDeviceDelegate::IsEventStreamOpen()
{
    return m_srDevice->IsEventStreamOpen();
}

// A constant pair that does not reflect the panel; the reason for a refused call is found in the
// last error instead.
std::pair<int, int> CCorvaneDeviceDelegate::GetErrorInfo()
{
    return {0, 0};
}

bool CCorvaneDeviceDelegate::GetDeviceInfo(nolvek::DeviceInfo& info)
{
    CHostRecords::FillDeviceInfo(info, *m_srDevice);
    return true;
}

namespace
{

// The records of one of a panel's lists, in its order, each with the panel's part read once; the
// records already in vecOut are filled again in place.
template <class TRef, class TInfo, class FnFill>
void FillList(std::vector<TInfo>& vecOut, const std::vector<TRef>& vecElements, FnFill&& fnFill)
{
    // The elements are read a few ahead of the one being filled (CPanelElement::Prefetch), so
    // that their cache misses overlap.
    constexpr size_t kAhead = 4;
    // Resizing keeps the records already there, so their strings can reuse their memory, and drops
    // the surplus: 10 old records and 6 elements leave 6. Since old values remain until
    // overwritten, fnFill has to set every field that matters.
    vecOut.resize(vecElements.size());
    for (size_t i = 0; i < vecElements.size(); ++i)
    {
        // With 10 elements, filling record 0 prefetches element 4 and filling record 5 prefetches
        // element 9; from record 6 on there is nothing left ahead, and the test keeps the index
        // inside the vector. Elements 0 to 3 are filled without a prefetch.
        if (i + kAhead < vecElements.size())
            vecElements[i + kAhead]->Prefetch();
        fnFill(vecOut[i], *vecElements[i]);
    }
}

} // namespace

bool CCorvaneDeviceDelegate::AreaInfosOf(const CCorvaneDevice& device,
                                         std::vector<nolvek::ElementInfo>& vecOut)
{
    // The list is copied into a local vector first, so a refusal leaves vecOut as it was. The
    // counted references keep the areas alive while their records are built, even if the panel
    // drops one meanwhile.
    std::vector<CCorvaneDevice::AreaRef> vecAreas;
    if (!device.CopyAreas(vecAreas))
        return false;
    nolvek::OwningDevice part;
    CHostRecords::FillOwningDevice(part, device);
    FillList(vecOut, vecAreas,
             [&part](nolvek::ElementInfo& info, const CSubSystem& area)
             { CHostRecords::FillElementInfo(info, area, part); });
    return true;
}

bool CCorvaneDeviceDelegate::ZoneInfosOf(const CCorvaneDevice& device,
                                         std::vector<nolvek::RegionInfo>& vecOut)
{
    std::vector<CCorvaneDevice::ZoneRef> vecZones;
    if (!device.CopyZones(vecZones))
        return false;
    nolvek::OwningDevice part;
    // Zones use a filler of their own for the panel's part, and their records need the panel's key
    // as well; areas and outputs share FillOwningDevice.
    CHostRecords::FillZoneOwningDevice(part, device);
    // Held by reference for the whole loop, so device must outlive the call; callers ensure that
    // by holding a counted reference.
    const std::string& strKey = device.GetKey();
    FillList(vecOut, vecZones,
             [&](nolvek::RegionInfo& info, const CZone& zone)
             { CHostRecords::FillRegionInfo(info, zone, part, strKey); });
    return true;
}

bool CCorvaneDeviceDelegate::OutputInfosOf(const CCorvaneDevice& device,
                                           std::vector<nolvek::ElementInfo>& vecOut)
{
    std::vector<CCorvaneDevice::OutputRef> vecOutputs;
    if (!device.CopyOutputs(vecOutputs))
        return false;
    nolvek::OwningDevice part;
    CHostRecords::FillOwningDevice(part, device);
    // The common part is captured by reference, which is sound because FillList finishes with the
    // lambda before this function returns.
    FillList(vecOut, vecOutputs,
             [&part](nolvek::ElementInfo& info, const CAlarmOutput& output)
             { CHostRecords::FillElementInfo(info, output, part); });
    return true;
}

bool CCorvaneDeviceDelegate::GetAreas(std::vector<nolvek::ElementInfo>& vecAreas)
{
    return AreaInfosOf(*m_srDevice, vecAreas);
}

bool CCorvaneDeviceDelegate::GetArea(nolvek::ElementInfo& info, nolvek::ID idArea)
{
    const CCorvaneDevice::AreaRef srArea = m_srDevice->FindArea(idArea);
    if (!srArea)
        return false;
    // A single record uses the overload without a prepared panel part; preparing one pays off only
    // when many records share it. When nothing is found, info is left untouched.
    CHostRecords::FillElementInfo(info, *srArea);
    return true;
}

bool CCorvaneDeviceDelegate::GetZones(std::vector<nolvek::RegionInfo>& vecZones)
{
    return ZoneInfosOf(*m_srDevice, vecZones);
}

bool CCorvaneDeviceDelegate::GetZone(nolvek::RegionInfo& info, nolvek::ID idZone)
{
    const CCorvaneDevice::ZoneRef srZone = m_srDevice->FindZone(idZone);
    if (!srZone)
        return false;
    CHostRecords::FillRegionInfo(info, *srZone);
    return true;
}

bool CCorvaneDeviceDelegate::GetOutputs(std::vector<nolvek::ElementInfo>& vecOutputs)
{
    return OutputInfosOf(*m_srDevice, vecOutputs);
}

bool CCorvaneDeviceDelegate::GetOutput(nolvek::ElementInfo& info, nolvek::ID idOutput)
{
    const CCorvaneDevice::OutputRef srOutput = m_srDevice->FindOutput(idOutput);
    if (!srOutput)
        return false;
    CHostRecords::FillElementInfo(info, *srOutput);
    return true;
}

bool CCorvaneDeviceDelegate::GetLog()
{
    return Carry([](CCorvaneDevice& device) { return device.GetLog(); });
}

bool CCorvaneDeviceDelegate::AddObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver)
{
    return m_srDevice->AddObserver(pObserver);
}

bool CCorvaneDeviceDelegate::RemoveObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver)
{
    return m_srDevice->RemoveObserver(pObserver);
}

bool CCorvaneDeviceDelegate::RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceObserver* pObserver)
{
    return m_srDevice->RemoveObserverAndWait(pObserver);
}

} // namespace CorvaneDevicePlugin

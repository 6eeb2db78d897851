#pragma once
// CDeviceElementDelegate<TInterface, TElement> is the part every element delegate (zone, area,
// output) shares: one counted reference to its element, the values of the element's panel that the
// host reads beside the element (nolvek::IAbstractDeviceElement), the device login test, and the
// way an operation that changes something reaches the user-interface thread.
//
//   class CZoneDelegate final : public CDeviceElementDelegate<nolvek::IAbstractCorvaneZone, CZone> { ... };
//   bool CZoneDelegate::Bypass(int iValue)
//   {
//       return Carry([iValue](CZone& zone) { return zone.Bypass(iValue); });
//   }
//
// Reads go through the element's link to its panel under the link's shared lock, and answer the
// fallbacks when the panel has let the element go (-1, empty texts, a fresh login record, false).
// Changes and commands are carried to the user-interface thread (CCarriedCalls) with a reference
// of their own to the element, never through this object: the host may give the delegate back
// while its call is still under way.
//
// The delegate keeps its element alive until the host gives it back (the matching Release of the
// device manager deletes it), also after the panel removed the element or was deleted: it then
// still answers reads from the element, and its changes and commands are refused with last error
// (0, 2).
//
// Thread rules: every operation from any thread; no lock is held across a carried call.

#include "CarriedCalls.h"
#include "logical/delegates/HostRecords.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/ScopedRefptr.h>

#include <nolvek/DeviceLoginSettings.h>

#include <cstdint>
#include <string>
#include <utility>

namespace CorvaneDevicePlugin
{

template <class TInterface, class TElement> class CDeviceElementDelegate : public TInterface
{
public:
    using ElementRef = Base::CScopedRefptr<TElement>;

    explicit CDeviceElementDelegate(ElementRef srElement) : m_srElement(std::move(srElement)) {}
    CDeviceElementDelegate(const CDeviceElementDelegate&) = delete;
    CDeviceElementDelegate& operator=(const CDeviceElementDelegate&) = delete;

    std::string GetPluginName() override { return CHostRecords::kPluginName; }
    ~CDeviceElementDelegate() override = default;
    // The panel's ID; zones override it (their panel is named by key).
    int GetDeviceID() override
    {
        return ReadPanel(-1, [](const CCorvaneDevice& d) { return int(d.GetID()); });
    }
    int GetLoginID() override
    {
        return ReadPanel(-1, [](const CCorvaneDevice& d) { return d.GetLoginID(); });
    }
    std::string GetDeviceName() override
    {
        return ReadPanel(std::string(), [](const CCorvaneDevice& d) { return d.GetName(); });
    }
    int GetDeviceType() override
    {
        return ReadPanel(-1, [](const CCorvaneDevice&) { return CHostRecords::kDeviceType; });
    }
    int GetDeviceSubType() override { return CHostRecords::kDeviceSubType; }
    nolvek::DeviceLoginSettings GetLoginData() override
    {
        return ReadPanel(nolvek::DeviceLoginSettings(),
                         [](const CCorvaneDevice& d) { return d.GetLoginSettings(); });
    }
    int GetDeviceReserved() override
    {
        return ReadPanel(-1, [](const CCorvaneDevice& d) { return d.GetReservedNo(); });
    }
    bool IsLocalDevice() override { return false; }
    std::string GetDeviceSerial() override
    {
        return ReadPanel(std::string(), [](const CCorvaneDevice& d) { return d.GetSN(); });
    }
    std::string GetDeviceExtraText() override
    {
        return ReadPanel(std::string(), [](const CCorvaneDevice& d) { return d.GetExtraText(); });
    }
    uint16_t GetDeviceReservedPort() override
    {
        return ReadPanel(uint16_t(0), [](const CCorvaneDevice& d) { return d.GetReservedPort(); });
    }
    int GetChannel() override { return -1; }
    bool GetDeviceReservedFlag1() override
    {
        return ReadPanel(false, [](const CCorvaneDevice& d) { return d.GetReservedFlag1(); });
    }
    bool GetDeviceReservedFlag2() override
    {
        return ReadPanel(false, [](const CCorvaneDevice& d) { return d.GetReservedFlag2(); });
    }
    std::string GetExtraText() override { return std::string(); }

    const ElementRef& Element() const { return m_srElement; }

protected:
    template <class TResult, class FnRead> TResult ReadPanel(TResult fallback, FnRead&& fnRead) const
    {
        return m_srElement->ReadDevice(std::move(fallback), std::forward<FnRead>(fnRead));
    }

    // True when the element's panel has a device-library login; else last error (0, 113).
    bool IsPanelLogin() const
    {
        if (ReadPanel(-1, [](const CCorvaneDevice& d) { return d.GetLoginID(); }) != -1)
            return true;
        Base::Error::SetLastError({0, 113});
        return false;
    }

    // fnChange(TElement&) on the user-interface thread, with a reference of the call's own.
    template <class FnChange> auto Carry(FnChange&& fnChange) const
    {
        return CCarriedCalls::Carry([srElement = m_srElement, fn = std::forward<FnChange>(fnChange)]() mutable
                                    { return fn(*srElement); });
    }

private:
    const ElementRef m_srElement;
};

} // namespace CorvaneDevicePlugin

#pragma once
// CCorvaneElementDelegate<TInterface, TElement> is what the area and the output delegates share
// beyond every element's part (CDeviceElementDelegate): the element's own values, its record, its
// rename and the host's observers of it (nolvek::IAbstractCorvaneElement).
//
//   class CAlarmOutputDelegate final
//       : public CCorvaneElementDelegate<nolvek::IAbstractCorvaneOutput, CAlarmOutput> { ... };
//
// Rename is carried to the user-interface thread and answers whether the name is stored: a name
// that could not be written, or an element its panel let go, answers false with the last error
// ((0, 1), (0, 2)). Observer registration runs on the caller's thread (it must, to tell a call
// from inside the element's own notification).
//
// Thread rules: every operation from any thread.

#include "logical/delegates/DeviceElementDelegate.h"
#include "logical/delegates/HostRecords.h"

#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractCorvaneElementObserver.h>
#include <nolvek/ID.h>

#include <string>
#include <utility>

namespace CorvaneDevicePlugin
{

template <class TInterface, class TElement>
class CCorvaneElementDelegate : public CDeviceElementDelegate<TInterface, TElement>
{
    using Base_ = CDeviceElementDelegate<TInterface, TElement>;

public:
    using Base_::Base_;

    nolvek::ID GetID() override { return this->Element()->GetID(); }
    int GetNo() override { return this->Element()->GetNo(); }
    std::string GetName() override { return this->Element()->GetName(); }
    bool GetState() override { return this->Element()->GetState(); }
    bool GetElementInfo(nolvek::ElementInfo& info) override
    {
        CHostRecords::FillElementInfo(info, *this->Element());
        return true;
    }
    bool IsDeviceLogin() override { return this->IsPanelLogin(); }
    std::string GetPanelText() override { return this->Element()->GetPanelText(); }
    bool Rename(const std::string& strName) override
    {
        return this->Carry([strName](TElement& element) { return element.Modify(strName, element.GetNo()); });
    }
    bool Unsupported1(int, int) override { return false; }
    bool Unsupported2(int, int) override { return false; }
    bool AddObserver(nolvek::IAbstractCorvaneElementObserver* pObserver) override
    {
        return this->Element()->AddObserver(pObserver);
    }
    bool RemoveObserver(nolvek::IAbstractCorvaneElementObserver* pObserver) override
    {
        return this->Element()->RemoveObserver(pObserver);
    }
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneElementObserver* pObserver) override
    {
        return this->Element()->RemoveObserverAndWait(pObserver);
    }
};

} // namespace CorvaneDevicePlugin

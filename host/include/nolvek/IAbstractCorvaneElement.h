#pragma once
// IAbstractCorvaneElement is an area or an output of an alarm panel as the host sees it: its ID,
// number, name and state, its record, its rename, and the host's observers of it.
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: every operation may be called from any thread. Observers are called on the host's
// notification loop; RemoveObserverAndWait not from inside a notification of the same element.

#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractDeviceElement.h>
#include <nolvek/ID.h>

#include <string>

namespace nolvek
{

class IAbstractCorvaneElementObserver;

class IAbstractCorvaneElement : public IAbstractDeviceElement
{
public:
    virtual ID GetID() = 0;
    virtual int GetNo() = 0;
    virtual std::string GetName() = 0;
    virtual bool GetState() = 0;
    virtual bool GetElementInfo(ElementInfo& info) = 0;
    // False, with last error (0, 113), when the element's device has no login with the host's
    // device library.
    virtual bool IsDeviceLogin() = 0;
    // The text the panel's own data gave the element.
    virtual std::string GetPanelText() = 0;
    virtual bool Rename(const std::string& strName) = 0;
    // Reserved slots of the host's table; a plug-in answers false.
    virtual bool Unsupported1(int iA, int iB) = 0;
    virtual bool Unsupported2(int iA, int iB) = 0;
    virtual bool AddObserver(IAbstractCorvaneElementObserver* pObserver) = 0;
    virtual bool RemoveObserver(IAbstractCorvaneElementObserver* pObserver) = 0;
    virtual bool RemoveObserverAndWait(IAbstractCorvaneElementObserver* pObserver) = 0;
};

} // namespace nolvek

#pragma once
// CBaseDBCheckImpl is what a component hands to CDBCheckOperation to have its database checked
// before first use: Check() makes sure the database is there and usable, GetErrorMsg() says why
// not.
//
// Thread rules: used by one thread at a time (the thread that runs the operation).

#include <UiDataController/UiDataControllerExport.h>

#include <QString>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CBaseDBCheckImpl
{
public:
    virtual ~CBaseDBCheckImpl();
    // True when the database can be used.
    virtual bool Check() = 0;
    // Why the last Check() failed; empty after a success.
    virtual QString GetErrorMsg() const = 0;
};

} // namespace UiDataController

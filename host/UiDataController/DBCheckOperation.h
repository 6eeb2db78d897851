#pragma once
// CDBCheckOperation runs one database check and answers it as an exit status, the way the host
// runs its start-up steps.
//
//   CDBCheckOperation op(std::make_unique<CMyCheck>());
//   if (op.Exec() != 0) log(op.Impl()->GetErrorMsg());
//
// Thread rules: create, run and destroy it on one thread.

#include <UiDataController/BaseDBCheckImpl.h>
#include <UiDataController/UiDataControllerExport.h>

#include <memory>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CDBCheckOperation
{
public:
    explicit CDBCheckOperation(std::unique_ptr<CBaseDBCheckImpl> pImpl);
    ~CDBCheckOperation();
    CDBCheckOperation(const CDBCheckOperation&) = delete;
    CDBCheckOperation& operator=(const CDBCheckOperation&) = delete;

    // 0 when the check succeeded, 1 otherwise (also when there is no check or it threw).
    int Exec();
    // The check, owned by the operation; null when none was given.
    CBaseDBCheckImpl* Impl() const { return m_pImpl.get(); }

private:
    std::unique_ptr<CBaseDBCheckImpl> m_pImpl;
};

} // namespace UiDataController

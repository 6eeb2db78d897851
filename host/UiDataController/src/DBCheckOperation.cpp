#include <UiDataController/DBCheckOperation.h>

#include <exception>

namespace UiDataController
{

CDBCheckOperation::CDBCheckOperation(std::unique_ptr<CBaseDBCheckImpl> pImpl) : m_pImpl(std::move(pImpl)) {}

CDBCheckOperation::~CDBCheckOperation() = default;

int CDBCheckOperation::Exec()
{
    // The caller is a start-up sequence that only understands a status; an exception from a
    // check must not end the host.
    try
    {
        return m_pImpl && m_pImpl->Check() ? 0 : 1;
    }
    catch (const std::exception&)
    {
        return 1;
    }
}

} // namespace UiDataController

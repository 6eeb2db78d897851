#include "logical/DatabaseSession/DatabaseTransaction.h"

#include "logical/DatabaseSession/DatabaseConnection.h"

#include <Sqlite3DO/SQlite3Error.h>

namespace CorvaneDevicePlugin
{

CDatabaseTransaction::CDatabaseTransaction()
{
    try
    {
        CDatabaseConnection::Instance()->Begin();
        m_bActive = true;
    }
    catch (const Sqlite3DO::CSQlite3Error&)
    {
        m_bActive = false;
    }
}

CDatabaseTransaction::~CDatabaseTransaction()
{
    Rollback();
}

bool CDatabaseTransaction::Commit()
{
    if (!m_bActive)
        return false;
    try
    {
        CDatabaseConnection::Instance()->Commit();
        m_bActive = false;
        return true;
    }
    catch (const Sqlite3DO::CSQlite3Error&)
    {
        Rollback();
        return false;
    }
}

void CDatabaseTransaction::Rollback()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    CDatabaseConnection::Instance()->Rollback();
}

} // namespace CorvaneDevicePlugin

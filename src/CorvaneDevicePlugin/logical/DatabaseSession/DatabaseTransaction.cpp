/*
 * Ties one begin on the shared connection to this object's lifetime: m_bActive records whether an
 * end is still owed, and the destructor settles it through Rollback().
 */
#include "logical/DatabaseSession/DatabaseTransaction.h"

#include "logical/DatabaseSession/DatabaseConnection.h"

namespace CorvaneDevicePlugin
{

CDatabaseTransaction::CDatabaseTransaction() : m_bActive(CDatabaseConnection::Begin()) {}

CDatabaseTransaction::~CDatabaseTransaction()
{
    Rollback();
}

bool CDatabaseTransaction::Commit()
{
    if (!m_bActive)
        return false;
    if (!CDatabaseConnection::Commit())
    {
        // m_bActive is still true here, so this call does reach the connection.
        Rollback();
        return false;
    }
    m_bActive = false;
    return true;
}

void CDatabaseTransaction::Rollback()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    CDatabaseConnection::Rollback();
}

} // namespace CorvaneDevicePlugin

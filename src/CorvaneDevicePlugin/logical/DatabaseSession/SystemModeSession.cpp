/*
 * Keeps the single mode value: a read takes the first integer the query yields, and a write needs
 * no WHERE because the table has one row.
 */
#include "logical/DatabaseSession/SystemModeSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

int SystemModeSession::Query()
{
    int iMode = -1;
    CDatabaseConnection::QueryFirstInt("SELECT * FROM SystemMode", iMode);
    return iMode;
}

bool SystemModeSession::Update(int iMode)
{
    return CDatabaseConnection::ChangeRow("UPDATE SystemMode SET Mode = ?", {SqlValue::Int(iMode)});
}

} // namespace CorvaneDevicePlugin

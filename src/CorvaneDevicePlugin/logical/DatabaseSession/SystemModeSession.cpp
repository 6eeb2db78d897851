#include "logical/DatabaseSession/SystemModeSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SqlValue.h"

namespace CorvaneDevicePlugin
{

int SystemModeSession::Query()
{
    return CDatabaseConnection::QueryFirstInt("SELECT * FROM SystemMode", -1);
}

bool SystemModeSession::Update(int iMode)
{
    return CDatabaseConnection::ExecuteSql("UPDATE SystemMode SET Mode = ?", {SqlValue::Int(iMode)});
}

} // namespace CorvaneDevicePlugin

#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"

#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SqlValue.h"

#include <Base/Encrypt.h>
#include <Base/Log.h>
#include <Base/LogFormat.h>
#include <Base/Singleton.h>

namespace CorvaneDevicePlugin
{

namespace
{

const char kLogTag[] = "vbk";

enum EColumn
{
    kColumnID = 0,
    kColumnName,
    kColumnLoginMode,
    kColumnLoginAddress,
    kColumnLoginPort,
    kColumnUserName,
    kColumnUserPwd,
    kColumnLoginServerID,
    kColumnSN,
};

void LogError(const std::string& strMessage, const log4cxx::spi::LocationInfo& location)
{
    Base::CSingleton<Base::details::CLog>::Instance()->Error(kLogTag, strMessage, location);
}

struct CEncodedCredentials
{
    std::string strUserName;
    std::string strUserPwd;
    std::string strLoginServerID;
};

// Encodes the three credentials in column order and stops at the first failure, whose log entry
// carries the plain user name only when the user name itself failed.
bool EncodeCredentials(CEncodedCredentials& encoded, const std::string& strUserName,
                       const std::string& strUserPwd, const std::string& strLoginServerID)
{
    if (!Base::Encrypt::Base64AndAESEncode(encoded.strUserName, strUserName))
    {
        LogError(Base::FormatLogMessage("Base64Encode error, [%s]", strUserName.c_str()), LOG4CXX_LOCATION);
        return false;
    }
    if (!Base::Encrypt::Base64AndAESEncode(encoded.strUserPwd, strUserPwd) ||
        !Base::Encrypt::Base64AndAESEncode(encoded.strLoginServerID, strLoginServerID))
    {
        LogError(Base::FormatLogMessage("Base64Encode error, [%s]", ""), LOG4CXX_LOCATION);
        return false;
    }
    return true;
}

} // namespace

void CorvaneDeviceSession::Query(std::vector<CorvaneDeviceInfo>& vecOut)
{
    Sqlite3DO::CSQLite3Recordset rs;
    if (!CDatabaseConnection::QuerySql("SELECT * FROM CorvaneDevice", rs))
        return;
    for (; !rs.IsEOF(); rs.Next())
    {
        CorvaneDeviceInfo info;
        info.ID = rs.GetInt(kColumnID);
        CopyToField(info.Name, rs.GetString(kColumnName));
        info.LoginMode = rs.GetInt(kColumnLoginMode);
        CopyToField(info.LoginAddress, rs.GetString(kColumnLoginAddress));
        info.LoginPort = static_cast<uint16_t>(rs.GetInt(kColumnLoginPort));

        std::string strPlain[3];
        bool bDecoded = true;
        for (int i = 0; i < 3 && bDecoded; ++i)
        {
            const std::string strStored = rs.GetString(kColumnUserName + i);
            if (!Base::Encrypt::AESBase64Decode(strPlain[i], strStored))
            {
                LogError(Base::FormatLogMessage("Base64Corvane error, [%s]", strStored.c_str()),
                         LOG4CXX_LOCATION);
                bDecoded = false;
            }
        }
        if (!bDecoded)
            continue;
        CopyToField(info.UserName, strPlain[0]);
        CopyToField(info.UserPwd, strPlain[1]);
        CopyToField(info.LoginServerID, strPlain[2]);
        CopyToField(info.SN, rs.GetString(kColumnSN));
        vecOut.push_back(info);
    }
}

int CorvaneDeviceSession::GetMaxID()
{
    return CDatabaseConnection::QueryFirstInt("SELECT MAX(ID) FROM CorvaneDevice", 0);
}

bool CorvaneDeviceSession::Insert(const CorvaneDeviceInfo& info)
{
    CEncodedCredentials encoded;
    if (!EncodeCredentials(encoded, FieldToString(info.UserName), FieldToString(info.UserPwd),
                           FieldToString(info.LoginServerID)))
        return false;
    return CDatabaseConnection::ExecuteSql(
        "INSERT INTO CorvaneDevice (ID, Name, LoginMode, LoginAddress, LoginPort, UserName, UserPwd, "
        "LoginServerID, SN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {SqlValue::Int(info.ID), SqlValue::Text(FieldToString(info.Name)), SqlValue::Int(info.LoginMode),
         SqlValue::Text(FieldToString(info.LoginAddress)), SqlValue::Int(info.LoginPort),
         SqlValue::Text(encoded.strUserName), SqlValue::Text(encoded.strUserPwd),
         SqlValue::Text(encoded.strLoginServerID), SqlValue::Text(FieldToString(info.SN))});
}

bool CorvaneDeviceSession::UpdateBasicInfo(const std::string& strName, int iLoginMode,
                                           const std::string& strLoginAddress, uint16_t uLoginPort,
                                           const std::string& strUserName, const std::string& strUserPwd,
                                           const std::string& strLoginServerID, uint32_t uID)
{
    // Cut through a record so that every value is stored as its field would hold it.
    CorvaneDeviceInfo cut;
    CopyToField(cut.Name, strName);
    CopyToField(cut.LoginAddress, strLoginAddress);
    CopyToField(cut.UserName, strUserName);
    CopyToField(cut.UserPwd, strUserPwd);
    CopyToField(cut.LoginServerID, strLoginServerID);

    CEncodedCredentials encoded;
    if (!EncodeCredentials(encoded, FieldToString(cut.UserName), FieldToString(cut.UserPwd),
                           FieldToString(cut.LoginServerID)))
        return false;
    return CDatabaseConnection::ExecuteSql(
        "UPDATE CorvaneDevice SET Name = ?, LoginMode = ?, LoginAddress = ?, LoginPort = ?, UserName = ?, "
        "UserPwd = ?, LoginServerID = ? WHERE ID = ?",
        {SqlValue::Text(FieldToString(cut.Name)), SqlValue::Int(iLoginMode),
         SqlValue::Text(FieldToString(cut.LoginAddress)), SqlValue::Int(uLoginPort),
         SqlValue::Text(encoded.strUserName), SqlValue::Text(encoded.strUserPwd),
         SqlValue::Text(encoded.strLoginServerID), SqlValue::Int(static_cast<int32_t>(uID))});
}

bool CorvaneDeviceSession::Delete(int iID)
{
    return CDatabaseConnection::ExecuteSql("DELETE FROM CorvaneDevice WHERE ID = ?", {SqlValue::Int(iID)});
}

} // namespace CorvaneDevicePlugin

/*
 * Moves panel records between CorvaneDeviceInfo and the CorvaneDevice table, encoding the three
 * credentials on the way in and decoding them on the way out. Insert() and UpdateBasicInfo() share
 * EncodeCredentials() and write nothing unless it succeeds. Query() builds a record per row and
 * drops its own additions if the read fails. DeleteDeviceRows() calls the sessions of the
 * dependent tables inside one CDatabaseTransaction, so a panel disappears from the database whole
 * or not at all.
 */
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceSession.h"

#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceEventNumberSession.h"
#include "logical/DatabaseSession/DeviceEventSession.h"
#include "logical/DatabaseSession/DeviceEventTriggerCameraSession.h"
#include "logical/DatabaseSession/DeviceGuardSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SessionRows.h"
#include "logical/DatabaseSession/SqlValue.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <Base/Encrypt.h>
#include <Base/Log.h>
#include <Base/LogFormat.h>
#include <Base/Singleton.h>

namespace CorvaneDevicePlugin
{

namespace
{

const char kLogTag[] = "vbk";

// Positions in a SELECT * row, so the order must match the table's columns. Query() also relies on
// UserName, UserPwd and LoginServerID being adjacent.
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

// The caller passes LOG4CXX_LOCATION itself, because the macro expands where it is written: used
// in here, it would give this helper's position for every entry.
void LogError(const std::string& strMessage, const log4cxx::spi::LocationInfo& location)
{
    Base::CSingleton<Base::details::CLog>::Instance()->Error(kLogTag, strMessage, location);
}

// Holds the encoded texts as strings of their own, since the encoded form is longer than the plain
// text and is not bound to the sizes of the record's fields.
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
    // The || stops at a failed user code, so the app password is then not encoded; one entry
    // covers both cases.
    if (!Base::Encrypt::Base64AndAESEncode(encoded.strUserPwd, strUserPwd) ||
        !Base::Encrypt::Base64AndAESEncode(encoded.strLoginServerID, strLoginServerID))
    {
        // The empty argument keeps the plain user code and app password out of the log.
        LogError(Base::FormatLogMessage("Base64Encode error, [%s]", ""), LOG4CXX_LOCATION);
        return false;
    }
    return true;
}

} // namespace

bool CorvaneDeviceSession::Query(std::vector<CorvaneDeviceInfo>& vecOut)
{
    // Remembers where this call's records start, so that a failed read can remove them without
    // touching what the caller already had in vecOut.
    const size_t nBefore = vecOut.size();
    const bool bDone = CDatabaseConnection::QueryRows(
        "SELECT * FROM CorvaneDevice", {},
        [&vecOut](const Sqlite3DO::CSQLite3Row& row)
        {
            CorvaneDeviceInfo info;
            info.ID = row.GetInt(kColumnID);
            CopyToField(info.Name, row.GetString(kColumnName));
            info.LoginMode = row.GetInt(kColumnLoginMode);
            CopyToField(info.LoginAddress, row.GetString(kColumnLoginAddress));
            info.LoginPort = static_cast<uint16_t>(row.GetInt(kColumnLoginPort));

            // Decodes into strings first and fills the credential fields after all three succeed.
            // The index runs over adjacent columns: i = 0, 1, 2 reads kColumnUserName + i = 5, 6,
            // 7. The first failure ends the loop, so a bad row gives one log entry.
            std::string strPlain[3];
            bool bDecoded = true;
            for (int i = 0; i < 3 && bDecoded; ++i)
            {
                const std::string strStored = row.GetString(kColumnUserName + i);
                if (!Base::Encrypt::AESBase64Decode(strPlain[i], strStored))
                {
                    LogError(Base::FormatLogMessage("Base64Corvane error, [%s]", strStored.c_str()),
                             LOG4CXX_LOCATION);
                    bDecoded = false;
                }
            }
            // Returning true keeps the read going with the next row. The partly filled record was
            // not pushed yet, so nothing of the bad row reaches vecOut.
            if (!bDecoded)
                return true;
            CopyToField(info.UserName, strPlain[0]);
            CopyToField(info.UserPwd, strPlain[1]);
            CopyToField(info.LoginServerID, strPlain[2]);
            CopyToField(info.SN, row.GetString(kColumnSN));
            vecOut.push_back(info);
            return true;
        });
    // With 2 records before the call and 3 appended before the failure, nBefore is 2 and the erase
    // leaves the first 2.
    if (!bDone)
        vecOut.erase(vecOut.begin() + static_cast<std::ptrdiff_t>(nBefore), vecOut.end());
    return bDone;
}

bool CorvaneDeviceSession::GetMaxID(int& iMaxID)
{
    return SessionRows::QueryMaxID("SELECT MAX(ID) FROM CorvaneDevice", iMaxID);
}

bool CorvaneDeviceSession::Insert(const CorvaneDeviceInfo& info)
{
    // Encoding comes before the statement, so a credential that fails to encode leaves the table
    // untouched.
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
    // The cut has to precede the encoding: encoded text that was shortened could not be decoded
    // again. LoginMode and LoginPort are numbers and go to the statement directly.
    CopyToField(cut.Name, strName);
    CopyToField(cut.LoginAddress, strLoginAddress);
    CopyToField(cut.UserName, strUserName);
    CopyToField(cut.UserPwd, strUserPwd);
    CopyToField(cut.LoginServerID, strLoginServerID);

    CEncodedCredentials encoded;
    if (!EncodeCredentials(encoded, FieldToString(cut.UserName), FieldToString(cut.UserPwd),
                           FieldToString(cut.LoginServerID)))
        return false;
    // SN is missing from the SET list on purpose of the row's contract, so it keeps its inserted
    // value. The ID binds last, for the WHERE clause.
    return CDatabaseConnection::ChangeRow(
        "UPDATE CorvaneDevice SET Name = ?, LoginMode = ?, LoginAddress = ?, LoginPort = ?, UserName = ?, "
        "UserPwd = ?, LoginServerID = ? WHERE ID = ?",
        {SqlValue::Text(FieldToString(cut.Name)), SqlValue::Int(iLoginMode),
         SqlValue::Text(FieldToString(cut.LoginAddress)), SqlValue::Int(uLoginPort),
         SqlValue::Text(encoded.strUserName), SqlValue::Text(encoded.strUserPwd),
         SqlValue::Text(encoded.strLoginServerID), SqlValue::Int(static_cast<int32_t>(uID))});
}

bool CorvaneDeviceSession::Delete(int iID)
{
    // ChangeRow reports a missing row as false; DeleteDeviceRows() therefore runs its own
    // statement for the panel row instead of calling this.
    return CDatabaseConnection::ChangeRow("DELETE FROM CorvaneDevice WHERE ID = ?", {SqlValue::Int(iID)});
}

bool CorvaneDeviceSession::DeleteDeviceRows(int iDeviceID)
{
    // The && chain stops at the first failure and skips Commit(), and the destructor then rolls
    // back. If ZoneSession's delete fails, for example, the four deletes before it are undone and
    // the later ones never run. Inside a caller's transaction such a failure also fails the
    // caller's.
    CDatabaseTransaction transaction;
    // The panel row may be gone already (nothing keeps a panel in memory then): the statement
    // only has to run, unlike Delete's.
    return transaction.IsActive() && ZoneEventTriggerCameraSession::DeleteByDevice(iDeviceID) &&
           ZoneEventSession::DeleteByDevice(iDeviceID) &&
           DeviceEventTriggerCameraSession::DeleteByDevice(iDeviceID) &&
           DeviceEventSession::DeleteByDevice(iDeviceID) && ZoneSession::DeleteByDevice(iDeviceID) &&
           SubSystemSession::DeleteByDevice(iDeviceID) && AlarmOutputSession::DeleteByDevice(iDeviceID) &&
           DeviceGuardSession::Delete(iDeviceID) && DeviceEventNumberSession::DeleteByDevice(iDeviceID) &&
           CDatabaseConnection::ExecuteSql("DELETE FROM CorvaneDevice WHERE ID = ?",
                                           {SqlValue::Int(iDeviceID)}) &&
           transaction.Commit();
}

} // namespace CorvaneDevicePlugin

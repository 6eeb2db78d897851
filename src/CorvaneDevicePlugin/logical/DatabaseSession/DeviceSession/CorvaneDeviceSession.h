#pragma once
// CorvaneDeviceSession reads and writes the CorvaneDevice table: one row per panel the user added.
//
// The credentials (UserName, UserPwd, LoginServerID) never reach the file in plain text: they are
// stored as Base::Encrypt::Base64AndAESEncode gives them and decoded when read. A row whose
// credential does not decode is left out of Query with one error entry in the host log; a
// credential that cannot be encoded writes nothing, and its log entry names the user name at most,
// never a user code or an app password.
//
// Writers answer whether their statement ran, so that the registry can roll back a panel that
// could not be stored; a database error never leaves the session as an exception. Values are
// bound to placeholders, so quotes in names are stored as they are.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CorvaneDeviceSession
{
public:
    CorvaneDeviceSession() = delete;

    // Appends one record per readable row, in the order the database gives them; vecOut is not
    // cleared first. Text is cut to its field on a UTF-8 character boundary.
    static void Query(std::vector<CorvaneDeviceInfo>& vecOut);
    // MAX(ID) of the table: 0 when it is empty or cannot be read.
    static int GetMaxID();
    // Adds the record's row, SN included.
    static bool Insert(const CorvaneDeviceInfo& info);
    // Rewrites everything of row uID but its ID and SN. Each value is first cut to its field's
    // size, so the row reads back exactly as Query gives it.
    static bool UpdateBasicInfo(const std::string& strName, int iLoginMode,
                                const std::string& strLoginAddress, uint16_t uLoginPort,
                                const std::string& strUserName, const std::string& strUserPwd,
                                const std::string& strLoginServerID, uint32_t uID);
    // Removes the panel's own row; its elements and linkage rows have sessions of their own.
    static bool Delete(int iID);
};

} // namespace CorvaneDevicePlugin

#pragma once
// CorvaneDeviceSession reads and writes the CorvaneDevice table: one row per panel the user added.
//
// The credentials (UserName, UserPwd, LoginServerID) never reach the file in plain text: they are
// stored as Base::Encrypt::Base64AndAESEncode gives them and decoded when read. A row whose
// credential does not decode is left out of Query with one error entry in the host log; a
// credential that cannot be encoded writes nothing, and its log entry names the user name at most,
// never a user code or an app password.
//
// Writers answer whether they did their work (see each), so that the registry can roll back a
// panel that could not be stored and refuse a change that was not; a database error never leaves
// the session as an exception, and a failed read is never taken for an empty table. Values are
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
    // cleared first. Text is cut to its field on a UTF-8 character boundary. False when the read
    // failed (a row skipped for its credential is no failure); vecOut is then as it was.
    static bool Query(std::vector<CorvaneDeviceInfo>& vecOut);
    // MAX(ID) of the table into iMaxID, 0 when it is empty. False when it cannot be read (iMaxID
    // untouched): a caller must not count from 0 then, or it would reuse IDs.
    [[nodiscard]] static bool GetMaxID(int& iMaxID);
    // Adds the record's row, SN included.
    static bool Insert(const CorvaneDeviceInfo& info);
    // Rewrites everything of row uID but its ID and SN. Each value is first cut to its field's
    // size, so the row reads back exactly as Query gives it. Changed a row: false when nothing
    // was written or row uID is gone.
    static bool UpdateBasicInfo(const std::string& strName, int iLoginMode,
                                const std::string& strLoginAddress, uint16_t uLoginPort,
                                const std::string& strUserName, const std::string& strUserPwd,
                                const std::string& strLoginServerID, uint32_t uID);
    // Removes the panel's own row; its elements and linkage rows have sessions of their own.
    // Changed a row: false when the statement failed or the row is gone.
    static bool Delete(int iID);
    // Removes every row of the panel in one transaction (joining the caller's, if one is open):
    // its zones' camera lists and linkage, its own linkage cameras and linkage, its zones, areas,
    // outputs, guard row, delivered event number and panel row, in that order, since the camera
    // rows are found through the linkage rows and the zone linkage through the zone rows. True when
    // no row of the panel is left, also when some (or its panel row) were gone already; false when
    // a statement failed, and then nothing of it is removed.
    static bool DeleteDeviceRows(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

#pragma once
// SubSystemSession reads and writes the SubSystem table: the areas each panel reported.
//
// Rows are read ordered by ID, which is the order in which the panel's data created them; areas
// that a panel stops reporting are removed by their position in that order, so it must survive a
// restart. Names are stored and read at most 63 bytes long, cut on a UTF-8 character boundary.
// Visible is stored as 0 or 1 and read as non-zero. Writers answer whether their statement ran;
// no database error leaves the session.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/SubSystemInfo.h"

#include <map>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class SubSystemSession
{
public:
    SubSystemSession() = delete;

    // Appends the panel's areas ordered by ID; vecOut is not cleared first. False when the
    // read failed; vecOut is then as it was.
    static bool Query(int iDeviceID, std::vector<SubSystemInfo>& vecOut);
    // Every panel's areas in one query, appended under the panel's ID, each list ordered by ID.
    // False when the read failed; mapOut is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, std::vector<SubSystemInfo>>& mapOut);
    // MAX(ID) of the table into iMaxID, 0 when it is empty. False when it cannot be read (iMaxID
    // untouched): a caller must not count from 0 then, or it would reuse IDs.
    [[nodiscard]] static bool GetMaxID(int& iMaxID);
    static bool Insert(const SubSystemInfo& info);
    // Changed a row: false when the statement failed or row iID is gone.
    static bool Update(const std::string& strName, int iNo, bool bVisible, int iID);
    // Changed a row: false when the statement failed or row iID is gone.
    static bool DeleteByID(int iID);
    // Removes every area of the panel. True when none is left, also when the panel had
    // none: deleting a panel that has no areas is no failure.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

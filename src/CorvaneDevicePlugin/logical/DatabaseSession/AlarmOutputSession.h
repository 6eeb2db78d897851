#pragma once
// AlarmOutputSession reads and writes the AlarmOutput table: the outputs each panel reported.
//
// Rows are read ordered by ID, which is the order in which the panel's data created them, so the
// panel's lists keep that order across runs. Names are stored and read at most 63 bytes long, cut
// on a UTF-8 character boundary, so a name reads back exactly as it was written. Writers answer
// whether they did their work (see each); no database error leaves the session, and a failed
// read is never taken for an empty table.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/AlarmOutputInfo.h"

#include <map>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class AlarmOutputSession
{
public:
    AlarmOutputSession() = delete;

    // Appends the panel's outputs ordered by ID; vecOut is not cleared first. False when the
    // read failed; vecOut is then as it was.
    static bool Query(int iDeviceID, std::vector<AlarmOutputInfo>& vecOut);
    // Every panel's outputs in one query, appended under the panel's ID, each list ordered by ID.
    // False when the read failed; mapOut is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, std::vector<AlarmOutputInfo>>& mapOut);
    // MAX(ID) of the table into iMaxID, 0 when it is empty. False when it cannot be read (iMaxID
    // untouched): a caller must not count from 0 then, or it would reuse IDs.
    [[nodiscard]] static bool GetMaxID(int& iMaxID);
    static bool Insert(const AlarmOutputInfo& info);
    // Changed a row: false when the statement failed or row iID is gone.
    static bool Update(const std::string& strName, int iNo, int iID);
    // Changed a row: false when the statement failed or row iID is gone.
    static bool DeleteByID(int iID);
    // Removes every output of the panel. True when none is left, also when the panel had
    // none: deleting a panel that has no outputs is no failure.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

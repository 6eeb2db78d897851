#pragma once
// AlarmOutputSession reads and writes the AlarmOutput table: the outputs each panel reported.
//
// Rows are read ordered by ID, which is the order in which the panel's data created them, so the
// panel's lists keep that order across runs. Names are stored and read at most 63 bytes long, cut
// on a UTF-8 character boundary, so a name reads back exactly as it was written. Writers answer
// whether their statement ran; no database error leaves the session.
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

    // Appends the panel's outputs ordered by ID; vecOut is not cleared first.
    static void Query(int iDeviceID, std::vector<AlarmOutputInfo>& vecOut);
    // Every panel's outputs in one query, appended under the panel's ID, each list ordered by ID.
    static void QueryAll(std::map<int, std::vector<AlarmOutputInfo>>& mapOut);
    // MAX(ID) of the table: 0 when it is empty or cannot be read.
    static int GetMaxID();
    static bool Insert(const AlarmOutputInfo& info);
    static bool Update(const std::string& strName, int iNo, int iID);
    static bool DeleteByID(int iID);
    // Removes every output of the panel.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

#pragma once
// DeviceEventSession reads and writes the DeviceEvent table: each panel's alarm linkage settings,
// one row per event type.
//
// A panel's rows go with the panel (DeleteByDevice), and a new panel first clears rows an older
// version left under its ID, so that a reused ID never inherits old settings. Remove the rows'
// trigger cameras first (DeviceEventTriggerCameraSession::DeleteByDevice): they are found through
// these rows. Writers answer whether their statements ran; no database error leaves the session.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/DeviceEventInfo.h"

#include <map>
#include <vector>

namespace CorvaneDevicePlugin
{

class DeviceEventSession
{
public:
    DeviceEventSession() = delete;

    // Appends the panel's rows ordered by event type; vecOut is not cleared first.
    static void Query(int iDeviceID, std::vector<DeviceEventInfo>& vecOut);
    // Every panel's rows in one query, appended under the panel's ID, each list ordered by event
    // type (rows of one type by ID).
    static void QueryAll(std::map<int, std::vector<DeviceEventInfo>>& mapOut);
    // MAX(ID) of the table: 0 when it is empty or cannot be read.
    static int GetMaxID();
    // One row per record, in vector order; stops at the first statement that fails.
    static bool Insert(const std::vector<DeviceEventInfo>& vecInfo);
    // Rewrites the settings of row info.ID (its panel stays).
    static bool Update(const DeviceEventInfo& info);
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

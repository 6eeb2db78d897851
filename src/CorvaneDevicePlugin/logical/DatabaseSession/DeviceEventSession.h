#pragma once
// DeviceEventSession reads and writes the DeviceEvent table: each panel's alarm linkage settings,
// one row per event type.
//
// A panel's rows go with the panel (DeleteByDevice), and a new panel first clears rows an older
// version left under its ID, so that a reused ID never inherits old settings. Remove the rows'
// trigger cameras first (DeviceEventTriggerCameraSession::DeleteByDevice): they are found through
// these rows. Writers answer whether they did their work (see each); no database error leaves the
// session, and a failed read is never taken for an empty table.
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

    // Appends the panel's rows ordered by event type; vecOut is not cleared first. False when the
    // read failed; vecOut is then as it was.
    static bool Query(int iDeviceID, std::vector<DeviceEventInfo>& vecOut);
    // Every panel's rows in one query, appended under the panel's ID, each list ordered by event
    // type (rows of one type by ID). False when the read failed; mapOut is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, std::vector<DeviceEventInfo>>& mapOut);
    // MAX(ID) of the table into iMaxID, 0 when it is empty. False when it cannot be read (iMaxID
    // untouched): a caller must not count from 0 then, or it would reuse IDs.
    [[nodiscard]] static bool GetMaxID(int& iMaxID);
    // One row per record, in vector order; stops at the first statement that fails.
    static bool Insert(const std::vector<DeviceEventInfo>& vecInfo);
    // Rewrites the settings of row info.ID (its panel stays). Changed a row: false when the
    // statement failed or the row is gone.
    static bool Update(const DeviceEventInfo& info);
    // Ran: true when the panel has no row left, also when it had none.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

#pragma once
// ZoneEventSession reads and writes the ZoneEvent table: each zone's alarm linkage settings, one
// row per event type.
//
// A zone's rows go with the zone (DeleteByZone; all zones of a panel: DeleteByDevice), and a new
// zone first clears rows an older version left under its ID, so that a reused ID never inherits
// old settings. Remove the rows' camera lists first (ZoneEventTriggerCameraSession), since they
// are found through these rows, and remove these before the Zone rows, through which
// DeleteByDevice finds them. Writers answer whether their statements ran; no database error
// leaves the session.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/ZoneEventInfo.h"

#include <map>
#include <vector>

namespace CorvaneDevicePlugin
{

class ZoneEventSession
{
public:
    ZoneEventSession() = delete;

    // Appends the zone's rows ordered by event type; vecOut is not cleared first.
    static void Query(int iZoneID, std::vector<ZoneEventInfo>& vecOut);
    // Every zone's rows in one query, appended under the zone's ID, each list ordered by event
    // type (rows of one type by ID).
    static void QueryAll(std::map<int, std::vector<ZoneEventInfo>>& mapOut);
    // MAX(ID) of the table: 0 when it is empty or cannot be read.
    static int GetMaxID();
    // One row per record, in vector order; stops at the first statement that fails.
    static bool Insert(const std::vector<ZoneEventInfo>& vecInfo);
    // Rewrites the settings of row info.ID (its zone stays).
    static bool Update(const ZoneEventInfo& info);
    static bool DeleteByZone(int iZoneID);
    // The rows of every zone the panel has in the Zone table.
    static bool DeleteByDevice(int iDeviceID);
    // The rows of every zone ID above iZoneID. New zones get IDs above the highest one in use, so
    // one call before a batch of new zones clears whatever they could inherit, in place of a
    // DeleteByZone per new zone.
    static bool DeleteByZoneAbove(int iZoneID);
};

} // namespace CorvaneDevicePlugin

#pragma once
// ZoneEventSession reads and writes the ZoneEvent table: each zone's alarm linkage settings, one
// row per event type.
//
// A zone's rows go with the zone (DeleteByZone; all zones of a panel: DeleteByDevice), and a new
// zone first clears rows an older version left under its ID, so that a reused ID never inherits
// old settings. Remove the rows' camera lists first (ZoneEventTriggerCameraSession), since they
// are found through these rows, and remove these before the Zone rows, through which
// DeleteByDevice finds them. Writers answer whether they did their work (see each); no database
// error leaves the session, and a failed read is never taken for an empty table. The deletes
// remove sets of rows: they answer true when none of the set is left, also when there was none
// (a zone without linkage rows is no failure).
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

    // Appends the zone's rows ordered by event type; vecOut is not cleared first. False when the
    // read failed; vecOut is then as it was.
    static bool Query(int iZoneID, std::vector<ZoneEventInfo>& vecOut);
    // Every zone's rows in one query, appended under the zone's ID, each list ordered by event
    // type (rows of one type by ID). False when the read failed; mapOut is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, std::vector<ZoneEventInfo>>& mapOut);
    // MAX(ID) of the table into iMaxID, 0 when it is empty. False when it cannot be read (iMaxID
    // untouched): a caller must not count from 0 then, or it would reuse IDs.
    [[nodiscard]] static bool GetMaxID(int& iMaxID);
    // One row per record, in vector order; stops at the first statement that fails.
    static bool Insert(const std::vector<ZoneEventInfo>& vecInfo);
    // Rewrites the settings of row info.ID (its zone stays). Changed a row: false when the
    // statement failed or the row is gone.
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

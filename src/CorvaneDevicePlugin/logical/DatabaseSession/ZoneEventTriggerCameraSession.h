#pragma once
// ZoneEventTriggerCameraSession reads and writes the ZoneEventTriggerCamera table: the camera
// list a zone's linkage setting shows, keyed by the ZoneEvent row and kept as text in the form of
// CameraIDsText.h. An empty list is not stored: its row is deleted instead.
//
// A zone's rows go with the zone (DeleteByZone; all zones of a panel: DeleteByDevice), found
// through the ZoneEvent and Zone rows: call these before removing those. Writers answer whether
// they did their work (see each); no database error leaves the session. The deletes by zone,
// by panel and above an ID remove sets of rows: true when none of the set is left, also when
// there was none.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/QueryResult.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraInfo.h"

#include <map>

namespace CorvaneDevicePlugin
{

class ZoneEventTriggerCameraSession
{
public:
    ZoneEventTriggerCameraSession() = delete;

    // Fills info from the event row's camera row, its list replacing info's (kFound); without one
    // (kNotFound) or when the read failed (kFailed, logged), info stays as it was.
    static EQueryResult Query(int iZoneEventID, ZoneEventTriggerCameraInfo& info);
    // Every camera row in one query, under its ZoneEvent row's ID. False when the read failed;
    // mapOut is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, ZoneEventTriggerCameraInfo>& mapOut);
    static bool Insert(const ZoneEventTriggerCameraInfo& info);
    // Changed a row: false when the statement failed or the event has no camera row.
    static bool Update(const ZoneEventTriggerCameraInfo& info);
    // Changed a row: false when the statement failed or the event has no camera row.
    static bool DeleteByEvent(int iZoneEventID);
    // The camera rows of every ZoneEvent row of the zone.
    static bool DeleteByZone(int iZoneID);
    // The camera rows of every ZoneEvent row of every zone the panel has in the Zone table.
    static bool DeleteByDevice(int iDeviceID);
    // The camera rows of every ZoneEvent row of every zone ID above iZoneID (see
    // ZoneEventSession::DeleteByZoneAbove).
    static bool DeleteByZoneAbove(int iZoneID);
};

} // namespace CorvaneDevicePlugin

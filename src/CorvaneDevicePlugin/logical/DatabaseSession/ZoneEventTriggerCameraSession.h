#pragma once
// ZoneEventTriggerCameraSession reads and writes the ZoneEventTriggerCamera table: the camera
// list a zone's linkage setting shows, keyed by the ZoneEvent row and kept as text in the form of
// CameraIDsText.h. An empty list is not stored: its row is deleted instead.
//
// A zone's rows go with the zone (DeleteByZone; all zones of a panel: DeleteByDevice), found
// through the ZoneEvent and Zone rows: call these before removing those. Writers answer whether
// their statement ran; no database error leaves the session.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/ZoneEventTriggerCameraInfo.h"

#include <map>

namespace CorvaneDevicePlugin
{

class ZoneEventTriggerCameraSession
{
public:
    ZoneEventTriggerCameraSession() = delete;

    // Fills info from the event row's camera row (its list replaces info's) and answers true;
    // without one, info stays as it was and the answer is false.
    static bool Query(int iZoneEventID, ZoneEventTriggerCameraInfo& info);
    // Every camera row in one query, under its ZoneEvent row's ID.
    static void QueryAll(std::map<int, ZoneEventTriggerCameraInfo>& mapOut);
    static bool Insert(const ZoneEventTriggerCameraInfo& info);
    static bool Update(const ZoneEventTriggerCameraInfo& info);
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

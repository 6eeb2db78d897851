#pragma once
// DeviceEventTriggerCameraSession reads and writes the DeviceEventTriggerCamera table: the one
// camera a panel's linkage setting shows, keyed by the DeviceEvent row.
//
// A panel's rows go with the panel (DeleteByDevice), which finds them through the panel's
// DeviceEvent rows: call it before DeviceEventSession::DeleteByDevice. Writers answer whether
// they did their work (see each); no database error leaves the session.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/DeviceEventTriggerCameraInfo.h"
#include "logical/DatabaseSession/QueryResult.h"

#include <map>

namespace CorvaneDevicePlugin
{

class DeviceEventTriggerCameraSession
{
public:
    DeviceEventTriggerCameraSession() = delete;

    // Fills info from the event row's camera row (kFound); without one (kNotFound) or when the
    // read failed (kFailed, logged), info stays as it was.
    static EQueryResult Query(int iDeviceEventID, DeviceEventTriggerCameraInfo& info);
    // Every camera row in one query, under its DeviceEvent row's ID. False when the read failed;
    // mapOut is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, DeviceEventTriggerCameraInfo>& mapOut);
    static bool Insert(const DeviceEventTriggerCameraInfo& info);
    // Changed a row: false when the statement failed or the event has no camera row.
    static bool Update(const DeviceEventTriggerCameraInfo& info);
    // Changed a row: false when the statement failed or the event has no camera row.
    static bool DeleteByEvent(int iDeviceEventID);
    // The camera rows of every DeviceEvent row of the panel. Ran: true when none is left, also
    // when there was none.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

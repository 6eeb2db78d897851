#pragma once
// DeviceEventTriggerCameraSession reads and writes the DeviceEventTriggerCamera table: the one
// camera a panel's linkage setting shows, keyed by the DeviceEvent row.
//
// A panel's rows go with the panel (DeleteByDevice), which finds them through the panel's
// DeviceEvent rows: call it before DeviceEventSession::DeleteByDevice. Writers answer whether
// their statement ran; no database error leaves the session.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/DeviceEventTriggerCameraInfo.h"

#include <map>

namespace CorvaneDevicePlugin
{

class DeviceEventTriggerCameraSession
{
public:
    DeviceEventTriggerCameraSession() = delete;

    // Fills info from the event row's camera row and answers true; without one, info stays as
    // it was and the answer is false.
    static bool Query(int iDeviceEventID, DeviceEventTriggerCameraInfo& info);
    // Every camera row in one query, under its DeviceEvent row's ID.
    static void QueryAll(std::map<int, DeviceEventTriggerCameraInfo>& mapOut);
    static bool Insert(const DeviceEventTriggerCameraInfo& info);
    static bool Update(const DeviceEventTriggerCameraInfo& info);
    static bool DeleteByEvent(int iDeviceEventID);
    // The camera rows of every DeviceEvent row of the panel.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

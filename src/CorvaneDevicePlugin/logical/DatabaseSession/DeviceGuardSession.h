#pragma once
// DeviceGuardSession reads and writes the DeviceGuard table: each panel's automatic alarm-guard
// switch, one row per panel. A panel object inserts its row when it finds none; the row goes with
// the panel (Delete), so that a new panel reusing the ID starts with the guard off.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/QueryResult.h"

#include <map>

namespace CorvaneDevicePlugin
{

class DeviceGuardSession
{
public:
    DeviceGuardSession() = delete;

    // bAutoGuard from the panel's row (kFound); without a row (kNotFound) or when the read failed
    // (kFailed, logged), bAutoGuard is untouched. A failed read is not "no row": writing a fresh
    // row then would switch the panel's guard off for good.
    static EQueryResult Query(int iDeviceID, bool& bAutoGuard);
    // Every panel's switch in one query, under the panel's ID. False when the read failed; mapOut
    // is then as it was.
    [[nodiscard]] static bool QueryAll(std::map<int, bool>& mapOut);
    // Fails when the panel has a row already.
    static bool Insert(bool bAutoGuard, int iDeviceID);
    // Changed a row: false when the statement failed or the panel has no row.
    static bool Update(bool bAutoGuard, int iDeviceID);
    // Ran: true when the panel has no row left, also when it had none (a panel whose row was
    // never written can still be deleted).
    static bool Delete(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

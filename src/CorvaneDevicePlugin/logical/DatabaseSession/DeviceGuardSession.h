#pragma once
// DeviceGuardSession reads and writes the DeviceGuard table: each panel's automatic alarm-guard
// switch, one row per panel. A panel object inserts its row when it finds none; the row goes with
// the panel (Delete), so that a new panel reusing the ID starts with the guard off.
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include <map>

namespace CorvaneDevicePlugin
{

class DeviceGuardSession
{
public:
    DeviceGuardSession() = delete;

    // bAutoGuard from the panel's row and true; false (bAutoGuard untouched) without a row, and
    // when the read failed (logged).
    static bool Query(int iDeviceID, bool& bAutoGuard);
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

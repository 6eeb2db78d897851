#pragma once
// The item roles the management page's models and views agree on, and the host with them.
//
// Thread rules: constants.

#include <Qt>

namespace CorvaneDevicePlugin
{

// Column 0: the panel's ID (nolvek::ID as unsigned 32-bit).
constexpr int kRoleDeviceID = Qt::UserRole + 1;
// Column 3: the network state's sort key, "1" offline, "2" online.
constexpr int kRoleNetStateSortKey = Qt::UserRole + 140;
// The device-type item of the host's type model: the family value (2).
constexpr int kRoleDeviceTypeValue = Qt::UserRole + 401;
// Column 0: the panel's reserved number.
constexpr int kRoleReservedNo = Qt::UserRole + 458;
// A cell the table marks with a status (true); the panel models never set it.
constexpr int kRoleStatusMark = Qt::UserRole + 540;

} // namespace CorvaneDevicePlugin

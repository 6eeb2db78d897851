#pragma once
// DeviceEventNumberSession reads and writes the DeviceEventNumber table: per panel, the number of
// the last event its cloud client handed to the host, with the panel ID (LoginAddress) the number
// counts for. The panel stores it as it moves and gives it back to a fresh client, so that the
// events the cloud kept while the host was not running are delivered after a restart. The row
// goes with the panel (DeleteByDevice), so that a new panel reusing the ID never inherits it.
//
//   DeviceEventNumberSession::Store(iDeviceID, "AB12CD34", 1042);
//   std::string strLoginAddress;
//   int64_t iNumber = 0;
//   if (DeviceEventNumberSession::Query(iDeviceID, strLoginAddress, iNumber) == EQueryResult::kFound)
//       ...; // only for the panel ID it was stored with
//
// Thread rules: static operations on the shared connection, callable from any thread.

#include "logical/DatabaseSession/QueryResult.h"

#include <cstdint>
#include <string>

namespace CorvaneDevicePlugin
{

class DeviceEventNumberSession
{
public:
    DeviceEventNumberSession() = delete;

    // The panel's row (kFound); without a row (kNotFound) or when the read failed (kFailed,
    // logged), both outputs are untouched.
    static EQueryResult Query(int iDeviceID, std::string& strLoginAddress, int64_t& iNumber);
    // Inserts the panel's row or replaces the one it has.
    static bool Store(int iDeviceID, const std::string& strLoginAddress, int64_t iNumber);
    // Ran: true when the panel has no row left, also when it had none.
    static bool DeleteByDevice(int iDeviceID);
};

} // namespace CorvaneDevicePlugin

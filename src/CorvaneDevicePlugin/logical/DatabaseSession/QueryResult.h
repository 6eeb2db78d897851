#pragma once
// EQueryResult is what a read of one row answers: the row was there, it was not, or the read
// failed. The callers act on the difference: a panel with no guard row writes one, but one whose
// row could not be read must not write a fresh row over it; a setting whose camera row could not
// be read must not be taken for a setting without cameras.
//
//   bool bAutoGuard = false;
//   switch (DeviceGuardSession::Query(iDeviceID, bAutoGuard))
//   {
//   case EQueryResult::kFound: ...; break;
//   case EQueryResult::kNotFound: DeviceGuardSession::Insert(false, iDeviceID); break;
//   case EQueryResult::kFailed: ...; break; // logged by the connection already
//   }
//
// Thread rules: a plain value.

namespace CorvaneDevicePlugin
{

enum class EQueryResult
{
    kFound,
    kNotFound,
    kFailed,
};

} // namespace CorvaneDevicePlugin

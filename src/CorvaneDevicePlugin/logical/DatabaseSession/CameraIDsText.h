#pragma once
// The text form in which the ZoneEventTriggerCamera table keeps a zone's camera list: the IDs in
// the list's order as signed decimals joined by single commas, no spaces, no comma at either end
// ({12, 5, 40} is "12,5,40").
//
// Reading is forgiving, because rows written by older versions and by hand do not all follow that
// form: empty pieces (",7,8", "7,,8", "7,") are skipped, blanks before a number are skipped, a
// piece is read up to its first character that does not belong to the number ("5x" is 5), and a
// piece that holds no number or one outside the int range is skipped, since no camera has it.
//
// Thread rules: pure functions, callable from any thread.

#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{
namespace CameraIDsText
{

std::string Write(const std::vector<int>& vecCameraIDs);
std::vector<int> Read(const std::string& strText);

} // namespace CameraIDsText
} // namespace CorvaneDevicePlugin

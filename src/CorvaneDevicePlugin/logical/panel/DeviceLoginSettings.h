#pragma once
// The plug-in's name for the host's login record (nolvek/DeviceLoginSettings.h): the panel keeps
// the very type its observers receive, so nothing is copied field by field between the two.

#include <nolvek/DeviceLoginSettings.h>

namespace CorvaneDevicePlugin
{

using DeviceLoginSettings = nolvek::DeviceLoginSettings;

} // namespace CorvaneDevicePlugin

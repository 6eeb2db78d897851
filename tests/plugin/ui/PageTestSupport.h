#pragma once
// What the page's suites share: panels registered as the page's model makes them (client user
// "tester", the simulator's app password and user code), and the registry emptied after a case.
//
//   const DeviceRef srPanel = PageTest::CreatePanel("Home", CloudFixture::kPanel); // null when refused
//   ...
//   PageTest::DeleteAllPanels(); // in cleanup, before the suite's EndCase
//
// Thread rules: the test's main (user-interface) thread.

#include "CloudFixture.h"

#include "logical/CorvaneDeviceManager.h"

#include <string>
#include <vector>

namespace PageTest
{

using DeviceRef = CorvaneDevicePlugin::CCorvaneDeviceManager::DeviceRef;

inline CorvaneDevicePlugin::CCorvaneDeviceManager& Registry()
{
    return *CorvaneDevicePlugin::CCorvaneDeviceManager::Instance();
}

inline DeviceRef CreatePanel(const std::string& strName, const std::string& strPanelId)
{
    CorvaneDevicePlugin::DeviceLoginSettings settings;
    settings.LoginAddress = strPanelId;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    DeviceRef srPanel;
    Registry().CreateDevice(srPanel, strName, settings);
    return srPanel;
}

// Every registered panel disconnected and deleted; the caller then waits for their destruction.
inline void DeleteAllPanels()
{
    std::vector<DeviceRef> vecLeft;
    Registry().GetDevices(vecLeft);
    for (const DeviceRef& srPanel : vecLeft)
    {
        srPanel->Disconnect();
        Registry().DeleteDevice(srPanel->GetID());
    }
}

} // namespace PageTest

#pragma once
// The panels of the benchmarks that connect panels to the simulator: each names its panels alike
// (PANEL-<n>, as the stored rows of BenchDatabase's FillDatabase have them, with the simulator's
// matching credentials), and those that watch the user-interface thread add them one per pass of
// the event loop, as a user's additions arrive, while they measure.
//
//   CloudSim::CScenarioBuilder builder;
//   for (int i = 1; i <= 256; ++i)
//       BenchPanels::AddToScenario(builder, i, 8, 64, 8);
//   BenchPanels::CPanelAdder adder(256);
//   adder.Start();
//   WaitFor([&] { return adder.Failed() || adder.Panels().size() == 256; }, kWaitMs);
//
// Thread rules: the user-interface thread (the registry's, and the adder's timer's).

#include "logical/CorvaneDeviceManager.h"

#include <cloudsim/ScenarioBuilder.h>

#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

namespace BenchPanels
{

using DeviceRef = CorvaneDevicePlugin::CCorvaneDeviceManager::DeviceRef;

inline CorvaneDevicePlugin::CCorvaneDeviceManager& Manager()
{
    return *CorvaneDevicePlugin::CCorvaneDeviceManager::Instance();
}

inline CorvaneDevicePlugin::DeviceLoginSettings SettingsOf(int iPanel)
{
    const std::string strID = std::to_string(iPanel);
    CorvaneDevicePlugin::DeviceLoginSettings settings;
    settings.LoginAddress = "PANEL-" + strID;
    settings.UserName = "user-" + strID;
    settings.UserPwd = "code-" + strID;
    settings.LoginServerID = "app-password-" + strID;
    return settings;
}

// The simulator's panel that SettingsOf(iPanel) logs in to.
inline void AddToScenario(CloudSim::CScenarioBuilder& builder, int iPanel, int iAreas, int iZones,
                          int iOutputs)
{
    const CorvaneDevicePlugin::DeviceLoginSettings settings = SettingsOf(iPanel);
    builder.AddPanel(QString::fromStdString(settings.LoginAddress),
                     QString::fromStdString(settings.LoginServerID), QString::fromStdString(settings.UserPwd),
                     iAreas, iZones, iOutputs);
}

// Creates and connects "Panel 1" to "Panel <iPanels>", one per pass of the event loop; stops at the
// first that the registry refuses or that does not start connecting.
class CPanelAdder
{
public:
    explicit CPanelAdder(int iPanels) : m_iPanels(iPanels)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { AddOne(); });
    }
    CPanelAdder(const CPanelAdder&) = delete;
    CPanelAdder& operator=(const CPanelAdder&) = delete;

    void Start() { m_timer.start(); }
    bool Failed() const { return m_bFailed; }
    std::vector<DeviceRef>& Panels() { return m_vecPanels; }

private:
    void AddOne()
    {
        const int iPanel = static_cast<int>(m_vecPanels.size()) + 1;
        DeviceRef srPanel;
        if (!Manager().CreateDevice(srPanel, "Panel " + std::to_string(iPanel), SettingsOf(iPanel)) ||
            !srPanel->Connect(false))
        {
            m_bFailed = true;
            m_timer.stop();
            return;
        }
        m_vecPanels.push_back(srPanel);
        if (m_vecPanels.size() == static_cast<size_t>(m_iPanels))
            m_timer.stop();
    }

    const int m_iPanels;
    std::vector<DeviceRef> m_vecPanels;
    bool m_bFailed = false;
    QTimer m_timer;
};

} // namespace BenchPanels

#pragma once
// What the suites of the alarm guard and the network data hub set up around each case: a fresh
// data folder with the checked database, the registry loaded from it, a hub in the plug-in context
// and the worker running (as Init leaves them), and the recorder of Qt warnings (a case fails on
// any, a failed connection of the hub among them). Also a witness of the channel closes that the
// plug-in asks of the device library, and a recorder of what a panel tells its observers.
//
//   void init() { QVERIFY(m_fixture.StartCase()); }
//   void cleanup() { const QStringList warnings = m_fixture.EndCase(); QVERIFY2(warnings.isEmpty(), ...); }
//
// The library opens no channel for a cloud panel, so results that carry one are made by the tests
// and handed to the panel (OnGuard) or to the hub; a close of such a handle fails in the library
// and leaves "invalid handle" as the calling thread's last error, which is what CloseWitness reads.
//
// Thread rules: the test's main thread (the user-interface thread of the plug-in).

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "NetworkDataHub.h"
#include "PluginContext.h"
#include "WorkerThread.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/panel/DeviceLoginSettings.h"

#include <QtMessageRecorder.h>

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopWorkThread.h>

#include <VexNetSDK/VexNetSDK.h>

#include <QCoreApplication>
#include <QStringList>
#include <QtTest>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace GuardTest
{

inline Base::CMessageLoopWorkThread& Worker()
{
    return *CorvaneDevicePlugin::CWorkerThread::Instance();
}

inline CorvaneDevicePlugin::CCorvaneDeviceManager& Manager()
{
    return *CorvaneDevicePlugin::CCorvaneDeviceManager::Instance();
}

inline CorvaneDevicePlugin::DeviceLoginSettings Settings(const std::string& strPanelId)
{
    CorvaneDevicePlugin::DeviceLoginSettings settings;
    settings.LoginAddress = strPanelId;
    settings.UserName = "tester";
    settings.UserPwd = "1234";
    settings.LoginServerID = "secret";
    return settings;
}

inline CorvaneDevicePlugin::DeviceGuard Opened(int32_t iHandle)
{
    CorvaneDevicePlugin::DeviceGuard result;
    result.iHandle = iHandle;
    return result;
}

inline CorvaneDevicePlugin::DeviceGuard Failed(int32_t iErrorCode)
{
    CorvaneDevicePlugin::DeviceGuard result;
    result.iFailed = 1;
    result.iErrorCode = iErrorCode;
    return result;
}

// Whether the code run in between asked the library, on this thread, to close a channel: the
// thread's last error is set to "not logged in" first, and a close of a handle the library never
// gave out leaves "invalid handle".
class CCloseWitness
{
public:
    CCloseWitness()
    {
        std::array<uint8_t, 20> setup{};
        VexNet_SetupAlarmChan(-1, setup.data());
    }
    bool CloseTried() const { return VexNet_GetLastError() == VEXNET_ERROR_INVALID_HANDLE; }
};

class CGuardFixture
{
public:
    void StartSuite() { QtMessageRecorder::Install(); }

    bool StartCase()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        if (!m_pHome->IsReady() || !Manager().Load())
            return false;
        m_pHub = std::make_unique<CorvaneDevicePlugin::CNetworkDataHub>();
        CorvaneDevicePlugin::CPluginContext::Instance()->SetNetworkDataHub(m_pHub.get());
        return Worker().Start();
    }

    // Stops the worker, lets what the case left run out, and answers the Qt warnings it caused.
    QStringList EndCase()
    {
        QStringList warnings;
        Worker().Stop();
        QCoreApplication::processEvents();
        CorvaneDevicePlugin::CPluginContext::Instance()->SetNetworkDataHub(nullptr);
        m_pHub.reset();
        Manager().Unload();
        if (!Base::WaitUntilLoopIdle(ElementTest::NotifyLoop()))
            warnings << QStringLiteral("the notification loop did not drain");
        QCoreApplication::processEvents();
        m_pHome.reset();
        warnings << QtMessageRecorder::TakeWarnings();
        return warnings;
    }

    CorvaneDevicePlugin::CNetworkDataHub& Hub() { return *m_pHub; }

    // A panel in the registry (results of its attempts reach it through the hub).
    CorvaneDevicePlugin::CCorvaneDeviceManager::DeviceRef CreatePanel(const std::string& strPanelId)
    {
        CorvaneDevicePlugin::CCorvaneDeviceManager::DeviceRef srPanel;
        Manager().CreateDevice(srPanel, "Home " + strPanelId, Settings(strPanelId));
        return srPanel;
    }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
    std::unique_ptr<CorvaneDevicePlugin::CNetworkDataHub> m_pHub;
};

// The kind, error kind and error code of each alarm-channel notification a panel's observers
// were given (kinds 14 and 15 only).
struct ChannelNote
{
    int iKind;
    int iErrorKind;
    int iErrorCode;
    bool operator==(const ChannelNote& other) const
    {
        return iKind == other.iKind && iErrorKind == other.iErrorKind && iErrorCode == other.iErrorCode;
    }
};

inline std::vector<ChannelNote> ChannelNotes(ElementTest::CDeviceRecorder& recorder)
{
    std::vector<ChannelNote> vecNotes;
    for (const auto& param : recorder.Params())
        if (param.iKind == nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelOpened ||
            param.iKind == nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelFailed)
            vecNotes.push_back({param.iKind, param.iErrorKind, param.iErrorCode});
    return vecNotes;
}

inline const ChannelNote kOpenedNote{nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelOpened, 0, 0};

inline ChannelNote FailedNote(int iErrorCode)
{
    return {nolvek::IAbstractCorvaneDeviceObserver::kAlarmChannelFailed, 1, iErrorCode};
}

} // namespace GuardTest

namespace QTest
{
template <> inline char* toString(const std::vector<GuardTest::ChannelNote>& vecNotes)
{
    QByteArray text = "{";
    for (const GuardTest::ChannelNote& note : vecNotes)
        text += QByteArray(" (") + QByteArray::number(note.iKind) + ", " +
                QByteArray::number(note.iErrorKind) + ", " + QByteArray::number(note.iErrorCode) + ")";
    text += " }";
    return qstrdup(text.constData());
}
} // namespace QTest

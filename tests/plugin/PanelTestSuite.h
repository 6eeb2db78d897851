#pragma once
// CPanelTestSuite is what every suite of panels sets up around its cases: one simulator on
// loopback over TLS for the suite, the recorder of Qt messages (a case fails on any warning), and
// per case a fresh data folder with the plug-in's checked database and the cloud settings pointing
// at the simulator.
//
//   void initTestCase() { QVERIFY(m_suite.StartSuite()); }
//   void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
//   void init() { const QString strError = m_suite.StartCase(); QVERIFY2(strError.isEmpty(), ...); }
//   void cleanup() { const QStringList warnings = m_suite.EndCase(); QVERIFY2(warnings.isEmpty(), ...); }
//
// Thread rules: the test's main thread.

#include "CloudFixture.h"
#include "DatabaseTestHome.h"

#include <QtMessageRecorder.h>

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>

// Fires a timer's timeout now instead of waiting for it (a test reads the timer and runs what it
// would run).
inline void FireNow(QTimer* pTimer)
{
    pTimer->stop();
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
}

class CPanelTestSuite
{
public:
    static Base::CMessageLoopForNotify& NotifyLoop()
    {
        return *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
    }

    // True once every entity handed to a destroy task has gone; for QTRY_VERIFY (each call lets
    // the waiting destroy tasks run again at once).
    static bool DestroyTasksDone()
    {
        Base::RunDelayTasksNow(NotifyLoop());
        return Base::GetLoopSnapshot(NotifyLoop()).vecPauses.empty();
    }

    // szCategory: the logging category whose debug lines the recorder keeps (none: nullptr).
    bool StartSuite(const char* szCategory = "corvane.trace")
    {
        if (szCategory)
            QtMessageRecorder::Install(szCategory);
        else
            QtMessageRecorder::Install();
        qRegisterMetaType<HomeControl::events>();
        qRegisterMetaType<HomeControl::Progress>();
        m_pCloud = CloudFixture::StartCloud();
        return m_pCloud != nullptr;
    }
    // The notification loop is drained and stopped: nothing of the suite runs after it.
    bool EndSuite()
    {
        m_pCloud.reset();
        const bool bDrained = Base::CMessageLoopForNotify::DrainAndShutdown();
        QtMessageRecorder::Uninstall();
        return bDrained;
    }
    // Empty when the case is ready, else why not.
    QString StartCase()
    {
        CloudFixture::ResetForCase(m_pCloud->Url());
        m_pHome = std::make_unique<CDatabaseTestHome>();
        return m_pHome->IsReady() ? QString() : m_pHome->Error();
    }
    // Lets the notification loop and the user-interface thread run what the case left, drops the
    // case's data folder, and answers the Qt warnings the case caused (a loop that did not drain
    // is one of them).
    QStringList EndCase()
    {
        QStringList warnings;
        if (!Base::WaitUntilLoopIdle(NotifyLoop()))
            warnings << QStringLiteral("the notification loop did not drain");
        QCoreApplication::processEvents();
        m_pHome.reset();
        warnings << QtMessageRecorder::TakeWarnings();
        return warnings;
    }

    CloudSim::CCloudServer& Cloud() { return *m_pCloud; }

private:
    std::unique_ptr<CloudSim::CCloudServer> m_pCloud;
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

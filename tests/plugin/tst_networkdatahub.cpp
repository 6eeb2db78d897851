// The network data hub: results emitted on another thread run the panel's OnGuard on the
// user-interface thread, later and in emission order; a result for a panel the registry no longer
// has is dropped, and a channel it opened is closed (nobody else knows of it).

#include "GuardTestSupport.h"

#include "DeviceGuard.h"
#include "INetworkDataHub.h"
#include "logical/panel/CorvaneDevice.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace GuardTest;
using ElementTest::CDeviceRecorder;

class tst_NetworkDataHub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fixture.StartSuite(); }
    void init() { QVERIFY(m_fixture.StartCase()); }
    void cleanup()
    {
        const QStringList warnings = m_fixture.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // Emitted on another thread, through the interface the worker's tasks use: nothing has reached
    // the panel when the emitting thread is done (so the slot did not run there), then both
    // results do, in their order, on the thread that serves the panel.
    void resultsReachPanelOnUiThreadInOrder()
    {
        CCorvaneDeviceManager::DeviceRef srPanel = m_fixture.CreatePanel("p1");
        QVERIFY(srPanel);
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        INetworkDataHub* pHub = &m_fixture.Hub();
        const nolvek::ID id = srPanel->GetID();
        std::thread(
            [pHub, id]
            {
                pHub->SignalDeviceGuard(id, Failed(11));
                pHub->SignalDeviceGuard(id, Failed(12));
            })
            .join();
        QCOMPARE(srPanel->GetAlarmGuard().GetLastGuardError(), 0);
        QTRY_COMPARE(srPanel->GetAlarmGuard().GetLastGuardError(), 12);
        QCOMPARE(ChannelNotes(recorder), (std::vector<ChannelNote>{FailedNote(11), FailedNote(12)}));
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // The panel was deleted before the queued call ran: its observers hear nothing, and the
    // channel the result carries is closed here, on the user-interface thread.
    void resultForDeletedPanelDropped()
    {
        CCorvaneDeviceManager::DeviceRef srPanel = m_fixture.CreatePanel("p1");
        CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        QVERIFY(srPanel->SetAutoGuard(true));
        QVERIFY(Manager().DeleteDevice(srPanel->GetID()));
        INetworkDataHub* pHub = &m_fixture.Hub();
        const nolvek::ID id = srPanel->GetID();
        const CCloseWitness witness;
        std::thread([pHub, id] { pHub->SignalDeviceGuard(id, Opened(5)); }).join();
        QTRY_VERIFY(witness.CloseTried());
        QCOMPARE(srPanel->GetAlarmGuard().GetHandle(), -1);
        QVERIFY(ChannelNotes(recorder).empty());
        srPanel->RemoveObserverAndWait(&recorder);
    }

private:
    CGuardFixture m_fixture;
};

QTEST_GUILESS_MAIN(tst_NetworkDataHub)
#include "tst_networkdatahub.moc"

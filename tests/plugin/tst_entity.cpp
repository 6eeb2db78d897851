// Entities and their notifications, with an element built the way zones, areas and outputs are:
// changes reach observers on the notification loop in order, a task queued for an element that is
// gone or revoked calls nothing, a running notification keeps its element alive, the last release
// on any thread destroys the element on the user-interface thread without a Qt warning, and the
// element's link to its panel gives fallbacks, counted references and nothing for a dying panel.

#include <QtMessageRecorder.h>
#include <TestGate.h>

#include "logical/Entity.h"
#include "logical/ObserverList.h"
#include "logical/PostNotification.h"
#include "logical/elements/CorvaneDeviceElement.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/NonThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/ScopedRunnableMethodFactory.h>
#include <Base/Singleton.h>
#include <Base/Task.h>

#include <nolvek/IAbstractCorvaneElementObserver.h>

#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using IObserver = nolvek::IAbstractCorvaneElementObserver;

namespace
{

Base::CMessageLoopForNotify& NotifyLoop()
{
    return *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

struct CProbe
{
    std::atomic<int> iDestroyed{0};
    std::atomic<bool> bDestroyedOffUiThread{false};
};

// A stand-in for the panel, with the one duty the elements rely on: it detaches the elements it
// still holds when it is destroyed.
class CTestPanel;
using CTestElementBase = CCorvaneDeviceElementOf<CTestPanel>;

class CTestPanel : public CEntity
{
public:
    CTestPanel(nolvek::ID id, std::string strName, CProbe* pProbe)
        : CEntity(id), m_strName(std::move(strName)), m_pProbe(pProbe)
    {
    }
    std::string GetName() const { return m_strName; }
    void Hold(CTestElementBase* pElement) { m_vecElements.push_back(pElement); }

protected:
    ~CTestPanel() override
    {
        for (CTestElementBase* pElement : m_vecElements)
            pElement->SetDevice(nullptr);
        ++m_pProbe->iDestroyed;
    }

private:
    std::string m_strName;
    std::vector<CTestElementBase*> m_vecElements;
    CProbe* m_pProbe;
};

// Built as the elements are: a state flag whose changes are posted, Invalidate telling the
// observers, a Qt timer like the Qt objects a panel owns, the factory as the last member.
class CTestElement : public CEntity, public CTestElementBase, private Base::CNonThreadSafe
{
public:
    CTestElement(nolvek::ID id, CTestPanel* pPanel, CProbe* pProbe)
        : CEntity(id), CTestElementBase(pPanel), m_pProbe(pProbe), m_pTimer(std::make_unique<QTimer>())
    {
        m_pTimer->start(60000); // a timer destroyed off its thread makes Qt warn
    }

    void SetState(bool bState)
    {
        if (bState == m_bState)
            return;
        m_bState = bState;
        IObserver::Param param;
        param.idElement = GetID();
        param.iKind = bState ? IObserver::kStateOn : IObserver::kStateOff;
        PostNotification(m_factory, &CTestElement::NotifyObservers, param);
    }
    void Invalidate() override
    {
        if (!ClearValid())
            return;
        IObserver::Param param;
        param.idElement = GetID();
        param.iKind = IObserver::kInvalidated;
        PostNotification(m_factory, &CTestElement::NotifyObservers, param);
    }
    void NotifyObservers(const IObserver::Param& param)
    {
        m_observers.Notify(&IObserver::UpdateCorvaneElementState, param);
    }
    void RevokeNotifications() { m_factory.RevokeAll(); }
    bool IsDestroyed() const { return m_pProbe->iDestroyed > 0; }

    CObserverList<IObserver> m_observers;

protected:
    ~CTestElement() override
    {
        if (!Base::CDeleteOnUiThread::OnUiThread())
            m_pProbe->bDestroyedOffUiThread = true;
        ++m_pProbe->iDestroyed;
    }

private:
    CProbe* m_pProbe;
    bool m_bState = false;
    std::unique_ptr<QTimer> m_pTimer;
    Base::CScopedRunnableMethodFactory<CTestElement> m_factory{this};
};

class CRecordingObserver : public IObserver
{
public:
    void UpdateCorvaneElementState(const Param& param) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vecKinds.push_back(param.iKind);
            m_vecThreads.push_back(std::this_thread::get_id());
        }
        if (m_fnOnCall)
            std::exchange(m_fnOnCall, nullptr)();
    }
    std::vector<int> Kinds() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecKinds;
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecThreads;
    }

    std::function<void()> m_fnOnCall; // set before the first notification, run once

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_vecKinds;
    std::vector<std::thread::id> m_vecThreads;
};

// Holds the notification loop until opened, so that tasks posted meanwhile stay queued.
class CGateTask : public Base::CTask
{
public:
    explicit CGateTask(CTestGate* pGate) : m_pGate(pGate) {}
    void Run() override { m_pGate->Pass(); }

private:
    CTestGate* m_pGate;
};

// Drops a reference on the loop's thread.
class CReleaseTask : public Base::CTask
{
public:
    explicit CReleaseTask(Base::CScopedRefptr<CTestElement> srElement) : m_srElement(std::move(srElement)) {}
    void Run() override { m_srElement.reset(); }

private:
    Base::CScopedRefptr<CTestElement> m_srElement;
};

} // namespace

class tst_Entity : public QObject
{
    Q_OBJECT

private slots:
    // Every Qt warning of the test; cleanup() fails the test that caused one.
    void initTestCase() { QtMessageRecorder::Install(); }
    void cleanupTestCase()
    {
        QVERIFY(Base::CMessageLoopForNotify::DrainAndShutdown());
        QtMessageRecorder::Uninstall();
    }
    void cleanup()
    {
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        QCoreApplication::processEvents();
        const QStringList warnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void changesReachObserversOnTheLoopInOrder()
    {
        CProbe probe;
        CRecordingObserver observer;
        Base::CScopedRefptr<CTestElement> srElement(new CTestElement(5, nullptr, &probe));
        QVERIFY(srElement->IsValid());
        QCOMPARE(srElement->GetID(), nolvek::ID(5));
        srElement->m_observers.AddObserver(&observer);

        srElement->SetState(true);
        srElement->SetState(true); // no change: nothing posted
        srElement->SetState(false);
        srElement->Invalidate();
        srElement->Invalidate(); // told once
        QVERIFY(!srElement->IsValid());
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));

        QCOMPARE(observer.Kinds(),
                 (std::vector<int>{IObserver::kStateOn, IObserver::kStateOff, IObserver::kInvalidated}));
        for (const std::thread::id& thread : observer.Threads())
            QVERIFY(thread != std::this_thread::get_id());
        srElement->m_observers.RemoveObserverAndWait(&observer);
    }

    void queuedNotificationForAGoneElementCallsNothing_data()
    {
        QTest::addColumn<bool>("bDestroy"); // else its notifications are revoked
        QTest::newRow("element destroyed") << true;
        QTest::newRow("notifications revoked") << false;
    }
    void queuedNotificationForAGoneElementCallsNothing()
    {
        QFETCH(bool, bDestroy);
        CProbe probe;
        CRecordingObserver observer;
        Base::CScopedRefptr<CTestElement> srElement(new CTestElement(6, nullptr, &probe));
        srElement->m_observers.AddObserver(&observer);

        CTestGate gate;
        QVERIFY(NotifyLoop().PostTask(new CGateTask(&gate)));
        QVERIFY(gate.WaitForArrival());
        srElement->SetState(true); // queued behind the gate
        if (bDestroy)
        {
            srElement.reset(); // on the user-interface thread: deleted now
            QCOMPARE(probe.iDestroyed.load(), 1);
        }
        else
        {
            srElement->RevokeNotifications();
        }
        gate.Open();
        QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        QVERIFY(observer.Kinds().empty());
    }

    // The notification task calls its element through a reference of its own: the last other
    // holder letting go during the call does not destroy the element under the observer; it is
    // destroyed after the call, on the user-interface thread.
    void runningNotificationKeepsItsElementAlive()
    {
        CProbe probe;
        CRecordingObserver observer;
        Base::CScopedRefptr<CTestElement> srElement(new CTestElement(7, nullptr, &probe));
        CTestElement* pElement = srElement.get();
        CTestGate gate;
        std::atomic<bool> bAliveAfterRelease{false};
        observer.m_fnOnCall = [&]
        {
            gate.Pass();
            bAliveAfterRelease = !pElement->IsDestroyed() && pElement->GetID() == 7;
        };
        srElement->m_observers.AddObserver(&observer);
        srElement->SetState(true);
        QVERIFY(gate.WaitForArrival());
        srElement.reset(); // not the last reference: the task holds one
        QCOMPARE(probe.iDestroyed.load(), 0);
        gate.Open();

        QTRY_COMPARE(probe.iDestroyed.load(), 1);
        QVERIFY(bAliveAfterRelease);
        QVERIFY(!probe.bDestroyedOffUiThread);
    }

    void lastReleaseOffTheUiThreadDestroysOnIt_data()
    {
        QTest::addColumn<bool>("bOnNotifyLoop"); // else on a thread of the host's
        QTest::newRow("on the notification loop") << true;
        QTest::newRow("on a host thread") << false;
    }
    void lastReleaseOffTheUiThreadDestroysOnIt()
    {
        QFETCH(bool, bOnNotifyLoop);
        CProbe probe;
        Base::CScopedRefptr<CTestElement> srElement(new CTestElement(8, nullptr, &probe));
        if (bOnNotifyLoop)
        {
            QVERIFY(NotifyLoop().PostTask(new CReleaseTask(std::move(srElement))));
            QVERIFY(Base::WaitUntilLoopIdle(NotifyLoop()));
        }
        else
        {
            std::thread([srHeld = std::move(srElement)]() mutable { srHeld.reset(); }).join();
        }
        // Handed to this thread, which has not handled its events yet.
        QCOMPARE(probe.iDestroyed.load(), 0);
        QTRY_COMPARE(probe.iDestroyed.load(), 1);
        QVERIFY(!probe.bDestroyedOffUiThread);
        // cleanup() fails on any Qt warning (a timer stopped from another thread).
    }

    void elementReadsItsPanelUntilDetached()
    {
        CProbe panelProbe;
        CProbe elementProbe;
        Base::CScopedRefptr<CTestPanel> srPanel(new CTestPanel(1, "Front door panel", &panelProbe));
        Base::CScopedRefptr<CTestElement> srElement(new CTestElement(9, srPanel.get(), &elementProbe));
        srPanel->Hold(srElement.get());
        auto readName = [&]
        {
            return srElement->ReadDevice(std::string("none"),
                                         [](const CTestPanel& panel) { return panel.GetName(); });
        };
        QVERIFY(srElement->HasDevice());
        QCOMPARE(readName(), std::string("Front door panel"));
        {
            Base::CScopedRefptr<CTestPanel> srFromElement = srElement->GetDevice();
            QVERIFY(srFromElement == srPanel);
            QVERIFY(!srPanel->HasOneRef()); // a counted reference
        }
        QVERIFY(srPanel->HasOneRef());

        // The panel's last reference goes on another thread: its destruction waits for the
        // user-interface thread. Meanwhile the element may still read it, but hands out no
        // reference to it.
        std::thread([&] { srPanel.reset(); }).join();
        QCOMPARE(panelProbe.iDestroyed.load(), 0);
        QVERIFY(!srElement->GetDevice());
        QCOMPARE(readName(), std::string("Front door panel"));

        // Destroyed: the panel detached the element first.
        QTRY_COMPARE(panelProbe.iDestroyed.load(), 1);
        QVERIFY(!srElement->HasDevice());
        QVERIFY(!srElement->GetDevice());
        QCOMPARE(readName(), std::string("none"));
    }
};

QTEST_GUILESS_MAIN(tst_Entity)
#include "tst_entity.moc"

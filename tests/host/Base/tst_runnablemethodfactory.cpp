// Tasks bound to an object through its runnable-method factory: they call the object while it
// lives, do nothing once it is destroyed or revoked (also when that happens on another thread while
// the task waits in a loop), keep the object alive for the length of a call when it is counted, and
// survive the object going away from inside their own call.

#include "TaskProbes.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/ScopedRunnableMethodFactory.h>

#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

// A plain (not counted) object.
class CTarget
{
public:
    explicit CTarget(std::atomic<int>* pCalls) : m_pCalls(pCalls) {}

    void Add(int iAmount) { *m_pCalls += iAmount; }
    void Remember(std::string& strText, const std::vector<int>& vecNumbers)
    {
        m_strSeen = strText + ":" + std::to_string(vecNumbers.size());
        strText = "changed by the call";
        ++*m_pCalls;
    }
    void DeleteSelf()
    {
        ++*m_pCalls;
        delete this;
    }
    std::string Seen() const { return m_strSeen; }

    Base::CScopedRunnableMethodFactory<CTarget> m_factory{this};

private:
    std::atomic<int>* m_pCalls;
    std::string m_strSeen;
};

// A counted object like the entities that post notifications, with either destruction policy.
struct CCountedProbe
{
    std::atomic<int> iCalls{0};
    std::atomic<int> iDestroyed{0};
    std::thread::id callThread;
    std::thread::id destroyedOn;
    CGate destructorGate; // passed by the destructor of a target made with bHoldDestructor
};

template <class Destruction>
class CCountedTargetOf : public Base::CRefCountedThreadSafe<CCountedTargetOf<Destruction>, Destruction>
{
public:
    using CProbe = CCountedProbe;

    CCountedTargetOf(CProbe* pProbe, bool bHoldDestructor)
        : m_pProbe(pProbe), m_bHoldDestructor(bHoldDestructor)
    {
    }
    ~CCountedTargetOf() override
    {
        if (m_bHoldDestructor)
            m_pProbe->destructorGate.Pass();
        m_pProbe->destroyedOn = std::this_thread::get_id();
        ++m_pProbe->iDestroyed;
    }

    void Notify()
    {
        m_pProbe->callThread = std::this_thread::get_id();
        ++m_pProbe->iCalls;
    }
    // Drops the reference that kept this object alive, from inside the call.
    void DropKeeper()
    {
        Notify();
        m_srKeeper.reset();
    }

    Base::CScopedRefptr<CCountedTargetOf> m_srKeeper;
    Base::CScopedRunnableMethodFactory<CCountedTargetOf> m_factory{this};

private:
    CProbe* m_pProbe;
    bool m_bHoldDestructor;
};
using CCountedTarget = CCountedTargetOf<Base::CDeleteOnReleasingThread>;

// A counted object that owns a Qt object with a running timer, as a panel owns its cloud client
// and command timer; its notification can hold still at a gate, or carry a call to the
// user-interface thread with a blocking queued call, as a delegate does.
class CTimerOwner : public Base::CRefCountedThreadSafe<CTimerOwner, Base::CDeleteOnUiThread>
{
public:
    struct CProbe
    {
        std::atomic<int> iCalls{0};
        std::atomic<int> iDestroyed{0};
        std::thread::id destroyedOn;
    };

    explicit CTimerOwner(CProbe* pProbe) : m_pProbe(pProbe), m_pTimer(std::make_unique<QTimer>())
    {
        m_pTimer->start(60000);
    }
    ~CTimerOwner() override
    {
        m_pTimer.reset();
        m_pProbe->destroyedOn = std::this_thread::get_id();
        ++m_pProbe->iDestroyed;
    }

    void WaitAtGate(CGate* pGate)
    {
        pGate->Pass();
        ++m_pProbe->iCalls;
    }
    void CallUiThread(CGate* pEntered, QObject* pUiObject)
    {
        pEntered->Pass();
        QMetaObject::invokeMethod(
            pUiObject, [] {}, Qt::BlockingQueuedConnection);
        ++m_pProbe->iCalls;
    }
    void Throw()
    {
        ++m_pProbe->iCalls;
        throw std::runtime_error("notification failed");
    }

    Base::CScopedRunnableMethodFactory<CTimerOwner> m_factory{this};

private:
    CProbe* m_pProbe;
    std::unique_ptr<QTimer> m_pTimer;
};

// Counts Qt's warnings while it exists.
class CQtWarningCounter
{
public:
    CQtWarningCounter() : m_previous(qInstallMessageHandler(&CQtWarningCounter::Handle)) { s_iWarnings = 0; }
    ~CQtWarningCounter() { qInstallMessageHandler(m_previous); }
    int Count() const { return s_iWarnings; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
        {
            ++s_iWarnings;
            std::fprintf(stderr, "Qt warning: %s\n", qPrintable(strMessage));
        }
    }
    static std::atomic<int> s_iWarnings;
    QtMessageHandler m_previous;
};
std::atomic<int> CQtWarningCounter::s_iWarnings{0};

Base::CMessageLoopForNotify* NotifyLoop()
{
    return Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

} // namespace

class tst_RunnableMethodFactory : public QObject
{
    Q_OBJECT

    template <class Destruction> static void DropLastReferenceInsideCall(CCountedProbe* pProbe)
    {
        auto* pTarget = new CCountedTargetOf<Destruction>(pProbe, false);
        pTarget->m_srKeeper = pTarget; // the only reference
        QVERIFY(NotifyLoop()->PostTask(
            pTarget->m_factory.NewRunnableMethod(&CCountedTargetOf<Destruction>::DropKeeper)));
    }

private slots:
    void callsLiveObjectWithCopiedArguments()
    {
        std::atomic<int> iCalls{0};
        CTarget target(&iCalls);
        std::string strText = "before";
        std::vector<int> vecNumbers{1, 2, 3};
        std::unique_ptr<Base::CCancelableTask> pTask(
            target.m_factory.NewRunnableMethod(&CTarget::Remember, strText, vecNumbers));
        strText = "after";
        vecNumbers.clear();
        QVERIFY(!target.m_factory.Empty());

        pTask->Run();
        QCOMPARE(iCalls.load(), 1);
        QCOMPARE(target.Seen(), std::string("before:3")); // the values at the time the task was made
        QCOMPARE(strText, std::string("after"));          // the call changed the task's copy only
        pTask.reset();
        QVERIFY(target.m_factory.Empty());
    }

    void taskOfDestroyedObjectCallsNothing()
    {
        std::atomic<int> iCalls{0};
        auto pTarget = std::make_unique<CTarget>(&iCalls);
        std::unique_ptr<Base::CCancelableTask> pTask(pTarget->m_factory.NewRunnableMethod(&CTarget::Add, 1));
        pTarget.reset();
        pTask->Run();
        QCOMPARE(iCalls.load(), 0);
    }

    void revokeAndCancelTurnTasksIntoNoOps()
    {
        std::atomic<int> iCalls{0};
        CTarget target(&iCalls);
        std::unique_ptr<Base::CCancelableTask> pRevoked(target.m_factory.NewRunnableMethod(&CTarget::Add, 1));
        target.m_factory.RevokeAll();
        QVERIFY(target.m_factory.Empty());
        std::unique_ptr<Base::CCancelableTask> pLater(target.m_factory.NewRunnableMethod(&CTarget::Add, 10));
        std::unique_ptr<Base::CCancelableTask> pCancelled(
            target.m_factory.NewRunnableMethod(&CTarget::Add, 100));
        pCancelled->Cancel();

        pRevoked->Run();
        pCancelled->Run();
        pLater->Run();
        QCOMPARE(iCalls.load(), 10);
    }

    void objectDestroyedOnAnotherThreadWhileTaskQueued()
    {
        // The task waits in the notification loop behind a gate while the object's last reference
        // goes on another thread.
        CCountedTarget::CProbe probe;
        auto pGate = std::make_shared<CGate>();
        auto pLog = std::make_shared<CTaskLog>();
        Base::CScopedRefptr<CCountedTarget> srTarget(new CCountedTarget(&probe, false));
        QVERIFY(NotifyLoop()->PostTask(new CGateTask(pGate, pLog, 0)));
        QVERIFY(NotifyLoop()->PostTask(srTarget->m_factory.NewRunnableMethod(&CCountedTarget::Notify)));
        QVERIFY(pGate->WaitForArrival());
        std::thread([&] { srTarget.reset(); }).join();
        QCOMPARE(probe.iDestroyed.load(), 1);
        pGate->Open();
        QVERIFY(Base::WaitUntilLoopIdle(*NotifyLoop()));
        QCOMPARE(probe.iCalls.load(), 0);
    }

    void objectWhoseDestructorRunsElsewhereIsNotCalled()
    {
        // The last reference went on another thread and the destructor is still running there
        // (held at its start): a task must not enter the dying object.
        CCountedTarget::CProbe probe;
        auto* pTarget = new CCountedTarget(&probe, true);
        Base::CScopedRefptr<CCountedTarget> srTarget(pTarget);
        std::unique_ptr<Base::CCancelableTask> pTask(
            pTarget->m_factory.NewRunnableMethod(&CCountedTarget::Notify));
        std::thread releaser([&] { srTarget.reset(); });
        QVERIFY(probe.destructorGate.WaitForArrival());

        pTask->Run();
        QCOMPARE(probe.iCalls.load(), 0);
        probe.destructorGate.Open();
        releaser.join();
        QCOMPARE(probe.iDestroyed.load(), 1);
    }

    void lastReferenceDroppedInsideCallDeletesAfterCall_data()
    {
        QTest::addColumn<bool>("bOnUiThread");
        QTest::newRow("deleted where released") << false;
        QTest::newRow("deleted on the user-interface thread") << true;
    }
    void lastReferenceDroppedInsideCallDeletesAfterCall()
    {
        QFETCH(bool, bOnUiThread);
        CCountedProbe probe;
        if (bOnUiThread)
            DropLastReferenceInsideCall<Base::CDeleteOnUiThread>(&probe);
        else
            DropLastReferenceInsideCall<Base::CDeleteOnReleasingThread>(&probe);
        QVERIFY(Base::WaitUntilLoopIdle(*NotifyLoop()));
        QCOMPARE(probe.iCalls.load(), 1);
        // The task's own reference was the last: it goes once the call is over, as the class says.
        QTRY_COMPARE(probe.iDestroyed.load(), 1);
        QVERIFY(probe.destroyedOn == (bOnUiThread ? std::this_thread::get_id() : probe.callThread));
    }

    void lastReleaseByTaskOfQtOwningObjectDeletesOnUiThread()
    {
        // The user-interface thread lets go while the object's notification runs on the loop, so
        // the task's own reference is the last one.
        CQtWarningCounter warnings;
        CTimerOwner::CProbe probe;
        CGate gate;
        Base::CScopedRefptr<CTimerOwner> srOwner(new CTimerOwner(&probe));
        QVERIFY(
            NotifyLoop()->PostTask(srOwner->m_factory.NewRunnableMethod(&CTimerOwner::WaitAtGate, &gate)));
        QVERIFY(gate.WaitForArrival());
        srOwner.reset();
        gate.Open();
        QTRY_COMPARE(probe.iDestroyed.load(), 1);
        QCOMPARE(probe.iCalls.load(), 1);
        QVERIFY(probe.destroyedOn == std::this_thread::get_id());
        QCOMPARE(warnings.Count(), 0);
    }

    void throwingCallReleasesItsReference()
    {
        // A destroy task waits for "only I hold it"; a reference leaked by a throwing call would
        // keep it waiting for ever.
        CTimerOwner::CProbe probe;
        Base::CScopedRefptr<CTimerOwner> srOwner(new CTimerOwner(&probe));
        QVERIFY(NotifyLoop()->PostTask(srOwner->m_factory.NewRunnableMethod(&CTimerOwner::Throw)));
        QVERIFY(Base::WaitUntilLoopIdle(*NotifyLoop()));
        QCOMPARE(probe.iCalls.load(), 1);
        QVERIFY(srOwner->HasOneRef());
        srOwner.reset();
        QCOMPARE(probe.iDestroyed.load(), 1);
    }

    void revokeDoesNotWaitForCallThatWaitsForIt()
    {
        // The notification carries a call to this (the user-interface) thread and blocks until it
        // is served; meanwhile this thread revokes the object's tasks and lets the object go.
        // Waiting there for the call in progress would wait for ever.
        CTimerOwner::CProbe probe;
        CGate entered;
        entered.Open(); // only tells when the call has begun
        QObject uiObject;
        Base::CScopedRefptr<CTimerOwner> srOwner(new CTimerOwner(&probe));
        QVERIFY(NotifyLoop()->PostTask(
            srOwner->m_factory.NewRunnableMethod(&CTimerOwner::CallUiThread, &entered, &uiObject)));
        QVERIFY(entered.WaitForArrival());
        {
            CDeadlockGuard guard(30000, "RevokeAll waited for a call that waits for the revoking thread");
            srOwner->m_factory.RevokeAll();
            srOwner.reset();
        }
        QCOMPARE(probe.iDestroyed.load(), 0); // the call's own reference keeps it alive
        QTRY_COMPARE(probe.iCalls.load(), 1);
        QTRY_COMPARE(probe.iDestroyed.load(), 1);
    }

    void plainObjectDeletingItselfInsideCall()
    {
        std::atomic<int> iCalls{0};
        auto* pTarget = new CTarget(&iCalls);
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        QVERIFY(worker.PostTask(pTarget->m_factory.NewRunnableMethod(&CTarget::DeleteSelf)));
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        QCOMPARE(iCalls.load(), 1);
    }

    void noCallIntoAnObjectBeingDestroyed()
    {
        // Tasks stream through a worker while this thread lets the object go; whichever thread
        // releases last destroys it, and its destructor first marks it dead. A call that sees it
        // dead would be a call into an object under destruction: the promotion must refuse it.
        struct CGuarded : public Base::CRefCountedThreadSafe<CGuarded>
        {
            CGuarded(std::atomic<bool>* pAlive, std::atomic<int>* pCalls, std::atomic<int>* pBad)
                : m_pAlive(pAlive), m_pCalls(pCalls), m_pBad(pBad)
            {
            }
            ~CGuarded() override { *m_pAlive = false; }
            void Touch()
            {
                if (!*m_pAlive)
                    ++*m_pBad;
                ++*m_pCalls;
            }
            std::atomic<bool>* m_pAlive;
            std::atomic<int>* m_pCalls;
            std::atomic<int>* m_pBad;
            Base::CScopedRunnableMethodFactory<CGuarded> m_factory{this};
        };

        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        for (int iRound = 0; iRound < 20; ++iRound)
        {
            std::atomic<bool> bAlive{true};
            std::atomic<int> iCalls{0};
            std::atomic<int> iBad{0};
            Base::CScopedRefptr<CGuarded> srObject(new CGuarded(&bAlive, &iCalls, &iBad));
            // The poster holds a reference of its own while it posts and lets go at the end, so
            // that the last release may come from it, from this thread or from a running task.
            std::thread poster(
                [&worker, srOwn = srObject]() mutable
                {
                    for (int i = 0; i < 2000; ++i)
                        worker.PostTask(srOwn->m_factory.NewRunnableMethod(&CGuarded::Touch));
                    srOwn.reset();
                });
            while (iCalls == 0)
                std::this_thread::yield();
            srObject.reset();
            poster.join();
            QVERIFY(Base::WaitUntilLoopIdle(worker));
            QVERIFY(!bAlive);
            QCOMPARE(iBad.load(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_RunnableMethodFactory)
#include "tst_runnablemethodfactory.moc"

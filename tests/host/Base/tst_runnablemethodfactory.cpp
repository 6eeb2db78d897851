// Tasks bound to an object through its runnable-method factory: they call the object while it
// lives, do nothing once it is destroyed or revoked (also when that happens on another thread while
// the task waits in a loop), keep the object alive for the length of a call when it is counted, and
// survive the object going away from inside their own call.

#include "TaskProbes.h"

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/ScopedRunnableMethodFactory.h>

#include <QtTest>

#include <atomic>
#include <memory>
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

// A counted object like the entities that post notifications.
class CCountedTarget : public Base::CRefCountedThreadSafe<CCountedTarget>
{
public:
    struct CProbe
    {
        std::atomic<int> iCalls{0};
        std::atomic<int> iDestroyed{0};
        std::atomic<bool> bDestroyedOnCallThread{false};
        std::thread::id callThread;
        CGate destructorGate; // passed by the destructor of a target made with bHoldDestructor
    };

    CCountedTarget(CProbe* pProbe, bool bHoldDestructor)
        : m_pProbe(pProbe), m_bHoldDestructor(bHoldDestructor)
    {
    }
    ~CCountedTarget() override
    {
        if (m_bHoldDestructor)
            m_pProbe->destructorGate.Pass();
        m_pProbe->bDestroyedOnCallThread = std::this_thread::get_id() == m_pProbe->callThread;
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

    Base::CScopedRefptr<CCountedTarget> m_srKeeper;
    Base::CScopedRunnableMethodFactory<CCountedTarget> m_factory{this};

private:
    CProbe* m_pProbe;
    bool m_bHoldDestructor;
};

Base::CMessageLoopForNotify* NotifyLoop()
{
    return Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

} // namespace

class tst_RunnableMethodFactory : public QObject
{
    Q_OBJECT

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

    void lastReferenceDroppedInsideCallDeletesAfterCall()
    {
        CCountedTarget::CProbe probe;
        auto* pTarget = new CCountedTarget(&probe, false);
        pTarget->m_srKeeper = pTarget; // the only reference
        QVERIFY(NotifyLoop()->PostTask(pTarget->m_factory.NewRunnableMethod(&CCountedTarget::DropKeeper)));
        QVERIFY(Base::WaitUntilLoopIdle(*NotifyLoop()));
        QCOMPARE(probe.iCalls.load(), 1);
        QCOMPARE(probe.iDestroyed.load(), 1);
        QVERIFY(probe.bDestroyedOnCallThread);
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

    void noCallOnceDestructorHasRevoked()
    {
        // Tasks stream through a worker while the object is destroyed on this thread; its
        // destructor revokes first and then marks the object dead. A call that sees it dead would
        // be a call into a destroyed object.
        struct CGuarded
        {
            CGuarded(std::atomic<bool>* pAlive, std::atomic<int>* pCalls, std::atomic<int>* pBad)
                : m_pAlive(pAlive), m_pCalls(pCalls), m_pBad(pBad)
            {
            }
            ~CGuarded()
            {
                m_factory.RevokeAll();
                *m_pAlive = false;
            }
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
            auto pObject = std::make_unique<CGuarded>(&bAlive, &iCalls, &iBad);
            std::thread poster(
                [&]
                {
                    for (int i = 0; i < 2000; ++i)
                        worker.PostTask(pObject->m_factory.NewRunnableMethod(&CGuarded::Touch));
                });
            poster.join();
            while (iCalls == 0)
                std::this_thread::yield();
            pObject.reset();
            const int iCallsAtDestruction = iCalls;
            QVERIFY(Base::WaitUntilLoopIdle(worker));
            QCOMPARE(iBad.load(), 0);
            QCOMPARE(iCalls.load(), iCallsAtDestruction);
        }
    }
};

QTEST_GUILESS_MAIN(tst_RunnableMethodFactory)
#include "tst_runnablemethodfactory.moc"

// The thread checks of builds that have them (this test links the library built with them on):
// each broken thread rule is reported, once, and nothing is reported where the rules hold. The
// rules: an object of one thread (CNonThreadSafe) is used and destroyed there; an uncounted target
// of weak references is called on one thread and not invalidated while a call runs elsewhere; a
// counted object of the user-interface thread's policy is deleted there.

#include "TaskProbes.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopWorkThread.h>
#include <Base/NonThreadSafe.h>
#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/ScopedRunnableMethodFactory.h>
#include <Base/ThreadCheck.h>

#include <QtTest>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

static_assert(BASE_THREAD_CHECKS, "built against the library with thread checks");

namespace
{

// Records the violations reported while it exists, instead of aborting.
class CViolations
{
public:
    CViolations()
    {
        Clear();
        m_pPrevious = Base::details::SetThreadViolationHandler(&CViolations::Record);
    }
    ~CViolations() { Base::details::SetThreadViolationHandler(m_pPrevious); }
    std::vector<std::string> Seen() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_vecSeen;
    }

private:
    static void Record(const char* szWhat, const char*, int)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_vecSeen.push_back(szWhat);
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_vecSeen.clear();
    }
    static std::mutex s_mutex;
    static std::vector<std::string> s_vecSeen;
    Base::details::ThreadViolationHandler m_pPrevious;
};
std::mutex CViolations::s_mutex;
std::vector<std::string> CViolations::s_vecSeen;

class COneThreadObject : private Base::CNonThreadSafe
{
public:
    void Use() { CheckCalledOnValidThread(); }
    using Base::CNonThreadSafe::DetachFromThread;
};

void OnOtherThread(const std::function<void()>& f)
{
    std::thread(f).join();
}

// An uncounted target of notification tasks.
class CPlainTarget
{
public:
    void Call(CGate* pGate)
    {
        if (pGate)
            pGate->Pass();
        ++m_iCalls;
    }
    std::atomic<int> m_iCalls{0};
    Base::CScopedRunnableMethodFactory<CPlainTarget> m_factory{this};
};

class CCountedTarget : public Base::CRefCountedThreadSafe<CCountedTarget>
{
public:
    void Call(CGate* pGate)
    {
        if (pGate)
            pGate->Pass();
    }
    Base::CScopedRunnableMethodFactory<CCountedTarget> m_factory{this};
};

class CUiObject : public Base::CRefCountedThreadSafe<CUiObject, Base::CDeleteOnUiThread>
{
};

} // namespace

Q_DECLARE_METATYPE(std::vector<std::string>)

class tst_ThreadChecks : public QObject
{
    Q_OBJECT

private slots:
    void oneThreadObject_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<int>("iViolations");
        QTest::newRow("used and destroyed on its thread") << "here" << 0;
        QTest::newRow("used on another thread") << "use elsewhere" << 1;
        QTest::newRow("destroyed on another thread") << "destroy elsewhere" << 1;
        QTest::newRow("handed over after detaching") << "detach" << 0;
        QTest::newRow("a copy belongs to the copying thread") << "copy elsewhere" << 0;
    }
    void oneThreadObject()
    {
        QFETCH(QString, use);
        QFETCH(int, iViolations);
        CViolations violations;
        auto pObject = std::make_unique<COneThreadObject>();
        if (use == "here")
        {
            pObject->Use();
            pObject.reset();
        }
        else if (use == "use elsewhere")
            OnOtherThread([&] { pObject->Use(); });
        else if (use == "destroy elsewhere")
            OnOtherThread([&] { pObject.reset(); });
        else if (use == "detach")
        {
            pObject->DetachFromThread();
            OnOtherThread(
                [&]
                {
                    pObject->Use();
                    pObject.reset();
                });
        }
        else if (use == "copy elsewhere")
            OnOtherThread(
                [&]
                {
                    COneThreadObject copy(*pObject);
                    copy.Use();
                });
        pObject.reset();
        QCOMPARE(int(violations.Seen().size()), iViolations);
    }

    void uncountedTargetCalledOnTwoThreads()
    {
        CViolations violations;
        CPlainTarget target;
        Base::CMessageLoopWorkThread first;
        Base::CMessageLoopWorkThread second;
        QVERIFY(first.Start() && second.Start());
        QVERIFY(first.PostTask(target.m_factory.NewRunnableMethod(&CPlainTarget::Call, nullptr)));
        QVERIFY(Base::WaitUntilLoopIdle(first));
        QVERIFY(second.PostTask(target.m_factory.NewRunnableMethod(&CPlainTarget::Call, nullptr)));
        QVERIFY(Base::WaitUntilLoopIdle(second));
        QCOMPARE(violations.Seen(), std::vector<std::string>{
                                        "an uncounted object called through weak references on two threads"});
        first.Stop();
        second.Stop();
    }

    void uncountedTargetDestroyedWhileItsCallRunsElsewhere()
    {
        // The rule broken here is the one that lets invalidation never wait: it is reported, and
        // the destruction still does not wait for the call.
        CViolations violations;
        auto pTarget = std::make_unique<CPlainTarget>();
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        CGate gate;
        QVERIFY(worker.PostTask(pTarget->m_factory.NewRunnableMethod(&CPlainTarget::Call, &gate)));
        QVERIFY(gate.WaitForArrival());
        {
            CDeadlockGuard guard(30000, "the destructor waited for a call in progress");
            pTarget->m_factory.RevokeAll();
        }
        gate.Open();
        worker.Stop();
        QCOMPARE(violations.Seen(),
                 std::vector<std::string>{
                     "an uncounted object invalidated while a call into it runs on another thread"});
    }

    void uncountedTargetDestroyedAfterItsLoopStopped()
    {
        // The registry's case: called on the notification loop, destroyed at exit once the loop
        // has stopped.
        CViolations violations;
        auto pTarget = std::make_unique<CPlainTarget>();
        Base::CMessageLoopWorkThread worker;
        QVERIFY(worker.Start());
        QVERIFY(worker.PostTask(pTarget->m_factory.NewRunnableMethod(&CPlainTarget::Call, nullptr)));
        QVERIFY(Base::WaitUntilLoopIdle(worker));
        worker.Stop();
        pTarget.reset();
        QVERIFY(violations.Seen().empty());
    }

    void countedTargetCalledAnywhereAndRevokedDuringACall()
    {
        CViolations violations;
        Base::CScopedRefptr<CCountedTarget> srTarget(new CCountedTarget);
        Base::CMessageLoopWorkThread first;
        Base::CMessageLoopWorkThread second;
        QVERIFY(first.Start() && second.Start());
        CGate gate;
        QVERIFY(first.PostTask(srTarget->m_factory.NewRunnableMethod(&CCountedTarget::Call, &gate)));
        QVERIFY(second.PostTask(srTarget->m_factory.NewRunnableMethod(&CCountedTarget::Call, nullptr)));
        QVERIFY(Base::WaitUntilLoopIdle(second));
        QVERIFY(gate.WaitForArrival());
        srTarget->m_factory.RevokeAll();
        srTarget.reset(); // the running call's reference keeps it alive
        gate.Open();
        QVERIFY(Base::WaitUntilLoopIdle(first));
        QVERIFY(violations.Seen().empty());
    }

    void uiThreadObjectDeletedOffItsThread()
    {
        CViolations violations;
        // Released through its reference elsewhere: handed over, deleted here. Fine.
        Base::CScopedRefptr<CUiObject> srObject(new CUiObject);
        OnOtherThread([&] { srObject.reset(); });
        QTRY_COMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 0);
        QVERIFY(violations.Seen().empty());
        // Deleted directly elsewhere, bypassing the policy: reported.
        auto pUncounted = std::make_unique<CUiObject>();
        OnOtherThread([&] { pUncounted.reset(); });
        QCOMPARE(violations.Seen(), std::vector<std::string>{"a counted object destroyed off the thread its "
                                                             "destruction policy names"});
    }
};

QTEST_GUILESS_MAIN(tst_ThreadChecks)
#include "tst_threadchecks.moc"

// Counted objects and scoped reference pointers: references taken and dropped on many threads at
// once end in exactly one deletion, through the virtual destructor, where the class's destruction
// policy says: by whoever dropped the last one, or on the user-interface thread; TryAddRef tells a
// live object from a dying or never-counted one.

#include <Base/DeleteOnUiThread.h>
#include <Base/RefCountedThreadSafe.h>
#include <Base/ScopedRefptr.h>

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{

// Reports its destruction through a counter the test owns, so the result can still be read once
// the object is gone. The counter must outlive the object.
class CBase : public Base::CRefCountedThreadSafe<CBase>
{
public:
    explicit CBase(std::atomic<int>* pDeletions) : m_pDeletions(pDeletions) {}
    ~CBase() override { ++*m_pDeletions; }

private:
    std::atomic<int>* m_pDeletions;
};

// Shows whether deletion through a CBase pointer reaches the derived part: without virtual
// destruction, the derived counter would stay behind.
class CDerived : public CBase
{
public:
    CDerived(std::atomic<int>* pDeletions, std::atomic<int>* pDerivedDeletions, std::thread::id* pDeletedOn)
        : CBase(pDeletions), m_pDerivedDeletions(pDerivedDeletions), m_pDeletedOn(pDeletedOn)
    {
    }
    ~CDerived() override
    {
        ++*m_pDerivedDeletions;
        *m_pDeletedOn = std::this_thread::get_id();
    }

private:
    std::atomic<int>* m_pDerivedDeletions;
    // Not atomic: the deleting thread writes it, and the test reads it only after joining that
    // thread.
    std::thread::id* m_pDeletedOn;
};

// The second template argument replaces the default policy, under which the thread dropping the
// last reference deletes the object itself.
class CUiObject : public Base::CRefCountedThreadSafe<CUiObject, Base::CDeleteOnUiThread>
{
public:
    struct CProbe
    {
        std::atomic<int> iDeletions{0};
        std::atomic<int> iDeletionsElsewhere{0}; // off the user-interface thread
        // Null unless a test waits in a loop that the deletion should end.
        QEventLoop* pQuitOnDeletion = nullptr;
    };
    CUiObject(CProbe* pProbe, std::thread::id uiThread) : m_pProbe(pProbe), m_uiThread(uiThread) {}
    ~CUiObject() override
    {
        if (std::this_thread::get_id() != m_uiThread)
            ++m_pProbe->iDeletionsElsewhere;
        // Raised after iDeletionsElsewhere, so a test that sees the full count here also sees the
        // final count of deletions elsewhere.
        ++m_pProbe->iDeletions;
        if (m_pProbe->pQuitOnDeletion)
            m_pProbe->pQuitOnDeletion->quit();
    }

private:
    CProbe* m_pProbe;
    std::thread::id m_uiThread;
};

} // namespace

class tst_RefCounted : public QObject
{
    Q_OBJECT

private slots:
    void referencesFromManyThreadsDeleteOnce()
    {
        // Declared before the pointers, so it is destroyed after them: a failed check returns
        // early, and their destructors still write to it.
        std::atomic<int> iDeletions{0};
        Base::CScopedRefptr<CBase> srShared(new CBase(&iDeletions));
        const int kThreads = 8;
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < kThreads; ++t)
        {
            // The reference is taken before the thread starts, so the object cannot reach zero
            // while that thread uses its copy.
            Base::CScopedRefptr<CBase> srOwn = srShared; // copied here, used only by that thread
            vecThreads.emplace_back(
                [srOwn]() mutable
                {
                    for (int i = 0; i < 20000; ++i)
                    {
                        // Each round takes two references and drops two: the copy adds one, the
                        // move only passes it on, the assignment adds another, reset() drops one
                        // and the end of the scope the other.
                        Base::CScopedRefptr<CBase> srCopy = srOwn;
                        Base::CScopedRefptr<CBase> srMoved = std::move(srCopy);
                        Base::CScopedRefptr<CBase> srAssigned;
                        srAssigned = srMoved;
                        srMoved.reset();
                    }
                });
        }
        for (auto& t : vecThreads)
            t.join();
        // The joined threads' copies are gone, so srShared must hold the only reference. A lost
        // release would fail HasOneRef(), and one release too many would already have deleted the
        // object.
        QCOMPARE(iDeletions.load(), 0);
        QVERIFY(srShared->HasOneRef());
        srShared.reset();
        QCOMPARE(iDeletions.load(), 1);
    }

    void lastReleaseOnAnotherThreadDeletesThroughVirtualDestructor()
    {
        std::atomic<int> iDeletions{0};
        std::atomic<int> iDerivedDeletions{0};
        std::thread::id deletedOn;
        Base::CScopedRefptr<CDerived> srDerived(new CDerived(&iDeletions, &iDerivedDeletions, &deletedOn));
        Base::CScopedRefptr<CBase> srBase = srDerived; // converting copy
        QVERIFY(srBase == srDerived);
        // Leaves srBase with the only reference, so the reset on the other thread is the last
        // release.
        srDerived.reset();
        std::thread::id releasedOn;
        std::thread(
            [&]
            {
                releasedOn = std::this_thread::get_id();
                srBase.reset();
            })
            .join();
        QCOMPARE(iDerivedDeletions.load(), 1);
        QCOMPARE(iDeletions.load(), 1);
        QVERIFY(deletedOn == releasedOn);
    }

    void uiThreadPolicyDeletesOnUiThread_data()
    {
        QTest::addColumn<int>("iReleasingThreads"); // 0: the user-interface thread itself
        QTest::addColumn<int>("iObjects");
        QTest::newRow("released on the user-interface thread") << 0 << 3;
        QTest::newRow("released on another thread") << 1 << 1;
        // Each of the four threads releases 100 of the 400 objects.
        QTest::newRow("many released on several threads") << 4 << 400;
    }
    void uiThreadPolicyDeletesOnUiThread()
    {
        QFETCH(int, iReleasingThreads);
        QFETCH(int, iObjects);
        CUiObject::CProbe probe;
        std::vector<Base::CScopedRefptr<CUiObject>> vecObjects;
        for (int i = 0; i < iObjects; ++i)
            vecObjects.emplace_back(new CUiObject(&probe, std::this_thread::get_id()));
        // The checks below mean something only if the policy takes this thread for the
        // user-interface thread.
        QVERIFY(Base::CDeleteOnUiThread::OnUiThread());

        if (iReleasingThreads == 0)
        {
            vecObjects.clear();
            QCOMPARE(probe.iDeletions.load(), iObjects); // at once, without handling events
            QCOMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 0);
            return;
        }
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < iReleasingThreads; ++t)
            vecThreads.emplace_back(
                [&, t]
                {
                    // The stride gives each thread its own elements, so no pointer is shared and
                    // no lock is needed: with 4 threads, thread 1 resets 1, 5, 9 and so on up to
                    // 397.
                    for (int i = t; i < iObjects; i += iReleasingThreads)
                        vecObjects[i].reset();
                });
        for (auto& thread : vecThreads)
            thread.join();
        // Handed over, not deleted where released: this thread has not handled events yet.
        QCOMPARE(probe.iDeletions.load(), 0);
        QCOMPARE(Base::CDeleteOnUiThread::PendingDeletions(), iObjects);
        // QTRY_COMPARE handles events while it waits, which is what lets the handed-over deletions
        // run.
        QTRY_COMPARE(probe.iDeletions.load(), iObjects);
        QCOMPARE(probe.iDeletionsElsewhere.load(), 0);
        QCOMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 0);
    }

    // DestructLater on the user-interface thread itself deletes only when that thread next handles
    // its events, also from inside a nested loop started later, never at the call.
    void destructLaterWaitsForTheEventLoop()
    {
        CUiObject::CProbe probe;
        const CUiObject* pObject = new CUiObject(&probe, std::this_thread::get_id());
        pObject->AddRef();
        // True means the last reference went. Release() only reports this and deletes nothing, so
        // the caller must pass the object on.
        QVERIFY(pObject->Release());
        Base::CDeleteOnUiThread::DestructLater(pObject);
        QCOMPARE(probe.iDeletions.load(), 0);
        QCOMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 1);
        QEventLoop loop;
        // The timer can fire only once the nested loop runs; the deletion handed over earlier must
        // be done by the time it quits.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(probe.iDeletions.load(), 1);
        QCOMPARE(Base::CDeleteOnUiThread::PendingDeletions(), 0);
    }

    void uiThreadPolicyWakesAWaitingEventLoop()
    {
        // The user-interface thread waits in its event loop with nothing else to wake it: the
        // hand-over itself must, and the deletion then ends the wait.
        CUiObject::CProbe probe;
        QEventLoop loop;
        probe.pQuitOnDeletion = &loop;
        Base::CScopedRefptr<CUiObject> srObject(new CUiObject(&probe, std::this_thread::get_id()));
        std::thread releaser;
        // Started from a timer so that the release happens with loop.exec() already running; a
        // quit() before exec() would have no effect.
        QTimer::singleShot(0, [&] { releaser = std::thread([&] { srObject.reset(); }); });
        bool bTimedOut = false;
        // Keeps a missed wake-up from hanging the test, and the flag tells this way out from the
        // deletion's quit().
        QTimer::singleShot(10000, &loop,
                           [&]
                           {
                               bTimedOut = true;
                               loop.quit();
                           });
        loop.exec();
        // Comes before the checks because they can return early, and destroying a thread that is
        // still joinable terminates the process.
        releaser.join();
        QVERIFY(!bTimedOut);
        QCOMPARE(probe.iDeletions.load(), 1);
        QCOMPARE(probe.iDeletionsElsewhere.load(), 0);
    }

    void tryAddRefTellsLiveDyingAndUncounted()
    {
        std::atomic<int> iDeletions{0};
        auto* pObject = new CBase(&iDeletions);
        // A refused call must leave the count alone, or the HasOneRef() checks below would fail.
        QVERIFY(pObject->TryAddRef() == Base::ETryAddRef::kNotCounted);

        Base::CScopedRefptr<CBase> srObject(pObject);
        QVERIFY(pObject->TryAddRef() == Base::ETryAddRef::kAdded);
        QVERIFY(!pObject->HasOneRef());
        QVERIFY(!pObject->Release());
        QVERIFY(pObject->HasOneRef());

        // The last reference goes, but the deletion has not happened yet (as while a destructor
        // runs on another thread).
        QVERIFY(srObject.release()->Release());
        // A count that has fallen back to zero is told apart from one never raised, which gave
        // kNotCounted above.
        QVERIFY(pObject->TryAddRef() == Base::ETryAddRef::kDying);
        QCOMPARE(iDeletions.load(), 0);
        // release() gave up the pointer without dropping its reference and Release() did not
        // delete, so this is the only deletion.
        delete pObject;
        QCOMPARE(iDeletions.load(), 1);
    }

    void scopedRefptrHoldsExactlyOneReference()
    {
        std::atomic<int> iDeletions{0};
        Base::CScopedRefptr<CBase> srA(new CBase(&iDeletions));
        CBase* pA = srA.get();
        QVERIFY(pA->HasOneRef());

        srA = srA; // self-assignment keeps the reference
        QVERIFY(pA->HasOneRef());
        // A move that cleared its source last would leave srA empty here.
        srA = std::move(srA);
        QVERIFY(srA && pA->HasOneRef());

        Base::CScopedRefptr<CBase> srB(new CBase(&iDeletions));
        CBase* pB = srB.get();
        // Swapping exchanges the pointers and leaves both counts at one.
        srA.swap(srB);
        QVERIFY(srA == pB && srB == pA);
        QVERIFY(pA->HasOneRef() && pB->HasOneRef());

        srA = srB; // the old target of srA (B) goes
        QCOMPARE(iDeletions.load(), 1);
        QVERIFY(srA == srB);
        QVERIFY(!pA->HasOneRef());

        // The move leaves A's count at two, held by srMoved and srA, so srMoved is the sole owner
        // once srA is reset.
        Base::CScopedRefptr<CBase> srMoved = std::move(srB);
        QVERIFY(srB == nullptr);
        QVERIFY(!srB);
        srA.reset();
        QVERIFY(srMoved->HasOneRef());
        srMoved = nullptr;
        QCOMPARE(iDeletions.load(), 2);

        // Usable as a key.
        std::atomic<int> iKeyDeletions{0};
        Base::CScopedRefptr<CBase> srKey(new CBase(&iKeyDeletions));
        // Both entries point to the same object, so the set keeps one.
        std::set<Base::CScopedRefptr<CBase>> setKeys{srKey, srKey};
        std::unordered_set<Base::CScopedRefptr<CBase>> hashKeys{srKey};
        QCOMPARE(setKeys.size(), size_t(1));
        QVERIFY(hashKeys.count(srKey) == 1);
    }
};

// Runs the tests under a QCoreApplication, whose main thread plays the user-interface thread
// without needing a display.
QTEST_GUILESS_MAIN(tst_RefCounted)
#include "tst_refcounted.moc"

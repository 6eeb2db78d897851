// Weak references across threads: invalidation is seen by every reference, waits for a call in
// progress on another thread, does not wait for a call of its own thread, and leaves the owner
// usable with fresh references.

#include "TaskProbes.h"

#include <Base/WeakReference.h>

#include <QtTest>

#include <atomic>
#include <memory>

using Base::details::CWeakReference;
using Base::details::CWeakReferenceOwner;

class tst_WeakReference : public QObject
{
    Q_OBJECT

private slots:
    void invalidationReachesEveryReference()
    {
        CWeakReferenceOwner owner;
        QVERIFY(!owner.HasRefs());
        CWeakReference ref1 = owner.GetRef();
        CWeakReference ref2 = ref1;
        CWeakReference ref3 = owner.GetRef();
        QVERIFY(owner.HasRefs());
        QVERIFY(ref1.IsValid() && ref2.IsValid() && ref3.IsValid());

        owner.Invalidate();
        QVERIFY(!ref1.IsValid() && !ref2.IsValid() && !ref3.IsValid());
        QVERIFY(!CWeakReference::CCall(ref1));
        QVERIFY(!owner.HasRefs());

        CWeakReference fresh = owner.GetRef();
        QVERIFY(fresh.IsValid());
        QVERIFY(!ref1.IsValid());
        fresh.Reset();
        QVERIFY(!fresh.IsValid());
        QVERIFY(!CWeakReference().IsValid());
    }

    void referencesOutliveTheirOwner()
    {
        CWeakReference ref;
        {
            CWeakReferenceOwner owner;
            ref = owner.GetRef();
        }
        QVERIFY(!ref.IsValid());
        QVERIFY(!CWeakReference::CCall(ref));
    }

    void invalidateWaitsForCallOnAnotherThread()
    {
        CWeakReferenceOwner owner;
        CWeakReference ref = owner.GetRef();
        CWeakReference probe = owner.GetRef();
        CGate gate;
        std::atomic<bool> bInvalidated{false};
        std::atomic<bool> bCallEndedAfterInvalidate{false};

        std::thread caller(
            [&]
            {
                CWeakReference::CCall call(ref);
                if (!call)
                    return;
                gate.Pass();
                bCallEndedAfterInvalidate = bInvalidated.load();
            });
        QVERIFY(gate.WaitForArrival());

        std::thread invalidator(
            [&]
            {
                owner.Invalidate();
                bInvalidated = true;
            });
        // Invalidate clears the flag first and then waits for the call, which is held at the gate.
        QTRY_VERIFY(!probe.IsValid());
        QVERIFY(!bInvalidated);
        gate.Open();
        invalidator.join();
        caller.join();
        QVERIFY(bInvalidated);
        QVERIFY(!bCallEndedAfterInvalidate);
    }

    void invalidateFromInsideOwnCallDoesNotWait()
    {
        auto pOwner = std::make_unique<CWeakReferenceOwner>();
        CWeakReference ref = pOwner->GetRef();
        {
            CWeakReference::CCall outer(ref);
            QVERIFY(bool(outer));
            CWeakReference::CCall inner(ref); // calls nest
            QVERIFY(bool(inner));
            pOwner.reset(); // the destructor invalidates from inside the calls
            QVERIFY(!ref.IsValid());
        }
        QVERIFY(!CWeakReference::CCall(ref));
    }

    void concurrentCallsAndInvalidationNeverOverlap()
    {
        // Callers hammer the reference while the owner is invalidated: no call may still be running
        // once Invalidate returned, and none may start afterwards.
        for (int iRound = 0; iRound < 50; ++iRound)
        {
            CWeakReferenceOwner owner;
            CWeakReference ref = owner.GetRef();
            std::atomic<bool> bDone{false};
            std::atomic<int> iInside{0};
            std::atomic<int> iViolations{0};
            std::vector<std::thread> vecCallers;
            for (int t = 0; t < 4; ++t)
                vecCallers.emplace_back(
                    [&]
                    {
                        while (!bDone)
                        {
                            CWeakReference::CCall call(ref);
                            if (!call)
                                continue;
                            ++iInside;
                            if (bDone)
                                ++iViolations;
                            --iInside;
                        }
                    });
            std::this_thread::yield();
            owner.Invalidate();
            if (iInside != 0)
                ++iViolations;
            bDone = true;
            for (auto& t : vecCallers)
                t.join();
            QCOMPARE(iViolations.load(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_WeakReference)
#include "tst_weakreference.moc"

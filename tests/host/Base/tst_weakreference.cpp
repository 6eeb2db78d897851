// Weak references across threads: invalidation is seen by every reference, never waits for a call
// in progress (on any thread), waits only for a promotion under way so that no promotion succeeds
// once it returned, and leaves the owner usable with fresh references.

#include "TaskProbes.h"

#include <Base/ThreadCheck.h>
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

    void invalidateDoesNotWaitForACallInProgress()
    {
        // A call held inside another thread, as a notification that waits for the invalidating
        // thread would be. (For an uncounted target this breaks its rule, which builds with thread
        // checks report; what matters here is that the invalidation returns.)
#if BASE_THREAD_CHECKS
        static std::atomic<int> s_iViolations{0};
        s_iViolations = 0;
        auto pPrevious =
            Base::details::SetThreadViolationHandler([](const char*, const char*, int) { ++s_iViolations; });
#endif
        CWeakReferenceOwner owner;
        CWeakReference ref = owner.GetRef();
        CGate gate;
        std::thread caller(
            [&]
            {
                CWeakReference::CCall call(ref);
                if (call)
                    gate.Pass();
            });
        QVERIFY(gate.WaitForArrival());
        {
            CDeadlockGuard guard(30000, "Invalidate waited for a call in progress");
            owner.Invalidate();
        }
        QVERIFY(!ref.IsValid());
        gate.Open();
        caller.join();
#if BASE_THREAD_CHECKS
        Base::details::SetThreadViolationHandler(pPrevious);
        QCOMPARE(s_iViolations.load(), 1);
#endif
    }

    void invalidateWaitsForAPromotionUnderWay()
    {
        CWeakReferenceOwner owner;
        CWeakReference ref = owner.GetRef();
        CWeakReference probe = owner.GetRef();
        auto pPromotion = std::make_unique<CWeakReference::CPromotion>(ref);
        QVERIFY(bool(*pPromotion));
        std::atomic<bool> bInvalidated{false};
        std::thread invalidator(
            [&]
            {
                owner.Invalidate();
                bInvalidated = true;
            });
        // The promotion lasts a few instructions in real use; here it is held on purpose.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        QVERIFY(!bInvalidated);
        QVERIFY(probe.IsValid());
        pPromotion.reset();
        invalidator.join();
        QVERIFY(!probe.IsValid());
        QVERIFY(!CWeakReference::CPromotion(ref));
        QVERIFY(!CWeakReference::CPromotion(CWeakReference()));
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

    void promotionsAndInvalidationNeverOverlap()
    {
        // Promoters hammer the reference while the owner is invalidated: no promotion may succeed
        // once Invalidate has returned.
        for (int iRound = 0; iRound < 50; ++iRound)
        {
            CWeakReferenceOwner owner;
            CWeakReference ref = owner.GetRef();
            std::atomic<bool> bInvalidated{false};
            std::atomic<bool> bDone{false};
            std::atomic<int> iSucceeded{0};
            std::atomic<int> iViolations{0};
            std::vector<std::thread> vecPromoters;
            for (int t = 0; t < 4; ++t)
                vecPromoters.emplace_back(
                    [&]
                    {
                        while (!bDone)
                        {
                            CWeakReference::CPromotion promotion(ref);
                            if (!promotion)
                                continue;
                            ++iSucceeded;
                            if (bInvalidated)
                                ++iViolations;
                        }
                    });
            while (iSucceeded < 100)
                std::this_thread::yield();
            owner.Invalidate();
            bInvalidated = true;
            for (int i = 0; i < 100; ++i)
                std::this_thread::yield();
            bDone = true;
            for (auto& t : vecPromoters)
                t.join();
            QCOMPARE(iViolations.load(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_WeakReference)
#include "tst_weakreference.moc"

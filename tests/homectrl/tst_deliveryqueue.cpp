// The delivery queue of the cloud sockets: deliveries run from the event loop in posting order,
// a turn ends when its budget is spent, a heavy delivery gets a turn of its own, a destroyed
// guard's deliveries are dropped, and deliveries posted or run from inside a delivery keep the
// order. A turn is run by firing the queue's timer, so no case depends on how fast the machine is.

#include <homectrl/DeliveryQueue.h>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <limits>
#include <memory>
#include <vector>

using HomeCtrl::CDeliveryQueue;

namespace
{

// One turn now, as the queue's timer would run it.
void RunTurn(CDeliveryQueue& queue)
{
    QTimer* pTimer = queue.GetTurnTimer();
    pTimer->stop();
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
}

} // namespace

class tst_DeliveryQueue : public QObject
{
    Q_OBJECT

private slots:
    // Deliveries of several guards run in the order they were posted, from the event loop only.
    void runsInPostingOrderFromTheLoop()
    {
        CDeliveryQueue queue;
        QObject first, second;
        std::vector<int> vecRun;
        queue.Post(&first, [&] { vecRun.push_back(1); });
        queue.Post(&second, [&] { vecRun.push_back(2); });
        queue.Post(&first, [&] { vecRun.push_back(3); });
        QVERIFY(vecRun.empty());
        QCOMPARE(queue.Pending(), size_t(3));
        QTRY_COMPARE(vecRun, (std::vector<int>{1, 2, 3}));
        QCOMPARE(queue.Pending(), size_t(0));
    }

    // With its budget spent after each delivery, every turn runs one, and the timer runs until
    // nothing waits.
    void spentBudgetEndsTheTurn()
    {
        CDeliveryQueue queue(0);
        QObject guard;
        std::vector<int> vecRun;
        for (int i = 1; i <= 3; ++i)
            queue.Post(&guard, [&vecRun, i] { vecRun.push_back(i); });
        for (int i = 1; i <= 3; ++i)
        {
            RunTurn(queue);
            QCOMPARE(vecRun.size(), size_t(i));
            QCOMPARE(queue.GetTurnTimer()->isActive(), i < 3);
        }
        QCOMPARE(vecRun, (std::vector<int>{1, 2, 3}));
    }

    // A delivery posted as heavy waits for a turn of its own and ends it; light ones share turns.
    void heavyDeliveryRunsAlone()
    {
        CDeliveryQueue queue(std::numeric_limits<qint64>::max());
        QObject guard;
        std::vector<int> vecRun;
        queue.Post(&guard, [&] { vecRun.push_back(1); });
        queue.Post(
            &guard, [&] { vecRun.push_back(2); }, CDeliveryQueue::EWeight::kHeavy);
        queue.Post(&guard, [&] { vecRun.push_back(3); });
        queue.Post(&guard, [&] { vecRun.push_back(4); });
        RunTurn(queue);
        QCOMPARE(vecRun, std::vector<int>{1});
        RunTurn(queue);
        QCOMPARE(vecRun, (std::vector<int>{1, 2}));
        RunTurn(queue);
        QCOMPARE(vecRun, (std::vector<int>{1, 2, 3, 4}));
    }

    // A timer that fell due while a delivery ran (a repaint of the page, say) runs before the
    // next turn: the turns leave the loop's other work a pass between them.
    void timerDueDuringADeliveryRunsFirst()
    {
        CDeliveryQueue queue(0);
        QObject guard;
        QStringList listRun;
        QTimer other;
        other.setSingleShot(true);
        other.setInterval(0);
        QObject::connect(&other, &QTimer::timeout, [&] { listRun << "timer"; });
        queue.Post(&guard,
                   [&]
                   {
                       listRun << "1";
                       other.start();
                   });
        queue.Post(&guard, [&] { listRun << "2"; });
        QTRY_COMPARE(listRun, (QStringList{"1", "timer", "2"}));
    }

    // A guard destroyed before its turn: its deliveries are dropped and take no turn.
    void destroyedGuardIsDropped()
    {
        CDeliveryQueue queue(0);
        QObject kept;
        auto pGone = std::make_unique<QObject>();
        std::vector<int> vecRun;
        queue.Post(&kept, [&] { vecRun.push_back(1); });
        queue.Post(pGone.get(), [&] { vecRun.push_back(2); });
        queue.Post(pGone.get(), [&] { vecRun.push_back(3); });
        queue.Post(&kept, [&] { vecRun.push_back(4); });
        pGone.reset();
        RunTurn(queue);
        RunTurn(queue);
        QCOMPARE(vecRun, (std::vector<int>{1, 4}));
        QVERIFY(!queue.GetTurnTimer()->isActive());
    }

    // What a delivery posts runs after what was posted before it; a nested event loop inside a
    // delivery (the host's modal dialog, say) runs the next ones there, in order.
    void orderFromInsideADelivery()
    {
        CDeliveryQueue queue(0);
        QObject guard;
        std::vector<int> vecRun;
        bool bNestedRanTheNext = false;
        queue.Post(&guard,
                   [&]
                   {
                       vecRun.push_back(1);
                       bNestedRanTheNext = QTest::qWaitFor([&] { return vecRun.size() >= 3; }, 5000);
                       queue.Post(&guard, [&] { vecRun.push_back(4); });
                   });
        queue.Post(&guard, [&] { vecRun.push_back(2); });
        queue.Post(&guard, [&] { vecRun.push_back(3); });
        QTRY_COMPARE(vecRun, (std::vector<int>{1, 2, 3, 4}));
        QVERIFY(bNestedRanTheNext);
    }
};

QTEST_GUILESS_MAIN(tst_DeliveryQueue)
#include "tst_deliveryqueue.moc"

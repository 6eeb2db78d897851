// The gate that spaces the openings of the cloud connections: the first opening runs at once, the
// next ones wait for the interval one at a time in order, a destroyed guard gives up its place,
// and an opening asked for from inside an opening waits too. The interval is run by firing the
// gate's timer, so no case depends on how fast the machine is.

#include <homectrl/ConnectionGate.h>

#include <QObject>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using HomeCtrl::CConnectionGate;

namespace
{

void EndInterval(CConnectionGate& gate)
{
    QTimer* pTimer = gate.GetIntervalTimer();
    QVERIFY(pTimer->isActive());
    pTimer->stop();
    QVERIFY(QMetaObject::invokeMethod(pTimer, "timeout"));
}

} // namespace

class tst_ConnectionGate : public QObject
{
    Q_OBJECT

private slots:
    void openingsAreSpaced()
    {
        CConnectionGate gate;
        QCOMPARE(gate.GetIntervalTimer()->interval(), CConnectionGate::kOpenIntervalMs);
        QObject first, second;
        std::vector<int> vecOpened;
        gate.Open(&first, [&] { vecOpened.push_back(1); });
        gate.Open(&second, [&] { vecOpened.push_back(2); });
        gate.Open(&first, [&] { vecOpened.push_back(3); });
        QCOMPARE(vecOpened, std::vector<int>{1});
        QCOMPARE(gate.Waiting(), size_t(2));

        EndInterval(gate);
        QCOMPARE(vecOpened, (std::vector<int>{1, 2}));
        EndInterval(gate);
        QCOMPARE(vecOpened, (std::vector<int>{1, 2, 3}));
        // The last one's interval ends with nobody waiting: the gate is free again.
        EndInterval(gate);
        QVERIFY(!gate.GetIntervalTimer()->isActive());
        gate.Open(&second, [&] { vecOpened.push_back(4); });
        QCOMPARE(vecOpened, (std::vector<int>{1, 2, 3, 4}));
    }

    void destroyedGuardGivesUpItsPlace()
    {
        CConnectionGate gate;
        QObject kept;
        auto pGone = std::make_unique<QObject>();
        std::vector<int> vecOpened;
        gate.Open(&kept, [&] { vecOpened.push_back(1); });
        gate.Open(pGone.get(), [&] { vecOpened.push_back(2); });
        gate.Open(&kept, [&] { vecOpened.push_back(3); });
        pGone.reset();
        EndInterval(gate);
        QCOMPARE(vecOpened, (std::vector<int>{1, 3}));
        QCOMPARE(gate.Waiting(), size_t(0));
    }

    void openingFromInsideAnOpeningWaits()
    {
        CConnectionGate gate;
        QObject guard;
        std::vector<int> vecOpened;
        gate.Open(&guard,
                  [&]
                  {
                      vecOpened.push_back(1);
                      gate.Open(&guard, [&] { vecOpened.push_back(2); });
                  });
        QCOMPARE(vecOpened, std::vector<int>{1});
        EndInterval(gate);
        QCOMPARE(vecOpened, (std::vector<int>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(tst_ConnectionGate)
#include "tst_connectiongate.moc"

// The observer list of entities: duplicates, observers that add or remove themselves or others
// from inside a notification (no deadlock, no skipped or stale entry), removals from another
// thread while a notification runs, and RemoveObserverAndWait, which waits for a call in progress
// on another thread and for nothing else.

#include <TestGate.h>

#include "logical/ObserverList.h"

#include <nolvek/IAbstractCorvaneElementObserver.h>

#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using CorvaneDevicePlugin::CObserverList;
using IObserver = nolvek::IAbstractCorvaneElementObserver;
using CList = CObserverList<IObserver>;

namespace
{

// Records who was called, in order; shared by the observers of one test.
class CCallLog
{
public:
    void Called(char cName)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strCalls += cName;
    }
    std::string Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string strCalls;
        strCalls.swap(m_strCalls);
        return strCalls;
    }

private:
    std::mutex m_mutex;
    std::string m_strCalls;
};

class CObserver : public IObserver
{
public:
    CObserver(char cName, CCallLog* pLog) : m_cName(cName), m_pLog(pLog) {}
    virtual ~CObserver() = default;

    void UpdateCorvaneElementState(const Param&) override
    {
        m_pLog->Called(m_cName);
        if (m_fnOnCall)
            std::exchange(m_fnOnCall, nullptr)(); // once
    }

    std::function<void()> m_fnOnCall;

private:
    char m_cName;
    CCallLog* m_pLog;
};

void Notify(CList& list)
{
    list.Notify(&IObserver::UpdateCorvaneElementState, IObserver::Param());
}

// Several observers named by letters, registered in the order of a text ("ABA").
struct CFixture
{
    explicit CFixture(const std::string& strRegistered)
    {
        for (char cName = 'A'; cName <= 'E'; ++cName)
            mapObservers.emplace(cName, std::make_unique<CObserver>(cName, &log));
        for (char cName : strRegistered)
            list.AddObserver(mapObservers.at(cName).get());
    }
    CObserver* operator[](char cName) { return mapObservers.at(cName).get(); }

    CCallLog log;
    std::map<char, std::unique_ptr<CObserver>> mapObservers;
    CList list;
};

} // namespace

class tst_ObserverList : public QObject
{
    Q_OBJECT

private slots:
    void nullObserverIsRefused()
    {
        CFixture fixture("A");
        QVERIFY(!fixture.list.AddObserver(nullptr));
        QVERIFY(!fixture.list.RemoveObserver(nullptr));
        QVERIFY(!fixture.list.RemoveObserverAndWait(nullptr));
        QCOMPARE(fixture.list.Size(), size_t(1));
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("A"));
    }

    void observerAddedTwiceIsCalledTwiceAndRemovedOnceAtATime()
    {
        CFixture fixture("ABA");
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("ABA"));

        QVERIFY(fixture.list.RemoveObserver(fixture['A'])); // the first entry goes
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("BA"));

        QVERIFY(fixture.list.RemoveObserver(fixture['A']));
        QVERIFY(fixture.list.RemoveObserver(fixture['A'])); // no longer there: nothing happens
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("B"));
    }

    // One observer changes the list from inside its notification, on the notifying thread: which
    // observers that notification still calls, and which the next one calls. Actions: "-X" removes
    // X, "~X" removes X with RemoveObserverAndWait, "+X" adds X.
    void changesFromInsideANotification_data()
    {
        QTest::addColumn<QString>("strRegistered");
        QTest::addColumn<QChar>("cActor");
        QTest::addColumn<QString>("strActions");
        QTest::addColumn<QString>("strThisPass");
        QTest::addColumn<QString>("strNextPass");
        QTest::newRow("removes itself") << "ABC" << QChar('B') << "-B"
                                        << "ABC"
                                        << "AC";
        QTest::newRow("removes itself, added twice") << "ABA" << QChar('A') << "-A"
                                                     << "AB"
                                                     << "AB";
        QTest::newRow("removes one added twice, between its entries") << "ABA" << QChar('B') << "-A"
                                                                      << "AB"
                                                                      << "AB";
        QTest::newRow("removes a later one") << "ABC" << QChar('A') << "-C"
                                             << "AB"
                                             << "AB";
        QTest::newRow("removes an earlier one") << "ABC" << QChar('C') << "-A"
                                                << "ABC"
                                                << "BC";
        QTest::newRow("removes everyone") << "ABC" << QChar('A') << "-A-B-C"
                                          << "A"
                                          << "";
        QTest::newRow("removes itself and waits") << "AB" << QChar('A') << "~A"
                                                  << "AB"
                                                  << "B";
        QTest::newRow("removes a later one and waits") << "ABC" << QChar('A') << "~B"
                                                       << "AC"
                                                       << "AC";
        QTest::newRow("adds another") << "AB" << QChar('A') << "+C"
                                      << "AB"
                                      << "ABC";
        QTest::newRow("adds itself again") << "AB" << QChar('B') << "+B"
                                           << "AB"
                                           << "ABB";
        QTest::newRow("removes and adds itself") << "AB" << QChar('A') << "-A+A"
                                                 << "AB"
                                                 << "BA";
        QTest::newRow("removes one not registered") << "AB" << QChar('A') << "-D"
                                                    << "AB"
                                                    << "AB";
    }
    void changesFromInsideANotification()
    {
        QFETCH(QString, strRegistered);
        QFETCH(QChar, cActor);
        QFETCH(QString, strActions);
        QFETCH(QString, strThisPass);
        QFETCH(QString, strNextPass);

        CFixture fixture(strRegistered.toStdString());
        const std::string strScript = strActions.toStdString();
        bool bAllAnsweredTrue = true;
        fixture[cActor.toLatin1()]->m_fnOnCall = [&]
        {
            for (size_t i = 0; i + 1 < strScript.size(); i += 2)
            {
                CObserver* pTarget = fixture[strScript[i + 1]];
                if (strScript[i] == '-')
                    bAllAnsweredTrue &= fixture.list.RemoveObserver(pTarget);
                else if (strScript[i] == '~')
                    bAllAnsweredTrue &= fixture.list.RemoveObserverAndWait(pTarget);
                else
                    bAllAnsweredTrue &= fixture.list.AddObserver(pTarget);
            }
        };
        // The notification runs on a thread of its own, as on the notification loop; a deadlock
        // shows as a thread that never ends.
        std::atomic<bool> bDone{false};
        std::thread notifier(
            [&]
            {
                Notify(fixture.list);
                bDone = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(bDone.load(), 5000);
        notifier.join();
        QVERIFY(bAllAnsweredTrue);
        QCOMPARE(QString::fromStdString(fixture.log.Take()), strThisPass);
        Notify(fixture.list);
        QCOMPARE(QString::fromStdString(fixture.log.Take()), strNextPass);
        QCOMPARE(fixture.list.Size(), size_t(strNextPass.size()));
    }

    // While A's call holds a notification open on another thread, the test thread changes the
    // list: nothing of that waits, a removed observer is not called by the rest of that
    // notification, and an added one is called from the next notification on.
    void changesFromAnotherThreadDuringANotification()
    {
        CFixture fixture("ABC");
        CTestGate gate;
        fixture['A']->m_fnOnCall = [&] { gate.Pass(); };
        std::thread notifier([&] { Notify(fixture.list); });
        QVERIFY(gate.WaitForArrival());

        QVERIFY(fixture.list.RemoveObserver(fixture['C']));
        QVERIFY(fixture.list.RemoveObserver(fixture['A'])); // being called: removal does not wait
        QVERIFY(fixture.list.AddObserver(fixture['D']));
        QVERIFY(fixture.list.RemoveObserverAndWait(fixture['B'])); // not being called: no wait either
        QCOMPARE(fixture.list.Size(), size_t(1));
        gate.Open();
        notifier.join();

        QCOMPARE(fixture.log.Take(), std::string("A"));
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("D"));
    }

    // A notification on a second thread waits for the one running: observers are never called
    // from two notifications of one list at once.
    void notificationsOfOneListRunOneAtATime()
    {
        CFixture fixture("AB");
        CTestGate gate;
        fixture['A']->m_fnOnCall = [&] { gate.Pass(); };
        std::thread first([&] { Notify(fixture.list); });
        QVERIFY(gate.WaitForArrival());
        std::atomic<bool> bSecondDone{false};
        std::thread second(
            [&]
            {
                Notify(fixture.list);
                bSecondDone = true;
            });
        // The second notification cannot have called anyone: the first holds its turn.
        QCOMPARE(fixture.log.Take(), std::string("A"));
        gate.Open();
        first.join();
        second.join();
        QVERIFY(bSecondDone);
        QCOMPARE(fixture.log.Take(), std::string("BAB"));
    }

    void removeObserverAndWaitWaitsForTheCallInProgress()
    {
        CFixture fixture("AB");
        CTestGate gate;
        std::atomic<bool> bRemoverReturned{false};
        std::atomic<bool> bSawRemoverWait{false};
        std::atomic<bool> bReturnedDuringCall{false};
        fixture['A']->m_fnOnCall = [&]
        {
            gate.Pass();
            // Once the remover is inside RemoveObserverAndWait, waiting, it must not come out
            // while this call still runs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (fixture.list.WaitingRemovals() == 0 && !bRemoverReturned &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            bSawRemoverWait = fixture.list.WaitingRemovals() == 1;
            bReturnedDuringCall = bRemoverReturned.load();
        };
        std::thread notifier([&] { Notify(fixture.list); });
        QVERIFY(gate.WaitForArrival());

        std::thread remover(
            [&]
            {
                fixture.list.RemoveObserverAndWait(fixture['A']);
                bRemoverReturned = true;
            });
        gate.Open();
        remover.join();
        notifier.join();
        QVERIFY(bRemoverReturned);
        QVERIFY(bSawRemoverWait);
        QVERIFY(!bReturnedDuringCall);
        QCOMPARE(fixture.list.WaitingRemovals(), 0);
        QCOMPARE(fixture.log.Take(), std::string("AB"));
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("B"));
    }

    void removeObserverAndWaitReturnsAtOnceWhenNothingRuns()
    {
        CFixture fixture("AB");
        QVERIFY(fixture.list.RemoveObserverAndWait(fixture['A']));
        QVERIFY(fixture.list.RemoveObserverAndWait(fixture['A'])); // not registered
        Notify(fixture.list);
        QCOMPARE(fixture.log.Take(), std::string("B"));
    }

    // Observers come and go on several threads while two threads notify; each is destroyed right
    // after RemoveObserverAndWait. A call into a destroyed observer shows under the sanitizers
    // and in its alive mark; two calls at once show in the overlap count.
    void observersDestroyedAfterRemoveAndWaitAreNeverCalled()
    {
        constexpr unsigned kAlive = 0x600DF00D;
        struct CCheckedObserver : IObserver
        {
            void UpdateCorvaneElementState(const Param&) override
            {
                if (uAlive != kAlive)
                    ++*pStale;
                if (pInCall->fetch_add(1) != 0)
                    ++*pOverlaps;
                ++uCalls;
                pInCall->fetch_sub(1);
            }
            unsigned uAlive = kAlive;
            unsigned uCalls = 0;
            std::atomic<int>* pStale = nullptr;
            std::atomic<int>* pInCall = nullptr;
            std::atomic<int>* pOverlaps = nullptr;
        };
        CList list;
        std::atomic<int> iStale{0};
        std::atomic<int> iInCall{0};
        std::atomic<int> iOverlaps{0};
        std::atomic<bool> bStop{false};
        std::vector<std::thread> vecNotifiers;
        for (int n = 0; n < 2; ++n)
            vecNotifiers.emplace_back(
                [&]
                {
                    while (!bStop)
                        Notify(list);
                });
        std::vector<std::thread> vecChangers;
        for (int t = 0; t < 4; ++t)
            vecChangers.emplace_back(
                [&]
                {
                    for (int i = 0; i < 300; ++i)
                    {
                        auto pObserver = std::make_unique<CCheckedObserver>();
                        pObserver->pStale = &iStale;
                        pObserver->pInCall = &iInCall;
                        pObserver->pOverlaps = &iOverlaps;
                        list.AddObserver(pObserver.get());
                        if (i % 3 == 0)
                            list.AddObserver(pObserver.get()); // twice: two removals needed
                        list.RemoveObserverAndWait(pObserver.get());
                        if (i % 3 == 0)
                            list.RemoveObserverAndWait(pObserver.get());
                        pObserver->uAlive = 0;
                    }
                });
        for (auto& thread : vecChangers)
            thread.join();
        bStop = true;
        for (auto& thread : vecNotifiers)
            thread.join();
        QCOMPARE(iStale.load(), 0);
        QCOMPARE(iOverlaps.load(), 0);
        QCOMPARE(list.Size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(tst_ObserverList)
#include "tst_observerlist.moc"

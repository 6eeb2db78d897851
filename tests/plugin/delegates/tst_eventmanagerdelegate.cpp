// The event manager the host takes from the plug-in: an event goes, unchanged, to every event
// observer in registration order (one registered twice hears it twice), to none once removed,
// and nowhere while the list is empty; notifications on several threads at once each reach every
// observer.

#include "logical/delegates/EventManagerDelegate.h"
#include "logical/delegates/EventObserverRegistry.h"

#include <nolvek/IAbstractEventObserver.h>

#include <QtTest>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace CorvaneDevicePlugin;

namespace
{

// Every observer appends (its name, the value) to one shared log.
class CEventLog
{
public:
    void Add(char cName, uintptr_t uEvent)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecEntries.emplace_back(cName, uEvent);
    }
    std::vector<std::pair<char, uintptr_t>> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecEntries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<char, uintptr_t>> m_vecEntries;
};

class CObserver : public nolvek::IAbstractEventObserver
{
public:
    CObserver(char cName, CEventLog& log) : m_cName(cName), m_log(log) {}
    void UpdateEvent(uintptr_t uEvent) override { m_log.Add(m_cName, uEvent); }

private:
    const char m_cName;
    CEventLog& m_log;
};

using Entries = std::vector<std::pair<char, uintptr_t>>;

} // namespace

class tst_EventManagerDelegate : public QObject
{
    Q_OBJECT

private slots:
    void emptyListDoesNothing()
    {
        CEventManagerDelegate manager;
        manager.NotifyEvent(42); // nobody to call, nothing to fail
        CEventLog log;
        CObserver a('a', log);
        QVERIFY(!CEventObserverRegistry::Instance()->RemoveObserver(&a));
        QVERIFY(log.Entries().empty());
    }

    void observersInOrder()
    {
        CEventLog log;
        CObserver a('a', log);
        CObserver b('b', log);
        CEventObserverRegistry& registry = *CEventObserverRegistry::Instance();
        QVERIFY(!registry.AddObserver(nullptr));
        QVERIFY(registry.AddObserver(&b));
        QVERIFY(registry.AddObserver(&a));
        QVERIFY(registry.AddObserver(&b));
        CEventManagerDelegate manager;
        const uintptr_t uEvent = reinterpret_cast<uintptr_t>(&log);
        manager.NotifyEvent(uEvent);
        QCOMPARE(log.Entries(), (Entries{{'b', uEvent}, {'a', uEvent}, {'b', uEvent}}));

        QVERIFY(registry.RemoveObserver(&b));
        manager.NotifyEvent(7);
        QCOMPARE(log.Entries().back(), (std::pair<char, uintptr_t>('a', 7)));
        QCOMPARE(log.Entries().size(), size_t(4));
        QVERIFY(registry.RemoveObserver(&a));
        manager.NotifyEvent(8);
        QCOMPARE(log.Entries().size(), size_t(4));
    }

    // Notifications from several threads while another thread adds and removes an observer: every
    // notification reaches the observer that stays (the thread sanitizer build also checks the
    // list's lock).
    void notifyFromThreads()
    {
        CEventLog stayingLog;
        CEventLog comingLog;
        CObserver staying('s', stayingLog);
        CObserver coming('c', comingLog);
        CEventObserverRegistry& registry = *CEventObserverRegistry::Instance();
        QVERIFY(registry.AddObserver(&staying));
        constexpr int kThreads = 3;
        constexpr int kEvents = 2000;
        std::atomic<bool> bStop{false};
        std::thread changer(
            [&]
            {
                while (!bStop.load())
                {
                    registry.AddObserver(&coming);
                    registry.RemoveObserver(&coming);
                }
            });
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < kThreads; ++t)
            vecThreads.emplace_back(
                [t]
                {
                    CEventManagerDelegate manager;
                    for (int i = 0; i < kEvents; ++i)
                        manager.NotifyEvent(static_cast<uintptr_t>(t * kEvents + i));
                });
        for (std::thread& thread : vecThreads)
            thread.join();
        bStop.store(true);
        changer.join();
        QVERIFY(registry.RemoveObserver(&staying));
        QCOMPARE(stayingLog.Entries().size(), size_t(kThreads * kEvents));
    }
};

QTEST_GUILESS_MAIN(tst_EventManagerDelegate)
#include "tst_eventmanagerdelegate.moc"

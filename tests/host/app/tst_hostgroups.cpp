// The reference host's in-memory group services, which tell a plug-in that forgets to give groups
// back or leaves observers behind.

#include "HostGroup.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"

#include <nolvek/IGroupObserver.h>

#include <QtTest>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace
{

// Checks the host's in-memory group, group manager and importer by what each call returns and what
// the counters read afterwards. Every test builds its own manager or group, so no state passes
// from one to the next. One observer keeps the arguments of the calls it gets; the other logs its
// number and can change the registrations in the middle of a notification. Observers are
// registered by raw pointer, so a test that still has one registered takes it out before the
// observer goes out of scope.
class CRecordingObserver : public nolvek::IGroupObserver
{
public:
    void NotifyGroupChanged(nolvek::ID idGroup, int iChange, nolvek::ID idDevice) override
    {
        m_vecCalls.emplace_back(idGroup, iChange, idDevice);
    }

    std::vector<std::tuple<nolvek::ID, int, nolvek::ID>> m_vecCalls;
};

// An observer that runs an action when it is told, and records into a log that outlives it, so that
// a call that reaches it after its removal (or its destruction) shows.
class CActingObserver : public nolvek::IGroupObserver
{
public:
    CActingObserver(int iName, std::vector<int>* pCalls) : m_iName(iName), m_pCalls(pCalls) {}
    ~CActingObserver() { m_iName = -1; }
    void NotifyGroupChanged(nolvek::ID, int, nolvek::ID) override
    {
        // Logged before the action runs, so the log keeps the order of the calls whatever the
        // action then changes.
        m_pCalls->push_back(m_iName);
        if (m_action)
            m_action();
    }

    std::function<void()> m_action;

private:
    int m_iName;
    // Not owned: the test declares the log before the observers, so it outlives them.
    std::vector<int>* m_pCalls;
};

} // namespace

// Lets the expected call orders travel through QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(std::vector<int>)

class tst_HostGroups : public QObject
{
    Q_OBJECT

private slots:
    void groupPointersComeBackOnce();
    void heldGroupIsNotDeleted();
    void observerRegistrations();
    void importPutsDeviceIntoDefaultGroupOnce();
    void changesDuringANotification_data();
    void changesDuringANotification();
};

void tst_HostGroups::groupPointersComeBackOnce()
{
    NolvekHost::CHostGroupManager manager;
    manager.CreateGroup("Second");

    // The null entry shows that GetGroups replaces the contents: appending to it would give three
    // entries instead of two.
    std::vector<nolvek::IHostGroup*> vecGroups{nullptr};
    QVERIFY(manager.GetGroups(vecGroups));
    QCOMPARE(vecGroups.size(), std::size_t(2));
    QCOMPARE(vecGroups[0], static_cast<nolvek::IHostGroup*>(manager.GetDefaultGroup()));
    QCOMPARE(manager.GetHeldGroupCount(), 2);

    QVERIFY(manager.ReleaseGroup(vecGroups[0]));
    // A pointer is given back once: the second release and the null one are refused and leave the
    // count at 1.
    QVERIFY(!manager.ReleaseGroup(vecGroups[0]));
    QVERIFY(!manager.ReleaseGroup(nullptr));
    QCOMPARE(manager.GetHeldGroupCount(), 1);
    QVERIFY(manager.ReleaseGroup(vecGroups[1]));
    QCOMPARE(manager.GetHeldGroupCount(), 0);
}

void tst_HostGroups::heldGroupIsNotDeleted()
{
    NolvekHost::CHostGroupManager manager;
    const nolvek::ID idSecond = manager.CreateGroup("Second");
    QVERIFY(idSecond != 0);

    std::vector<nolvek::IHostGroup*> vecGroups;
    // GetGroups holds both groups for the caller, so the deletion below is refused until the loop
    // has released them.
    manager.GetGroups(vecGroups);
    QVERIFY(!manager.DeleteGroup(idSecond));
    for (nolvek::IHostGroup* pGroup : vecGroups)
        manager.ReleaseGroup(pGroup);
    QVERIFY(manager.DeleteGroup(idSecond));
    QVERIFY(!manager.DeleteGroup(idSecond));
    // Imported devices go to the default group, which therefore stays.
    QVERIFY(!manager.DeleteGroup(manager.GetDefaultGroup()->GetGroupID()));
    QCOMPARE(manager.GetGroupCount(), 1);
}

void tst_HostGroups::observerRegistrations()
{
    NolvekHost::CHostGroupManager manager;
    NolvekHost::CHostGroup* pGroup = manager.GetDefaultGroup();
    CRecordingObserver observer;

    QVERIFY(!pGroup->AddGroupObserver(nullptr));
    QVERIFY(pGroup->AddGroupObserver(&observer));
    // The same observer may register twice and then needs two removals: the count goes 2, 1, 0,
    // and a third removal is refused.
    QVERIFY(pGroup->AddGroupObserver(&observer));
    QCOMPARE(manager.GetObserverCount(), 2);
    QVERIFY(pGroup->RemoveGroupObserver(&observer));
    QCOMPARE(manager.GetObserverCount(), 1);
    QVERIFY(pGroup->RemoveGroupObserver(&observer));
    QVERIFY(!pGroup->RemoveGroupObserver(&observer));
    QCOMPARE(manager.GetObserverCount(), 0);
}

void tst_HostGroups::importPutsDeviceIntoDefaultGroupOnce()
{
    NolvekHost::CHostGroupManager manager;
    NolvekHost::CHostGroupImporter importer(manager);
    NolvekHost::CHostGroup* pGroup = manager.GetDefaultGroup();
    CRecordingObserver observer;
    pGroup->AddGroupObserver(&observer);

    QVERIFY(importer.ImportDevice(5, "CorvaneDevicePlugin", 104, 0));
    // Importing a known device again succeeds but adds nothing: four calls, one of them refused
    // for its empty plug-in name, leave two devices and two notifications.
    QVERIFY(importer.ImportDevice(5, "CorvaneDevicePlugin", 104, 0));
    // The same ID from another plug-in is another device.
    QVERIFY(importer.ImportDevice(5, "OtherPlugin", 7, 0));
    QVERIFY(!importer.ImportDevice(6, "", 104, 0));

    QCOMPARE(importer.GetImportedDevices().size(), std::size_t(2));
    QCOMPARE(pGroup->GetDeviceCount(), 2);
    QVERIFY(pGroup->ContainsDevice(5, "CorvaneDevicePlugin"));
    QVERIFY(!pGroup->ContainsDevice(6, "CorvaneDevicePlugin"));
    const nolvek::ID idGroup = pGroup->GetGroupID();
    QCOMPARE(observer.m_vecCalls.size(), std::size_t(2));
    QVERIFY(observer.m_vecCalls[0] ==
            std::make_tuple(idGroup, int(nolvek::IGroupObserver::kDeviceAdded), nolvek::ID(5)));
    pGroup->RemoveGroupObserver(&observer);
}

void tst_HostGroups::changesDuringANotification_data()
{
    // Observers 0, 1 and 2 are registered in that order; observer 0 acts when it is told. Observers
    // removed by the action are destroyed at once, as a plug-in's panel may be.
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::vector<int>>("calledFirst");
    QTest::addColumn<std::vector<int>>("calledNext");
    QTest::newRow("removes a later one") << "remove 2" << std::vector<int>{0, 1} << std::vector<int>{0, 1};
    // The notification under way still reaches 1 and 2, so removing the current observer must not
    // make the walk skip its neighbour.
    QTest::newRow("removes itself") << "remove 0" << std::vector<int>{0, 1, 2} << std::vector<int>{1, 2};
    QTest::newRow("removes every other one") << "remove 1 2" << std::vector<int>{0} << std::vector<int>{0};
    // An observer added during a notification is not told of that one; it first hears of the next.
    QTest::newRow("adds one") << "add 3" << std::vector<int>{0, 1, 2} << std::vector<int>{0, 1, 2, 3};
}

void tst_HostGroups::changesDuringANotification()
{
    QFETCH(QString, action);
    QFETCH(std::vector<int>, calledFirst);
    QFETCH(std::vector<int>, calledNext);

    NolvekHost::CHostGroup group(1, "Group");
    std::vector<int> vecCalls;
    std::vector<std::unique_ptr<CActingObserver>> vecObservers;
    // Four are built and three registered: number 3 waits for the "add 3" row.
    for (int i = 0; i < 4; ++i)
        vecObservers.push_back(std::make_unique<CActingObserver>(i, &vecCalls));
    for (int i = 0; i < 3; ++i)
        QVERIFY(group.AddGroupObserver(vecObservers[i].get()));

    const QStringList listWords = action.split(' ');
    bool bActed = false;
    vecObservers[0]->m_action = [&]
    {
        // Acts in the first notification only. In the second, "add 3" would register observer 3
        // again and "remove 2" would find its pointer already reset.
        if (std::exchange(bActed, true))
            return;
        // The first word is the verb, the rest are observer numbers: "remove 1 2" gives 1 and 2.
        for (const QString& strWhich : listWords.mid(1))
        {
            const int i = strWhich.toInt();
            if (listWords[0] == "add")
            {
                QVERIFY(group.AddGroupObserver(vecObservers[i].get()));
                continue;
            }
            QVERIFY(group.RemoveGroupObserver(vecObservers[i].get()));
            if (i != 0) // the one that acts is still inside its own call
                vecObservers[i].reset();
        }
    };

    QVERIFY(group.AddDevice(5, "Plugin"));
    QCOMPARE(vecCalls, calledFirst);
    vecCalls.clear();
    // The second notification shows what the first one's changes left registered.
    QVERIFY(group.RemoveDevice(5, "Plugin"));
    QCOMPARE(vecCalls, calledNext);
    // Entries destroyed by the action are null. The result is not checked, since observer 0 may
    // have removed itself and observer 3 may not have been added.
    for (auto& pObserver : vecObservers)
        if (pObserver)
            group.RemoveGroupObserver(pObserver.get());
    QCOMPARE(group.GetObserverCount(), 0);
}

// Nothing here needs a window, so a core application is enough.
QTEST_GUILESS_MAIN(tst_HostGroups)
#include "tst_hostgroups.moc"

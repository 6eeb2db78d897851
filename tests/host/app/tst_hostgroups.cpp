// The reference host's in-memory group services, which tell a plug-in that forgets to give groups
// back or leaves observers behind.

#include "HostGroup.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"

#include <nolvek/IGroupObserver.h>

#include <QtTest>

#include <tuple>
#include <vector>

namespace
{

class CRecordingObserver : public nolvek::IGroupObserver
{
public:
    void NotifyGroupChanged(nolvek::ID idGroup, int iChange, nolvek::ID idDevice) override
    {
        m_vecCalls.emplace_back(idGroup, iChange, idDevice);
    }

    std::vector<std::tuple<nolvek::ID, int, nolvek::ID>> m_vecCalls;
};

} // namespace

class tst_HostGroups : public QObject
{
    Q_OBJECT

private slots:
    void groupPointersComeBackOnce();
    void heldGroupIsNotDeleted();
    void observerRegistrations();
    void importPutsDeviceIntoDefaultGroupOnce();
};

void tst_HostGroups::groupPointersComeBackOnce()
{
    NolvekHost::CHostGroupManager manager;
    manager.CreateGroup("Second");

    std::vector<nolvek::IHostGroup*> vecGroups{nullptr};
    QVERIFY(manager.GetGroups(vecGroups));
    QCOMPARE(vecGroups.size(), std::size_t(2));
    QCOMPARE(vecGroups[0], static_cast<nolvek::IHostGroup*>(manager.GetDefaultGroup()));
    QCOMPARE(manager.GetHeldGroupCount(), 2);

    QVERIFY(manager.ReleaseGroup(vecGroups[0]));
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

QTEST_GUILESS_MAIN(tst_HostGroups)
#include "tst_hostgroups.moc"

// Elements found by ID across panels through the registry's index: found once a pass makes them,
// gone once a pass takes them out (before their removal is told), gone with a deleted or unloaded
// panel, never those of a panel built outside the registry or whose rows were lost; IDs unique per
// kind across panels through creation, deletion and reloading, and the index answering what a
// walk over the panels answers; lookups from host threads while passes change the lists.

#include "ElementTestSupport.h"
#include "PanelTestSuite.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/ZoneSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/ScopedRefptr.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;
using IObserver = nolvek::IAbstractCorvaneDeviceObserver;
using Numbers = QList<int>;

namespace
{

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

DeviceLoginSettings Settings(const std::string& strPanelId)
{
    DeviceLoginSettings settings;
    settings.LoginMode = 3;
    settings.LoginAddress = strPanelId;
    settings.UserName = "tester";
    settings.UserPwd = CloudFixture::kUserCode;
    settings.LoginServerID = CloudFixture::kAppPassword;
    return settings;
}

DeviceRef Create(const std::string& strPanelId)
{
    DeviceRef srPanel;
    Manager().CreateDevice(srPanel, "Home", Settings(strPanelId));
    return srPanel;
}

Numbers Range(int iFirst, int iLast)
{
    Numbers numbers;
    for (int i = iFirst; i <= iLast; ++i)
        numbers << i;
    return numbers;
}

QByteArray List(const char* pType, const Numbers& numbers)
{
    QByteArray data = R"({"msg":"data","type":")" + QByteArray(pType) + R"(","isnew":1,"Detail":[)";
    for (int i = 0; i < numbers.size(); ++i)
        data += (i ? "," : "") + (R"({"N":"item","R":)" + QByteArray::number(numbers[i]) + "}");
    return data + "]}";
}

// One whole pass: areas 1 to iAreas (the count removes those beyond), and the zones and outputs
// listed (those left out go). The pause it starts before the event stream is stopped: these
// panels never log in.
void Pass(CCorvaneDevice& panel, int iAreas, const Numbers& zones, const Numbers& outputs)
{
    const QByteArray panelMessage =
        R"({"msg":"data","type":"panel","Panel":"Home","Areas":)" + QByteArray::number(iAreas) + "}";
    for (QByteArray data : {panelMessage, List("area", Range(1, iAreas)), List("input", zones),
                            List("output", outputs), QByteArray(R"({"msg":"data","type":"user"})")})
        panel.OnHomeControlData(data);
    panel.GetFirstPassDelay()->stop();
}

// What the registry's index answers and what a walk over the registered panels in ID order
// answers (the first panel's element with that ID), for one kind.
struct Kind
{
    const char* szName;
    std::function<Base::CScopedRefptr<CEntity>(nolvek::ID)> fnIndex;
    std::function<Base::CScopedRefptr<CEntity>(const CCorvaneDevice&, nolvek::ID)> fnPanel;
    std::function<std::vector<Base::CScopedRefptr<CEntity>>(const CCorvaneDevice&)> fnAll;
};

template <class TRef> std::vector<Base::CScopedRefptr<CEntity>> Entities(const std::vector<TRef>& vec)
{
    return std::vector<Base::CScopedRefptr<CEntity>>(vec.begin(), vec.end());
}

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> vecKinds{
        {"area",
         [](nolvek::ID id)
         {
             CCorvaneDevice::AreaRef sr;
             Manager().FindArea(sr, id);
             return Base::CScopedRefptr<CEntity>(sr);
         },
         [](const CCorvaneDevice& panel, nolvek::ID id)
         { return Base::CScopedRefptr<CEntity>(panel.FindArea(id)); },
         [](const CCorvaneDevice& panel)
         {
             std::vector<CCorvaneDevice::AreaRef> vec;
             panel.CopyAreas(vec);
             return Entities(vec);
         }},
        {"zone",
         [](nolvek::ID id)
         {
             CCorvaneDevice::ZoneRef sr;
             Manager().FindZone(sr, id);
             return Base::CScopedRefptr<CEntity>(sr);
         },
         [](const CCorvaneDevice& panel, nolvek::ID id)
         { return Base::CScopedRefptr<CEntity>(panel.FindZone(id)); },
         [](const CCorvaneDevice& panel)
         {
             std::vector<CCorvaneDevice::ZoneRef> vec;
             panel.CopyZones(vec);
             return Entities(vec);
         }},
        {"output",
         [](nolvek::ID id)
         {
             CCorvaneDevice::OutputRef sr;
             Manager().FindOutput(sr, id);
             return Base::CScopedRefptr<CEntity>(sr);
         },
         [](const CCorvaneDevice& panel, nolvek::ID id)
         { return Base::CScopedRefptr<CEntity>(panel.FindOutput(id)); },
         [](const CCorvaneDevice& panel)
         {
             std::vector<CCorvaneDevice::OutputRef> vec;
             panel.CopyOutputs(vec);
             return Entities(vec);
         }},
    };
    return vecKinds;
}

enum EKind
{
    kArea,
    kZone,
    kOutput
};

// What the registry finds by ID, of one kind.
Base::CScopedRefptr<CEntity> Found(EKind eKind, nolvek::ID id)
{
    return Kinds()[eKind].fnIndex(id);
}

Base::CScopedRefptr<CEntity> Walk(const Kind& kind, nolvek::ID id)
{
    std::vector<DeviceRef> vecPanels;
    Manager().GetDevices(vecPanels);
    for (const DeviceRef& srPanel : vecPanels)
        if (Base::CScopedRefptr<CEntity> sr = kind.fnPanel(*srPanel, id))
            return sr;
    return nullptr;
}

// Empty when, for every kind, no two elements of the registered panels share an ID and the index
// answers what the walk answers for every ID up to idAbove; else what differs. Counts the live
// elements into nLive.
QString CheckAgainstWalk(nolvek::ID idAbove, size_t& nLive)
{
    nLive = 0;
    std::vector<DeviceRef> vecPanels;
    Manager().GetDevices(vecPanels);
    for (const Kind& kind : Kinds())
    {
        std::set<nolvek::ID> setIDs;
        for (const DeviceRef& srPanel : vecPanels)
            for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srPanel))
            {
                if (!setIDs.insert(sr->GetID()).second)
                    return QStringLiteral("two live %1s have ID %2").arg(kind.szName).arg(sr->GetID());
                ++nLive;
            }
        for (nolvek::ID id = 1; id <= idAbove; ++id)
            if (kind.fnIndex(id) != Walk(kind, id))
                return QStringLiteral("%1 %2: the index and the walk differ").arg(kind.szName).arg(id);
    }
    return QString();
}

// Asks the registry, as each removal is told, whether it still finds the element removed.
class CLookupOnRemoval : public IObserver
{
public:
    void UpdateCorvaneDeviceState(const Param& param) override
    {
        const nolvek::ID id = static_cast<nolvek::ID>(param.iElementID);
        bool bFound = false;
        if (param.iKind == kAreaRemoved)
            bFound = static_cast<bool>(Found(kArea, id));
        else if (param.iKind == kZoneRemoved)
            bFound = static_cast<bool>(Found(kZone, id));
        else if (param.iKind == kOutputRemoved)
            bFound = static_cast<bool>(Found(kOutput, id));
        else
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecTold.push_back({param.iKind, param.iElementID, bFound});
    }
    struct Told
    {
        int iKind;
        int iID;
        bool bFound;
    };
    std::vector<Told> TakeTold()
    {
        Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop());
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_vecTold, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Told> m_vecTold;
};

} // namespace

class tst_ElementIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QVERIFY(Manager().Load());
    }
    void cleanup()
    {
        Manager().Unload();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // A pass's new areas, zones and outputs are found by ID; those a later pass takes out are not,
    // from the moment the pass returns, and already not when their removal is told.
    void foundWhileInTheirPanel()
    {
        DeviceRef srPanel = Create("PANEL-1");
        CLookupOnRemoval observer;
        srPanel->AddObserver(&observer);
        Pass(*srPanel, 3, {1, 2, 5}, {1, 2});
        for (const Kind& kind : Kinds())
            for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srPanel))
                QVERIFY2(kind.fnIndex(sr->GetID()) == sr, kind.szName);

        // Area 3 (beyond the count), zone 2 and output 2 (left out) go.
        const Base::CScopedRefptr<CEntity> srArea3(srPanel->FindAreaByNo(3));
        const Base::CScopedRefptr<CEntity> srZone2(srPanel->FindZoneByNo(2));
        const Base::CScopedRefptr<CEntity> srOutput2(srPanel->FindOutputByNo(2));
        Pass(*srPanel, 2, {1, 5}, {1});
        QVERIFY(!Found(kArea, srArea3->GetID()));
        QVERIFY(!Found(kZone, srZone2->GetID()));
        QVERIFY(!Found(kOutput, srOutput2->GetID()));
        QVERIFY(Found(kZone, srPanel->FindZoneByNo(5)->GetID()));
        const std::vector<CLookupOnRemoval::Told> vecTold = observer.TakeTold();
        QCOMPARE(vecTold.size(), size_t(3));
        for (const CLookupOnRemoval::Told& told : vecTold)
            QVERIFY2(!told.bFound,
                     qPrintable(QStringLiteral("kind %1, ID %2").arg(told.iKind).arg(told.iID)));
        srPanel->RemoveObserverAndWait(&observer);
    }

    // A deleted panel's elements are not found (already not when their removal is told), while
    // another panel's are; an unloaded panel's are not found although a holder of the panel still
    // sees them in its lists; after a new Load the reloaded elements are found, not the held ones.
    void panelsLetGoAreNotFound()
    {
        DeviceRef srFirst = Create("PANEL-1");
        DeviceRef srSecond = Create("PANEL-2");
        Pass(*srFirst, 1, {1, 2}, {1});
        Pass(*srSecond, 1, {1, 2}, {1});
        const nolvek::ID idFirstZone = srFirst->FindZoneByNo(1)->GetID();
        const nolvek::ID idSecondZone = srSecond->FindZoneByNo(1)->GetID();
        CLookupOnRemoval observer;
        srFirst->AddObserver(&observer);

        QVERIFY(Manager().DeleteDevice(srFirst->GetID()));
        QVERIFY(!Found(kZone, idFirstZone));
        QVERIFY(Found(kZone, idSecondZone));
        const std::vector<CLookupOnRemoval::Told> vecTold = observer.TakeTold();
        QCOMPARE(vecTold.size(), size_t(4));
        for (const CLookupOnRemoval::Told& told : vecTold)
            QVERIFY2(!told.bFound,
                     qPrintable(QStringLiteral("kind %1, ID %2").arg(told.iKind).arg(told.iID)));
        srFirst->RemoveObserverAndWait(&observer);
        srFirst = nullptr;

        Manager().Unload();
        QVERIFY(srSecond->FindZone(idSecondZone));
        for (const Kind& kind : Kinds())
            for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srSecond))
                QVERIFY2(!kind.fnIndex(sr->GetID()), kind.szName);

        QVERIFY(Manager().Load());
        const Base::CScopedRefptr<CEntity> srReloaded = Found(kZone, idSecondZone);
        QVERIFY(srReloaded);
        QVERIFY(srReloaded != Base::CScopedRefptr<CEntity>(srSecond->FindZone(idSecondZone)));
    }

    // Panels built outside the registry (as tests build them) have their elements, but the
    // registry does not find them; one built from a registered panel's rows (the same IDs) that
    // drops its elements leaves the registered panel's found.
    void panelsOutsideTheRegistryAreNotFound()
    {
        DeviceRef srRegistered = Create("PANEL-1");
        Pass(*srRegistered, 1, {1}, {1});
        DeviceRef srOutside(new CCorvaneDevice(40, "Outside", Settings("PANEL-40"), {}));
        Pass(*srOutside, 1, {1, 2}, {1});
        for (const Kind& kind : Kinds())
            for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srOutside))
                QVERIFY2(!kind.fnIndex(sr->GetID()), kind.szName);

        DeviceRef srCopy(new CCorvaneDevice(srRegistered->GetID(), "Copy", Settings("PANEL-1"), {}, ""));
        QVERIFY(srCopy->FindZoneByNo(1));
        srCopy->DropAllElements();
        for (const Kind& kind : Kinds())
            for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srRegistered))
                QVERIFY2(kind.fnIndex(sr->GetID()) == sr, kind.szName);
    }

    // Elements whose rows are not stored are not found: a zone whose row is refused is never made,
    // and the zones of a message whose transaction is lost go again; the next pass makes them.
    void elementsWithoutRowsAreNotFound_data()
    {
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<Numbers>("kept");
        QTest::newRow("one row refused")
            << QByteArray("BEFORE INSERT ON Zone WHEN NEW.No = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            << Numbers{1, 5};
        QTest::newRow("transaction lost")
            << QByteArray("BEFORE INSERT ON ZoneEvent BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END")
            << Numbers{};
    }
    void elementsWithoutRowsAreNotFound()
    {
        QFETCH(QByteArray, trigger);
        QFETCH(Numbers, kept);
        DeviceRef srPanel = Create("PANEL-1");
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER spoil " + trigger.toStdString()));
        Pass(*srPanel, 0, {1, 2, 5}, {});
        std::vector<CCorvaneDevice::ZoneRef> vecZones;
        srPanel->CopyZones(vecZones);
        QCOMPARE(int(vecZones.size()), kept.size());
        size_t nLive = 0;
        const QString strDiffers = CheckAgainstWalk(10, nLive);
        QVERIFY2(strDiffers.isEmpty(), qPrintable(strDiffers));
        QCOMPARE(nLive, size_t(kept.size()));

        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER spoil"));
        Pass(*srPanel, 0, {1, 2, 5}, {});
        for (int iNo : {1, 2, 5})
            QVERIFY(Found(kZone, srPanel->FindZoneByNo(iNo)->GetID()));
    }

    // Through passes on several panels, panels deleted and created, rows lost behind a panel's
    // back, and a reload, no two live elements of a kind share an ID, and the index answers for
    // every ID what the walk over the panels answers (a few hundred elements).
    void idsStayUniqueAcrossPanels()
    {
        nolvek::ID idHighest = 0;
        auto check = [&](const char* szStep, size_t nExpected)
        {
            std::vector<DeviceRef> vecPanels;
            Manager().GetDevices(vecPanels);
            for (const DeviceRef& srPanel : vecPanels)
                for (const Kind& kind : Kinds())
                    for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srPanel))
                        idHighest = std::max(idHighest, sr->GetID());
            size_t nLive = 0;
            const QString strDiffers = CheckAgainstWalk(idHighest + 3, nLive);
            QVERIFY2(strDiffers.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(szStep, strDiffers)));
            QCOMPARE(nLive, nExpected);
        };

        std::vector<DeviceRef> vecPanels;
        for (int i = 1; i <= 4; ++i)
        {
            vecPanels.push_back(Create("PANEL-" + std::to_string(i)));
            Pass(*vecPanels.back(), 4, Range(1, 60), Range(1, 4));
        }
        check("first passes", 4 * 68);

        // Zones of panel 2 that go, and come back with new IDs.
        Pass(*vecPanels[1], 4, Range(1, 30), Range(1, 4));
        Pass(*vecPanels[1], 4, Range(1, 60), Range(1, 4));
        check("zones again", 4 * 68);

        // Panel 2's zone rows lost (its zones, the highest IDs, stay in memory): new zones count
        // above them.
        QVERIFY(ZoneSession::DeleteByDevice(int(vecPanels[1]->GetID())));
        Pass(*vecPanels[0], 4, Range(1, 70), Range(1, 4));
        check("rows lost", 4 * 68 + 10);

        // Panel 1 deleted, a new panel made with its elements.
        QVERIFY(Manager().DeleteDevice(vecPanels[0]->GetID()));
        vecPanels[0] = Create("PANEL-5");
        Pass(*vecPanels[0], 4, Range(1, 60), Range(1, 4));
        check("panel deleted and created", 4 * 68);

        // Reloaded from the rows (panel 2's zones, whose rows were lost, are gone), then more.
        vecPanels.clear();
        Manager().Unload();
        QVERIFY(Manager().Load());
        check("reloaded", 4 * 68 - 60);
        Manager().GetDevices(vecPanels);
        for (const DeviceRef& srPanel : vecPanels)
            Pass(*srPanel, 4, Range(1, 61), Range(1, 4));
        check("after the reload", 4 * 69);
    }

    // Host threads look up areas, zones and outputs while the user-interface thread runs passes
    // that make and remove them, and deletes and creates panels: what they find has the ID asked
    // for, and is never an element whose removal had ended before the lookup began.
    void lookupsWhilePassesChangeTheLists()
    {
        std::vector<DeviceRef> vecPanels{Create("PANEL-1"), Create("PANEL-2")};
        // Every live element, and every element taken out with the step after which it was out
        // (kept alive here, so that no other element takes its address).
        std::mutex mutex;
        std::map<const CEntity*, int> mapRemovedAfter;
        std::vector<Base::CScopedRefptr<CEntity>> vecRemoved;
        std::atomic<int> iStepsDone{0};
        auto live = [&]
        {
            std::set<Base::CScopedRefptr<CEntity>> setLive;
            std::vector<DeviceRef> vecRegistered;
            Manager().GetDevices(vecRegistered);
            for (const DeviceRef& srPanel : vecRegistered)
                for (const Kind& kind : Kinds())
                    for (const Base::CScopedRefptr<CEntity>& sr : kind.fnAll(*srPanel))
                        setLive.insert(sr);
            return setLive;
        };

        std::atomic<bool> bStop{false};
        std::atomic<int> iLookups{0};
        std::atomic<int> iFound{0};
        std::atomic<int> iWrong{0};
        std::vector<std::thread> vecReaders;
        for (int iReader = 0; iReader < 3; ++iReader)
            vecReaders.emplace_back(
                [&]
                {
                    while (!bStop.load())
                        for (nolvek::ID id = 1; id <= 120; ++id)
                            for (const Kind& kind : Kinds())
                            {
                                const int iStepBefore = iStepsDone.load();
                                const Base::CScopedRefptr<CEntity> sr = kind.fnIndex(id);
                                ++iLookups;
                                if (!sr)
                                    continue;
                                ++iFound;
                                std::lock_guard<std::mutex> lock(mutex);
                                const auto it = mapRemovedAfter.find(sr.get());
                                if (sr->GetID() != id ||
                                    (it != mapRemovedAfter.end() && it->second <= iStepBefore))
                                    ++iWrong;
                            }
                });

        std::set<Base::CScopedRefptr<CEntity>> setBefore = live();
        QTRY_VERIFY(iLookups.load() > 0);
        for (int iStep = 1; iStep <= 24; ++iStep)
        {
            // The readers run through every step.
            const int iLookupsBefore = iLookups.load();
            const int iZones = iStep % 2 ? 20 : 8;
            for (const DeviceRef& srPanel : vecPanels)
                Pass(*srPanel, iStep % 3 + 1, Range(1, iZones), Range(1, iStep % 2 + 1));
            if (iStep % 6 == 0)
            {
                QVERIFY(Manager().DeleteDevice(vecPanels[0]->GetID()));
                vecPanels[0] = Create("PANEL-" + std::to_string(10 + iStep));
            }
            std::set<Base::CScopedRefptr<CEntity>> setAfter = live();
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const Base::CScopedRefptr<CEntity>& sr : setBefore)
                    if (!setAfter.count(sr))
                    {
                        mapRemovedAfter.emplace(sr.get(), iStep);
                        vecRemoved.push_back(sr);
                    }
            }
            iStepsDone.store(iStep);
            setBefore = std::move(setAfter);
            QCoreApplication::processEvents();
            QTRY_VERIFY(iLookups.load() > iLookupsBefore);
        }
        QVERIFY(iFound.load() > 0);
        bStop = true;
        for (std::thread& reader : vecReaders)
            reader.join();
        QCOMPARE(iWrong.load(), 0);
        QVERIFY(!vecRemoved.empty());
    }

private:
    CPanelTestSuite m_suite;
};

QTEST_MAIN(tst_ElementIndex)
#include "tst_elementindex.moc"

// Host threads using the delegates while the user-interface thread changes everything under them:
// they enumerate the panels and their records, look elements up by ID, command them and register
// and remove observers, while panels are created and deleted and passes add and remove zones and
// outputs. Nothing may crash, race (the sanitizer builds run this) or deadlock, and a lookup that
// starts after an element was removed never finds it.

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"
#include "HostGroupManager.h"
#include "PluginContext.h"

#include <QtMessageRecorder.h>

#include "CarriedCalls.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/delegates/CorvaneDeviceManagerDelegate.h"
#include "logical/delegates/ZoneDelegate.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/ScopedRefptr.h>

#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneZone.h>

#include <QtTest>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace ElementTest;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

constexpr int kHostThreads = 3;
constexpr int kRounds = 60;

CCorvaneDeviceManager& Registry()
{
    return *CCorvaneDeviceManager::Instance();
}

DeviceLoginSettings Settings(const std::string& strPanelId)
{
    DeviceLoginSettings settings;
    settings.LoginAddress = strPanelId;
    settings.UserName = "tester";
    return settings;
}

QByteArray List(const char* szType, const std::vector<int>& vecNumbers)
{
    QByteArray data = R"({"msg":"data","type":")" + QByteArray(szType) + R"(","isnew":1,"Detail":[)";
    for (size_t i = 0; i < vecNumbers.size(); ++i)
        data += QByteArray(i ? "," : "") + R"({"N":"n)" + QByteArray::number(vecNumbers[i]) + R"(","R":)" +
                QByteArray::number(vecNumbers[i]) + R"(,"S":"Normal"})";
    return data + "]}";
}

// One pass: two areas, and zones and outputs whose lists change from round to round, so that
// every pass adds some and removes others.
void DeliverPass(CCorvaneDevice& panel, int iRound)
{
    std::vector<int> vecZones;
    for (int i = 1; i <= 8; ++i)
        if ((i + iRound) % 3 != 0)
            vecZones.push_back(i);
    const std::vector<int> vecOutputs = iRound % 2 ? std::vector<int>{1, 2} : std::vector<int>{2};
    for (QByteArray data : {QByteArray(R"({"msg":"data","type":"panel","Panel":"p","Areas":2})"),
                            List("input", vecZones), List("output", vecOutputs)})
        panel.OnHomeControlData(data);
}

// An observer that counts what it is told (its registrations come and go on host threads).
class CCountingObserver : public nolvek::IAbstractCorvaneDeviceObserver
{
public:
    void UpdateCorvaneDeviceState(const Param&) override { ++m_iTold; }
    std::atomic<int> m_iTold{0};
};

// Which removal round took each zone out (written on the user-interface thread, read on host
// threads): a lookup that began after that round ended must not find the zone. The removed zones
// are kept, so that no new zone is made at a removed one's address.
class CRemovals
{
public:
    // The number of removal rounds completed so far.
    int Completed() const { return m_iCompleted.load(std::memory_order_acquire); }
    void Removed(const CCorvaneDevice::ZoneRef& srZone, int iRound)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapRoundOf.emplace(srZone.get(), std::make_pair(srZone, iRound));
    }
    void RoundDone(int iRound) { m_iCompleted.store(iRound, std::memory_order_release); }
    // The round that removed the zone, or 0 when none did.
    int RoundOf(const CZone* pZone) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapRoundOf.find(pZone);
        return it == m_mapRoundOf.end() ? 0 : it->second.second;
    }

private:
    mutable std::mutex m_mutex;
    std::map<const CZone*, std::pair<CCorvaneDevice::ZoneRef, int>> m_mapRoundOf;
    std::atomic<int> m_iCompleted{0};
};

bool DestroyTasksDone()
{
    Base::RunDelayTasksNow(NotifyLoop());
    return Base::GetLoopSnapshot(NotifyLoop()).vecPauses.empty();
}

} // namespace

class tst_DelegateStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QtMessageRecorder::Install();
        CPluginContext::Instance()->SetGroupManager(&m_groups);
    }
    void cleanupTestCase() { QtMessageRecorder::Uninstall(); }
    void init()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
    }
    void cleanup()
    {
        Registry().Unload();
        QTRY_VERIFY(DestroyTasksDone());
        m_pHome.reset();
        const QStringList warnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void hostThreadsWhileEverythingChanges()
    {
        QVERIFY(Registry().Load());
        CCorvaneDeviceManagerDelegate manager;
        for (int i = 0; i < 4; ++i)
        {
            DeviceRef srPanel;
            QVERIFY(Registry().CreateDevice(srPanel, "Panel", Settings("P" + std::to_string(i))));
        }

        CRemovals removals;
        std::atomic<bool> bStop{false};
        std::atomic<int> iLookups{0};
        // Every zone a lookup found although it had been removed before the lookup began.
        std::mutex stalesMutex;
        QStringList listStales;
        std::vector<std::thread> vecHosts;
        for (int iHost = 0; iHost < kHostThreads; ++iHost)
            vecHosts.emplace_back(
                [&, iHost]
                {
                    CCountingObserver observer;
                    while (!bStop.load())
                    {
                        std::vector<nolvek::DeviceInfo> vecDevices;
                        manager.GetDeviceInfos(vecDevices);
                        for (const nolvek::DeviceInfo& device : vecDevices)
                        {
                            nolvek::IAbstractCorvaneDevice* pDevice =
                                manager.GetDeviceByID(static_cast<nolvek::ID>(device.device.iDeviceID));
                            if (!pDevice)
                                continue; // deleted meanwhile
                            pDevice->AddObserver(&observer);
                            std::vector<nolvek::RegionInfo> vecZones;
                            pDevice->GetZones(vecZones);
                            for (const nolvek::RegionInfo& zone : vecZones)
                            {
                                const nolvek::ID idZone =
                                    static_cast<nolvek::ID>(std::stoul(zone.strRegionKey));
                                const int iCompletedBefore = removals.Completed();
                                nolvek::RegionInfo found;
                                manager.GetZoneInfoByID(found, idZone);
                                nolvek::IAbstractCorvaneZone* pZone = manager.GetZoneByID(idZone);
                                ++iLookups;
                                if (!pZone)
                                    continue;
                                const CZone* pFound = static_cast<CZoneDelegate*>(pZone)->Element().get();
                                const int iRemovedIn = removals.RoundOf(pFound);
                                if (iRemovedIn != 0 && iRemovedIn <= iCompletedBefore)
                                {
                                    std::lock_guard<std::mutex> lock(stalesMutex);
                                    listStales
                                        << QStringLiteral("zone %1 removed in round %2, found after round %3")
                                               .arg(idZone)
                                               .arg(iRemovedIn)
                                               .arg(iCompletedBefore);
                                }
                                if (iHost == 0)
                                    pZone->Bypass(1); // refused by the client: never connected
                                else if (iHost == 1)
                                    pZone->Rename("renamed");
                                manager.ReleaseZone(pZone);
                            }
                            std::vector<nolvek::IAbstractCorvaneOutput*> vecOutputs;
                            manager.GetOutputsOfDevice(vecOutputs, pDevice->GetID());
                            for (nolvek::IAbstractCorvaneOutput* pOutput : vecOutputs)
                            {
                                nolvek::ElementInfo info;
                                pOutput->GetElementInfo(info);
                                manager.ReleaseOutput(pOutput);
                            }
                            pDevice->RemoveObserverAndWait(&observer);
                            manager.ReleaseDevice(pDevice);
                        }
                    }
                });

        int iNextPanel = 4;
        for (int iRound = 1; iRound <= kRounds; ++iRound)
        {
            std::vector<DeviceRef> vecPanels;
            Registry().GetDevices(vecPanels);
            for (const DeviceRef& srPanel : vecPanels)
            {
                std::vector<CCorvaneDevice::ZoneRef> vecBefore;
                srPanel->CopyZones(vecBefore);
                DeliverPass(*srPanel, iRound);
                for (const CCorvaneDevice::ZoneRef& srZone : vecBefore)
                    if (!srPanel->FindZone(srZone->GetID()))
                        removals.Removed(srZone, iRound);
            }
            if (iRound % 10 == 0)
            {
                // One panel goes with its zones, another comes.
                const DeviceRef& srGone = vecPanels.front();
                std::vector<CCorvaneDevice::ZoneRef> vecZones;
                srGone->CopyZones(vecZones);
                QVERIFY(Registry().DeleteDevice(srGone->GetID()));
                for (const CCorvaneDevice::ZoneRef& srZone : vecZones)
                    removals.Removed(srZone, iRound);
                DeviceRef srNew;
                QVERIFY(
                    Registry().CreateDevice(srNew, "Panel", Settings("P" + std::to_string(iNextPanel++))));
            }
            removals.RoundDone(iRound);
            // Serve the carried calls and the deletions handed to this thread.
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(iLookups.load() > 0);
        bStop = true;
        // The hosts' last carried calls are served while they finish.
        CCarriedCalls::WaitServing(
            [&]
            {
                for (std::thread& host : vecHosts)
                    host.join();
            });
        QVERIFY2(listStales.isEmpty(), qPrintable(listStales.join('\n')));
    }

private:
    NolvekHost::CHostGroupManager m_groups;
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(tst_DelegateStress)
#include "tst_delegatestress.moc"

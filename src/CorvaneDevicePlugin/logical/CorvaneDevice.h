#pragma once
// CCorvaneDevice is one alarm panel as the plug-in knows it: its identity and login settings, its
// cloud client, its connection progress, its areas, zones and outputs, and the host's observers of
// it. It connects through the client, follows the client's progress, and once the panel's data has
// been taken in switches from the panel-data connection to the event stream.
//
//   Base::CScopedRefptr<CCorvaneDevice> srPanel(new CCorvaneDevice(id, strName, settings, mapLinkage));
//   srPanel->Connect(true);   // progress values follow through OnHomeControlProgress
//   srPanel->Reconnect(true); // the cycle, for a panel not yet synchronised
//   srPanel->Disconnect();
//
// The panel is counted (CEntity): the last release on any thread deletes it on the user-interface
// thread, where its cloud client and timers were made and must die. The client and the timers are
// Qt children of the panel.
//
// Pauses are timers, never sleeps: the switch to the event stream waits 500 ms after the panel-data
// connection closes, and the end of the first pass waits 200 ms before that switch; the user-
// interface thread runs on meanwhile, so when a pause ends the panel checks again that the switch
// still applies (valid, synchronised, command timer idle).
//
// A panel that is invalidated (deleted from the registry) or disconnected is silent: its slots and
// delays do nothing once it is invalid, and Disconnect closes both connections.
//
// Thread rules: construction, the slots, Connect, Reconnect, Disconnect, Modify, RestartCommandTimer,
// GetLog, MarkOnline, RemoveAllElements, ImportToGroups and destruction on the user-interface thread. The
// getters, the element lookups and observer registration from any thread: names, settings and texts are
// copied out under a small lock, numbers and flags are atomics.

#include "logical/DeviceLoginSettings.h"
#include "logical/ElementList.h"
#include "logical/Entity.h"
#include "logical/ObserverList.h"

#include <Base/NonThreadSafe.h>
#include <Base/ScopedRunnableMethodFactory.h>

#include <homectrl/HomeControl.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>
#include <nolvek/IGroupObserver.h>

#include <QJsonObject>
#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace CorvaneDevicePlugin
{

class CCorvaneDevice : public QObject,
                       public CEntity,
                       public nolvek::IGroupObserver,
                       private Base::CNonThreadSafe
{
    Q_OBJECT
public:
    // The stored linkage rows of the panel, as the registry reads them; the linkage class that
    // interprets them comes with the linkage configuration.
    using LinkageMap = std::map<int, int>;

    // One network interface as the identity text needs it (Qt's own class cannot be made with
    // chosen flags, so tests hand these in).
    struct NetworkInterface
    {
        QNetworkInterface::InterfaceFlags flags;
        QString strHardwareAddress;
    };

    // Answers whether another panel than idSkip has that panel ID (the registry's duplicate check).
    using DuplicateCheck = std::function<bool(const std::string& strLoginAddress, nolvek::ID idSkip)>;

    // A stored panel (its elements are loaded) and a new one (SN empty, nothing loaded).
    CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                   const LinkageMap& mapLinkage, const std::string& strSN);
    CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                   const LinkageMap& mapLinkage);

    // The registry installs its duplicate check here; without one, Modify finds no duplicate.
    static void SetDuplicateCheck(DuplicateCheck fnCheck);

    // The first connection; bImportToGroup asks the host to put the panel into its groups once
    // its data has arrived. False with last error (0, 2) for an invalidated panel, or when the
    // client refuses to connect (the flag then keeps its value).
    bool Connect(bool bImportToGroup);
    // bFull: close both connections and log in again. Else switch to the event stream (only for a
    // synchronised panel whose command timer is idle).
    void Reconnect(bool bFull);
    void Disconnect();
    // False with last error (0, 108) when another panel has the new panel ID; false when the row
    // could not be written (nothing is changed then). The connection is not touched.
    bool Modify(const std::string& strName, const DeviceLoginSettings& settings);
    void RestartCommandTimer();
    // Asks the panel for its event log (it arrives as panel data). False, last error untouched,
    // when the panel is not online; false with (18, client code + 1000) when the client refuses;
    // false with (0, 2) for an invalidated panel. The command timer is not restarted.
    bool GetLog();
    // The end of the first complete panel-data pass: synchronised, and after 200 ms the switch to
    // the event stream.
    void MarkFirstPassEnded();
    // The end of a complete panel-data pass: the panel is online (progress state 7).
    void MarkOnline();
    void RemoveAllElements();
    // Asks the host to put the panel into its device groups.
    bool ImportToGroups();

    // The identity text: the first interface that is up and running and not loopback gives its
    // hardware address, twice, then the panel ID. Enumerating interfaces is slow: an operation
    // computes it once.
    static QString MakeDeviceId(const QVector<NetworkInterface>& vecInterfaces,
                                const std::string& strLoginAddress);
    static QVector<NetworkInterface> SystemInterfaces();
    static QJsonObject MakeConnectionDetails(const DeviceLoginSettings& settings, const QString& strDeviceId);
    static QJsonObject MakeEventConnectionDetails(const DeviceLoginSettings& settings,
                                                  const QString& strDeviceId);

    // Element access: copies and counted references under each list's shared lock. The lists hold
    // the panel's entities; they are typed over the element classes once those exist.
    using ElementRef = Base::CScopedRefptr<CEntity>;
    bool CopyAreas(std::vector<ElementRef>& vecOut) const;
    bool CopyZones(std::vector<ElementRef>& vecOut) const;
    bool CopyOutputs(std::vector<ElementRef>& vecOut) const;
    ElementRef FindArea(nolvek::ID id) const { return m_areas.Find(id); }
    ElementRef FindZone(nolvek::ID id) const { return m_zones.Find(id); }
    ElementRef FindOutput(nolvek::ID id) const { return m_outputs.Find(id); }

    // Getters, from any thread.
    std::string GetName() const;
    DeviceLoginSettings GetLoginSettings() const;
    std::string GetSN() const;
    std::string GetPanelText() const;
    std::string GetExtraText() const;
    int GetLoginID() const { return m_iLoginID.load(); }
    int GetReservedNo() const { return -1; }
    int GetDevicePortValue() const { return 0; }
    int GetProgressState() const { return m_iProgress.load(); }
    bool IsSynchronised() const { return m_bSynchronised.load(); }
    bool IsEventStreamOpen() const { return m_bEventStreamOpen.load(); }
    bool IsImportToGroup() const { return m_bImportToGroup.load(); }

    // Part of the host's observer registration (offered through the panel's delegate).
    bool AddObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver);
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver);
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceObserver* pObserver);

    // For the event stream's handling and tests: the client and the timers (children of the panel).
    HomeControl* GetCloudClient() const { return m_pClient; }
    QTimer* GetCommandTimer() const { return m_pTimer; }
    QTimer* GetEventStreamDelay() const { return m_pEventDelay; }
    QTimer* GetFirstPassDelay() const { return m_pFirstPassDelay; }

    // A host group's change concerns the host's grouping only.
    void NotifyGroupChanged(nolvek::ID idGroup, int iChange, nolvek::ID idDevice) override;

public slots:
    void OnHomeControlProgress(HomeControl::Progress value);
    void OnHomeControlData(QByteArray& data);
    void OnHomeControlEventsProgress(HomeControl::events value);
    void OnHomeControlEventsData(QByteArray& data);
    void OnTimeOut();

protected:
    ~CCorvaneDevice() override;

private:
    void Construct(bool bStored);
    void CreateCloudClient();
    void RegisterWithGroups(bool bRegister);
    void OnEventStreamDelayEnded();
    void OnFirstPassDelayEnded();
    // The ID of the panel's zone with that number, for the event stream's zone events.
    std::optional<nolvek::ID> FindZoneIdByNo(int iZoneNo) const;
    void ClearElementStates(bool bOutputs);
    void PostDeviceNotification(const nolvek::IAbstractCorvaneDeviceObserver::Param& param);
    void NotifyObservers(const nolvek::IAbstractCorvaneDeviceObserver::Param& param);
    nolvek::IAbstractCorvaneDeviceObserver::Param MakeParam(int iKind) const;

    std::atomic<int> m_iLoginID{-1};
    mutable std::mutex m_fieldsMutex; // name, settings, SN, panel text, extra text
    std::string m_strName;
    DeviceLoginSettings m_settings;
    std::string m_strSN;
    std::string m_strPanelText;
    std::string m_strExtraText;
    const uint16_t m_uReserved = 0;
    const bool m_bReserved1 = false;
    const bool m_bReserved2 = false;
    CElementList<CEntity> m_areas;
    CElementList<CEntity> m_zones;
    CElementList<CEntity> m_outputs;
    HomeControl* m_pClient = nullptr; // child
    std::atomic<int> m_iProgress{0};
    std::atomic<bool> m_bSynchronised{false};
    std::atomic<bool> m_bEventStreamOpen{false};
    std::atomic<bool> m_bImportToGroup{false};
    QTimer* m_pTimer = nullptr;          // child: the 60 s command timer
    QTimer* m_pEventDelay = nullptr;     // child: the 500 ms pause before the event stream opens
    QTimer* m_pFirstPassDelay = nullptr; // child: the 200 ms pause at the end of the first pass
    // The stored linkage rows, kept as given until the linkage class takes them over.
    const LinkageMap m_mapLinkage;
    bool m_bAutoGuard = false; // the guard row's switch
    CObserverList<nolvek::IAbstractCorvaneDeviceObserver> m_observers;
    Base::CScopedRunnableMethodFactory<CCorvaneDevice> m_factory;
};

} // namespace CorvaneDevicePlugin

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
// Panel data (OnHomeControlData) arrives as passes, which the panel's CPanelPass takes in: it
// creates, updates and removes the areas, zones and outputs in the panel's lists and their rows
// (see PanelPass.h). The end of a pass is the panel's again (OnPassEnded): the first one
// synchronises the panel and switches it to the event stream. A later pass that answers a command
// the panel sent restarts the command timer (so the next command finds the connection open; its
// expiry switches again); any other later pass (a login's, or the client's own after the cloud
// forgot the session) switches as the first pass does.
//
// Pauses are timers, never sleeps: the switch to the event stream waits 500 ms after the panel-data
// connection closes, and the end of the first pass waits 200 ms before that switch; the user-
// interface thread runs on meanwhile, so when a pause ends the panel checks again that the switch
// still applies (valid, synchronised, command timer idle).
//
// The panel keeps the number of the last event its client handed on (deliveredEventNumberChanged),
// tagged with the panel ID it counts for, and stores it in its DeviceEventNumber row: at most once
// a second while events flow (a single-shot timer, so a burst of events costs one write), and at
// once when it is let go (CloseConnections) or logged out (Disconnect), so that a clean exit loses
// nothing. Before its event stream opens it gives a client that knows no number for its panel ID
// the stored one, and only when the row was stored for that same panel ID: the cloud then resends
// what it kept while the host was not running, and a changed panel ID never takes over another
// panel's numbering. When the cloud reports events it no longer holds (eventsLost), the panel logs
// an Error entry naming itself and the count, and hands the host one alarm of its own device
// ("EventsLost", the count as its text), so that the loss is never silent.
//
// A panel that is invalidated (deleted from the registry, or let go by Unload) is silent: its
// slots and delays do nothing, and every write (Modify, linkage) answers false with last error
// (0, 2), since its ID may already belong to a new panel. Disconnect logs the panel out: both
// connections closed, the command timer stopped, and neither Reconnect (of either kind), the
// timers, the pauses nor the cycle open anything until Connect or Login; commands are refused.
//
// A login (Connect, Login, Reconnect(true)) runs until its pass ends or its connection fails;
// meanwhile Reconnect of either kind leaves it alone, and a login that ended without a complete
// pass leaves the panel not synchronised, so the cycle logs it in again. A synchronised panel whose
// event stream is open stays online when the panel-data connection kept for a command drops or is
// logged in again by the client (refusals are still reported).
//
// Thread rules: construction, the slots, Connect, Login, Reconnect, Disconnect, Modify, SetEventConfig,
// SetAutoGuard, OnGuard, RestartCommandTimer, GetLog, MarkOnline, RemoveAllElements, ImportToGroups,
// CloseConnections, DropEventNumber and destruction on the user-interface thread. The getters, the
// element lookups and observer registration from any thread: names, settings and texts are copied
// out under a small lock, numbers and flags are atomics.

#include "DeviceGuard.h"
#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/DatabaseSession/DeviceSession/CorvaneDeviceInfo.h"
#include "logical/Entity.h"
#include "logical/ObserverList.h"
#include "logical/elements/AlarmOutput.h"
#include "logical/elements/ElementIndex.h"
#include "logical/elements/ElementList.h"
#include "logical/elements/SubSystem.h"
#include "logical/elements/Zone.h"
#include "logical/linkage/DeviceEvent.h"
#include "logical/messages/PanelDataMessage.h"
#include "logical/panel/DeviceAlarmGuard.h"
#include "logical/panel/DeviceLoginSettings.h"
#include "logical/panel/PanelPass.h"
#include "logical/panel/StoredElements.h"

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
#include <map>
#include <memory>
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
    // The panel's linkage settings by event type, as the registry reads them
    // (CDeviceEvent::Load, LoadAll) or makes them for a new panel (CDeviceEvent::CreateDefault).
    using LinkageMap = CDeviceEvent::SettingMap;

    // One network interface as the identity text needs it (Qt's own class cannot be made with
    // chosen flags, so tests hand these in).
    struct NetworkInterface
    {
        QNetworkInterface::InterfaceFlags flags;
        QString strHardwareAddress;
    };

    // A stored panel (its elements are loaded) and a new one (SN empty, nothing loaded).
    CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                   const LinkageMap& mapLinkage, const std::string& strSN);
    // A stored panel whose element and guard rows were read already (StoredElements::QueryAll, for
    // loading every panel with one query per table); the rows are consumed.
    CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                   const LinkageMap& mapLinkage, const std::string& strSN, StoredElements&& elements);
    CCorvaneDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                   const LinkageMap& mapLinkage);

    // The login settings of a stored row: its login fields, the trailing ones at their defaults.
    static DeviceLoginSettings LoginSettingsOf(const CorvaneDeviceInfo& info);

    // The first connection; bImportToGroup asks the host to put the panel into its groups once
    // its data has arrived. False with last error (0, 2) for an invalidated panel, or when the
    // client refuses to connect (the flag then keeps its value).
    bool Connect(bool bImportToGroup);
    // Ends a logout and logs in again at once (closing both connections first), also while a
    // login runs. False with last error (0, 2) for an invalidated panel; false when the client
    // refuses to connect.
    bool Login();
    // bFull: close both connections and log in again. Else switch to the event stream (only for a
    // synchronised panel whose command timer is idle). Nothing for a logged-out panel or while a
    // login runs.
    void Reconnect(bool bFull);
    void Disconnect();
    // False with last error (0, 108) when another panel has the new panel ID, (0, 1) when the row
    // could not be written (nothing is changed then), (0, 2) for an invalidated panel. The
    // connection is not touched.
    bool Modify(const std::string& strName, const DeviceLoginSettings& settings);
    void RestartCommandTimer();
    // The registry's last word to a panel it deletes or unloads: both connections closed, the
    // timers stopped, the delivered event number stored (unless DropEventNumber came first), the
    // host's groups left. The panel stays readable but makes no connection until it is destroyed.
    void CloseConnections();
    // The registry deleted the panel's rows: a delivered event number not yet stored is dropped,
    // so that no row is written again under an ID a new panel may take.
    void DropEventNumber();
    // Unload's second word: the panel and its elements invalidated, telling nobody.
    void InvalidateQuietly();
    // Commands on the cloud client, as the elements send them after restarting the command timer.
    // False with last error (0, 2) for an invalidated panel, (18, client error + 1000) when the
    // client refuses, (18, 1000 + HomeControl::NotConnected) for a logged-out panel. A command sent
    // is awaited: the pass that answers it keeps the connection open. SendAreaCommand sends the area's number
    // as one byte, the mode only with arming; a number outside 0..255 is refused (18, 1000 +
    // HomeControl::InvalidArgument) rather than commanding the area whose number has the same low byte. On
    // the user-interface thread, where the client lives.
    bool SendAreaCommand(int iNo, bool bArm, int iMode);
    bool SendOmitInput(int iNo, int iValue);
    bool SendUserOutput(int iNo, int iValue);
    // Asks the panel for its event log (it arrives as panel data). False, last error untouched,
    // when the panel is not online; false with (18, client code + 1000) when the client refuses;
    // false with (0, 2) for an invalidated panel. The command timer is not restarted.
    bool GetLog();
    // The end of the first complete panel-data pass: synchronised, and after 200 ms the switch to
    // the event stream.
    void MarkFirstPassEnded();
    // The end of a complete panel-data pass: the panel is online (progress state 7). The one way
    // the state becomes 7 (the client's own word for it is not taken).
    void MarkOnline();
    // Every element goes with its rows and linkage rows (each detached, handed to a destroy task
    // and reported removed).
    void RemoveAllElements();
    // The same for a panel whose rows are gone already (the registry deleted them all in one
    // transaction): the elements go, no statement runs.
    void DropAllElements();
    // The registry's indexes of elements by ID, while it holds the panel; all null when it lets
    // the panel go. The panel's elements are in them from now on, with every change of its lists
    // (CElementList), so a panel the registry does not hold is never found through them. On the
    // user-interface thread.
    void SetElementIndexes(CElementIndex<CSubSystem>* pAreas, CElementIndex<CZone>* pZones,
                           CElementIndex<CAlarmOutput>* pOutputs);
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

    // Element access: copies and counted references under each list's shared lock. By number:
    // the first element in the panel's order with that number.
    using AreaRef = Base::CScopedRefptr<CSubSystem>;
    using ZoneRef = Base::CScopedRefptr<CZone>;
    using OutputRef = Base::CScopedRefptr<CAlarmOutput>;
    bool CopyAreas(std::vector<AreaRef>& vecOut) const;
    bool CopyZones(std::vector<ZoneRef>& vecOut) const;
    bool CopyOutputs(std::vector<OutputRef>& vecOut) const;
    AreaRef FindArea(nolvek::ID id) const { return m_areas.Find(id); }
    ZoneRef FindZone(nolvek::ID id) const { return m_zones.Find(id); }
    OutputRef FindOutput(nolvek::ID id) const { return m_outputs.Find(id); }
    AreaRef FindAreaByNo(int iNo) const { return m_areas.FindByNo(iNo); }
    ZoneRef FindZoneByNo(int iNo) const { return m_zones.FindByNo(iNo); }
    OutputRef FindOutputByNo(int iNo) const { return m_outputs.FindByNo(iNo); }

    // The panel's linkage settings (the panel delegate's GetEventConfig), and their one way to
    // change: false with last error (0, 2) for an invalidated panel, (0, 1) when the row could not
    // be written.
    const CDeviceEvent& GetLinkage() const { return m_linkage; }
    bool SetEventConfig(int iEventType, const nolvek::DeviceEventConfig& record);

    // The automatic alarm guard's switch (the panel delegate's SetAutoGuard, carried to the
    // user-interface thread): stored, then the channel opened on the worker thread or closed.
    // False with last error (0, 2) for an invalidated panel, (0, 1) when the row could not be
    // written (the switch is then as before); nothing is written in either case.
    bool SetAutoGuard(bool bAutoGuard);
    bool GetAutoGuard() const { return m_pGuard->GetAutoGuard(); }
    // The result of an attempt to open the alarm channel (the network data hub, on the
    // user-interface thread): kept, or closed, and told (kind 14 opened, kind 15 failed with error
    // kind 1 and the library's code). An invalidated panel only closes a channel it was handed,
    // and tells nobody; a logged-out one closes it too.
    void OnGuard(const DeviceGuard& result);
    // The guard's channel, attempts and last error, for reading.
    const CDeviceAlarmGuard& GetAlarmGuard() const { return *m_pGuard; }

    // Getters, from any thread.
    std::string GetName() const;
    // The panel's ID in decimal, as the host keys it (zones name their panel by it).
    const std::string& GetKey() const { return m_strKey; }
    DeviceLoginSettings GetLoginSettings() const;
    std::string GetSN() const;
    std::string GetPanelText() const;
    std::string GetExtraText() const;
    // fnRead(name, settings, SN, extra text) under one hold of their lock: the host's records take
    // all four at once.
    template <class FnRead> void ReadIdentity(FnRead&& fnRead) const
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        fnRead(m_strName, m_settings, m_strSN, m_strExtraText);
    }
    int GetLoginID() const { return m_iLoginID.load(); }
    int GetReservedNo() const { return -1; }
    int GetDevicePortValue() const { return 0; }
    uint16_t GetReservedPort() const { return m_uReserved; }
    bool GetReservedFlag1() const { return m_bReserved1; }
    bool GetReservedFlag2() const { return m_bReserved2; }
    int GetProgressState() const { return m_iProgress.load(); }
    bool IsSynchronised() const { return m_bSynchronised.load(); }
    bool IsEventStreamOpen() const { return m_bEventStreamOpen.load(); }
    bool IsImportToGroup() const { return m_bImportToGroup.load(); }
    bool IsLoggedOut() const { return m_bLoggedOut.load(); }
    bool IsLoginRunning() const { return m_bLoginRunning.load(); }

    // Part of the host's observer registration (offered through the panel's delegate), on the
    // caller's thread, never carried; on the user-interface thread RemoveObserverAndWait serves
    // carried calls while it waits (CCarriedCalls).
    bool AddObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver);
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver);
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceObserver* pObserver);

    // For the event stream's handling and tests: the client and the timers (children of the panel).
    HomeControl* GetCloudClient() const { return m_pClient; }
    QTimer* GetCommandTimer() const { return m_pTimer; }
    QTimer* GetEventStreamDelay() const { return m_pEventDelay; }
    QTimer* GetFirstPassDelay() const { return m_pFirstPassDelay; }
    QTimer* GetEventNumberDelay() const { return m_pEventNumberDelay; }

    // A host group's change concerns the host's grouping only.
    void NotifyGroupChanged(nolvek::ID idGroup, int iChange, nolvek::ID idDevice) override;

public slots:
    void OnHomeControlProgress(HomeControl::Progress value);
    void OnHomeControlData(QByteArray& data);
    void OnHomeControlEventsProgress(HomeControl::events value);
    void OnHomeControlEventsData(QByteArray& data);
    // The client's delivered event number moved: kept, and stored when the delay ends.
    void OnDeliveredEventNumberChanged(const QString& strPanelId, qint64 iNumber);
    void OnEventsLost(qint64 iCount);
    void OnTimeOut();

protected:
    ~CCorvaneDevice() override;

private:
    // The taking-in of panel data is a class of its own; it works on the panel's lists.
    friend class CPanelPass;

    void Construct(const StoredElements* pElements);
    void LoadElements(const StoredElements& elements);
    // An element the caller has taken out of its list: its rows go (a zone's linkage with it),
    // it is detached, handed to a destroy task (which invalidates it) and reported removed.
    void RemoveArea(const AreaRef& srArea);
    void RemoveZone(const ZoneRef& srZone);
    void RemoveOutput(const OutputRef& srOutput);
    // The memory half of the above: detached, handed to a destroy task, reported removed (iKind).
    template <class TElement> void DropElement(const Base::CScopedRefptr<TElement>& srElement, int iKind);
    // Empties the three lists, each under its lock; RemoveAllElements and DropAllElements.
    void TakeAllElements(std::vector<AreaRef>& vecAreas, std::vector<ZoneRef>& vecZones,
                         std::vector<OutputRef>& vecOutputs);
    // The end of a complete pass (CPanelPass): online, the login's end, and the switch to the
    // event stream, or the command timer for a pass that answers a command.
    void OnPassEnded();
    // The client's login with fresh details (bCloseFirst: both connections closed first); the
    // login runs from here until EndLogin. False when the client refuses.
    bool StartLogin(bool bCloseFirst);
    // The login ended: with its pass complete, or failed (then the panel is not synchronised).
    void EndLogin(bool bPassCompleted);
    // A command's preamble and its result, with the last error set on refusal.
    bool CanCommand();
    bool CommandSent(bool bSent);
    // False with last error (18, the client's code + 1000).
    bool ClientRefused() const;
    void CreateCloudClient();
    void JoinGroups();
    void LeaveGroups();
    void OnEventStreamDelayEnded();
    void OnFirstPassDelayEnded();
    // Writes the kept delivered event number when one is waiting and the panel is valid; a failed
    // write is logged and kept waiting for the next occasion.
    void StoreEventNumber();
    // A client that knows no number for strPanelId gets the stored one, when it was stored for
    // that panel ID.
    void GiveStoredEventNumber(const std::string& strPanelId);
    // The ID of the panel's zone with that number, for the event stream's zone events.
    std::optional<nolvek::ID> FindZoneIdByNo(int iZoneNo) const;
    void ClearElementStates(bool bOutputs);
    void PostDeviceNotification(const nolvek::IAbstractCorvaneDeviceObserver::Param& param);
    void NotifyObservers(const nolvek::IAbstractCorvaneDeviceObserver::Param& param);
    nolvek::IAbstractCorvaneDeviceObserver::Param MakeParam(int iKind) const;

    // The ID never changes; its text is read for every zone record.
    const std::string m_strKey{std::to_string(CEntity::GetID())};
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
    CElementList<CSubSystem> m_areas;
    CElementList<CZone> m_zones;
    CElementList<CAlarmOutput> m_outputs;
    HomeControl* m_pClient = nullptr; // child
    std::atomic<int> m_iProgress{0};
    std::atomic<bool> m_bSynchronised{false};
    std::atomic<bool> m_bEventStreamOpen{false};
    std::atomic<bool> m_bImportToGroup{false};
    std::atomic<bool> m_bLoggedOut{false};
    std::atomic<bool> m_bLoginRunning{false};
    // Commands sent whose answering pass has not come yet (user-interface thread only).
    int m_iAnswersAwaited = 0;
    QTimer* m_pTimer = nullptr;            // child: the 60 s command timer
    QTimer* m_pEventDelay = nullptr;       // child: the 500 ms pause before the event stream opens
    QTimer* m_pFirstPassDelay = nullptr;   // child: the 200 ms pause at the end of the first pass
    QTimer* m_pEventNumberDelay = nullptr; // child: at most one write of the event number a second
    // The last delivered event number and the panel ID it counts for, and whether it still waits
    // to be stored (user-interface thread only).
    QString m_strNumberPanelId;
    qint64 m_iDeliveredNumber = -1;
    bool m_bNumberWaiting = false;
    CDeviceEvent m_linkage;
    // The automatic alarm guard and its channel (owned; made with the switch the guard row holds).
    std::unique_ptr<CDeviceAlarmGuard> m_pGuard;
    bool m_bInGroups = false; // observing the host's groups
    // Takes the panel's data in (owned; it reaches the lists and the notifications above).
    std::unique_ptr<CPanelPass> m_pPass;
    CObserverList<nolvek::IAbstractCorvaneDeviceObserver> m_observers;
    Base::CScopedRunnableMethodFactory<CCorvaneDevice> m_factory;
};

} // namespace CorvaneDevicePlugin

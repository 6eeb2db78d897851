#pragma once
// CCorvaneDeviceManager is the process-wide registry of the panels: it loads the stored panels,
// creates a panel (row, default linkage, object) when the user adds one, deletes one (rows,
// elements, object), answers every lookup of a panel, and tells the host's device-manager observers
// that a panel was added or deleted.
//
//   CCorvaneDeviceManager* pManager = CCorvaneDeviceManager::Instance();
//   pManager->Load();                                        // Init
//   Base::CScopedRefptr<CCorvaneDevice> srPanel;
//   if (!pManager->CreateDevice(srPanel, "Home", settings))  // last error says why
//       ...;
//   srPanel->Connect(true);                                  // the caller connects it
//   pManager->DeleteDevice(srPanel->GetID());
//
// The map holds one reference per panel. A deleted panel is invalidated at once and handed to a
// CDestroyEntityTask on the notification loop, which lets it go once nothing else holds it; the
// panel is then deleted on the user-interface thread (CEntity). So a delegate that still holds a
// deleted panel reads a valid (invalidated) object.
//
// A panel is created only when its rows are stored: the row, its default linkage and the clean-up
// of rows an older version left under the new ID go in one transaction, and a failure creates
// nothing (last error (0, 1)). A new ID is never one that a panel in memory still holds. Deleting a
// panel deletes all its rows, linkage and guard included, so a new panel that reuses the ID
// inherits nothing.
//
// Elements are found by ID across panels through the registry's own indexes, one per kind
// (CElementIndex): a lookup is one hash lookup under the index's shared lock, whatever the number
// of panels. A panel's elements are in them exactly while the registry holds the panel: it hands
// its indexes to a panel when it registers it (Load, CreateDevice) and takes them back before it
// lets the panel go (DeleteDevice, Unload), and meanwhile the panel's lists keep them in step with
// every element added or removed. So a deleted or unloaded panel's elements, and those of a panel
// built outside the registry, are never found, and an element leaves the index when it leaves its
// list, before its removal is told.
//
// Thread rules: Load, Unload, CreateDevice and DeleteDevice on the user-interface thread (they make
// and tear down the panels' Qt objects). Lookups, the duplicate check and the observer registration
// from any thread. The registry lock guards the map only: it is held shared while references are
// copied and exclusive while the map changes, never across a host call, a database statement or a
// panel's own lock. Observers are told on the notification loop, in posting order, so an observer
// learns of a panel's addition before its deletion.

#include "logical/ObserverList.h"
#include "logical/panel/CorvaneDevice.h"
#include "logical/panel/DeviceLoginSettings.h"

#include <Base/NonThreadSafe.h>
#include <Base/ScopedRefptr.h>
#include <Base/ScopedRunnableMethodFactory.h>
#include <Base/Singleton.h>

#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>
#include <nolvek/ID.h>

#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceManager : private Base::CNonThreadSafe
{
public:
    using DeviceRef = Base::CScopedRefptr<CCorvaneDevice>;
    using Param = nolvek::IAbstractCorvaneDeviceManagerObserver::Param;

    static constexpr size_t kMaxDevices = 256;
    // The ID to skip that skips none.
    static constexpr nolvek::ID kSkipNone = static_cast<nolvek::ID>(-1);

    static CCorvaneDeviceManager* Instance();

    CCorvaneDeviceManager(const CCorvaneDeviceManager&) = delete;
    CCorvaneDeviceManager& operator=(const CCorvaneDeviceManager&) = delete;

    // Builds every stored panel with its elements; nothing is told. Once only, until Unload. False
    // when the stored panels could not be read (none is loaded then).
    bool Load();
    // Lets every panel go (each is deleted when that was its last reference), closed and
    // invalidated, so one still held elsewhere makes no connection and writes nothing; rows stay,
    // nothing is told.
    void Unload();
    bool IsLoaded() const { return m_bLoaded.load(); }

    // A new panel, stored and registered, not connected. False with out null and last error
    // (0, 118) at the limit, (0, 108) when another panel has that panel ID, (0, 1) when its rows
    // could not be stored.
    bool CreateDevice(DeviceRef& srOut, const std::string& strName, const DeviceLoginSettings& settings);
    // False for an unknown ID (the last error is left alone, nothing is told). The panel's rows go
    // with it; a failure to delete them is logged and leaves them for the next panel with that ID
    // to clear.
    bool DeleteDevice(nolvek::ID id);

    // Every panel in ascending ID order.
    bool GetDevices(std::vector<DeviceRef>& vecOut) const;
    void GetDevice(DeviceRef& srOut, nolvek::ID id) const;
    // The first panel in ID order whose SN text is strSN, byte for byte.
    void FindDeviceBySN(DeviceRef& srOut, const std::string& strSN) const;
    // The first panel whose login ID is iLoginID; -1 (no login) matches none.
    void FindDeviceByLoginID(DeviceRef& srOut, int iLoginID) const;
    // True when a panel other than idSkip has the same panel ID (LoginAddress), byte for byte.
    bool IsDuplicate(const DeviceLoginSettings& settings, nolvek::ID idSkip) const;
    size_t Count() const;

    // Elements across panels. By element ID: the element of a registered panel with that ID
    // (element IDs are unique per kind across panels), from the index without the registry lock.
    // By login ID and number: that panel's first element with the number. The elements of one
    // panel: false when the panel is unknown. The registry lock is released before a panel's own
    // lists are read.
    void FindArea(CCorvaneDevice::AreaRef& srOut, nolvek::ID idArea) const;
    void FindZone(CCorvaneDevice::ZoneRef& srOut, nolvek::ID idZone) const;
    void FindOutput(CCorvaneDevice::OutputRef& srOut, nolvek::ID idOutput) const;
    void FindAreaByNo(CCorvaneDevice::AreaRef& srOut, int iLoginID, int iNo) const;
    void FindZoneByNo(CCorvaneDevice::ZoneRef& srOut, int iLoginID, int iNo) const;
    void FindOutputByNo(CCorvaneDevice::OutputRef& srOut, int iLoginID, int iNo) const;
    bool GetAreas(std::vector<CCorvaneDevice::AreaRef>& vecOut, nolvek::ID idDevice) const;
    bool GetZones(std::vector<CCorvaneDevice::ZoneRef>& vecOut, nolvek::ID idDevice) const;
    bool GetOutputs(std::vector<CCorvaneDevice::OutputRef>& vecOut, nolvek::ID idDevice) const;

    bool AddObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver);
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver);
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver);
    // Tells the observers now, on the calling thread (the posted notifications run it on the
    // notification loop).
    void NotifyObservers(const Param& param);

private:
    friend class Base::CSingleton<CCorvaneDeviceManager>;
    CCorvaneDeviceManager();
    ~CCorvaneDeviceManager();

    // The rows of a new panel in one transaction; false when nothing of it is stored.
    bool StoreNewDevice(nolvek::ID id, const std::string& strName, const DeviceLoginSettings& settings,
                        CCorvaneDevice::LinkageMap& mapLinkage);
    // max(MAX(ID) of the table, highest ID in memory) + 1; false when the table cannot be read.
    bool NextDeviceID(nolvek::ID& idOut) const;
    void PostNotification(int iKind, nolvek::ID id);
    // The panel's elements into the indexes (a panel just registered) and out of them (before the
    // registry lets it go). Outside the registry lock: they take the panel's list locks.
    void IndexElementsOf(CCorvaneDevice& device);
    static void UnindexElementsOf(CCorvaneDevice& device);

    // The registered panels' elements by ID (declared before the map: the panels are let go, and
    // taken out of the indexes, while the indexes still exist).
    CElementIndex<CSubSystem> m_areaIndex;
    CElementIndex<CZone> m_zoneIndex;
    CElementIndex<CAlarmOutput> m_outputIndex;
    mutable boost::shared_mutex m_mutex; // the map only
    std::map<nolvek::ID, DeviceRef> m_mapDevices;
    CObserverList<nolvek::IAbstractCorvaneDeviceManagerObserver> m_observers;
    std::atomic<bool> m_bLoaded{false};
    Base::CScopedRunnableMethodFactory<CCorvaneDeviceManager> m_factory;
};

} // namespace CorvaneDevicePlugin

/*
 * Answers the host's device interfaces from plain records. A CFakeManager owns the SFakePanel
 * records, and a successful lookup by row ID allocates a fresh delegate that refers into them, so
 * getters show later changes to a record at once. The commands that do something here go through
 * SFakePanel::Command, which records the call, runs the test's hook and decides the outcome.
 * Delegates go back through the manager's Release methods, and must do so before the manager and
 * its records are destroyed. Changing a record tells nobody: the test calls Notify or
 * NotifyManager itself.
 */
#pragma once
// A small stand-in for a plug-in's device manager and its per-object delegates, for the tests of
// the host's script machinery: panels and elements whose row IDs, panel IDs and numbers all
// differ (so that a lookup by the wrong one shows), delegates that record the commands they are
// given and count themselves until they are given back, and refusals that set the calling thread's
// last error as the plug-in does. Lookups by number with a login ID answer nothing, as they do for
// a cloud panel (login ID -1).
//
//   CFakeManager manager;
//   SFakePanel& panel = manager.AddPanel(20, "P2", "Shop");
//   panel.vecAreas.push_back({203, 3, "Floor"});
//   ...run the interpreter on &manager...
//   QCOMPARE(manager.Outstanding(), 0);            // every delegate came back
//   QCOMPARE(panel.listCalls, QStringList{"arm 203 mode 1"});
//
// Thread rules: panel fields the watcher reads from other threads are atomics; everything else is
// for the test's thread.

#include <Base/Error.h>
#include <nolvek/DeviceEventConfig.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>
#include <nolvek/IAbstractCorvaneDeviceObserver.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/RegionInfo.h>
#include <nolvek/ZoneEventConfig.h>

#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FakeHost
{

// One shape serves areas, zones and outputs; the panel vector it sits in decides which delegate
// class is built on it.
struct SFakeElement
{
    // With the state left out an element is on: {203, 3, "Floor"} has row ID 203, number 3 and
    // state true. The zone configuration is no parameter and is filled in afterwards.
    SFakeElement(nolvek::ID idIn, int iNoIn, std::string strNameIn, bool bStateIn = true)
        : id(idIn), iNo(iNoIn), strName(std::move(strNameIn)), bState(bStateIn)
    {
    }

    // Looked up across the panels without naming one, so it has to be unique among the elements of
    // its kind in the whole manager; of two equal IDs the first found wins.
    nolvek::ID id = 0;
    int iNo = 0;
    std::string strName;
    bool bState = true;
    // Read by CFakeZone::GetEventConfig; it has no effect on an area or an output.
    nolvek::ZoneEventConfig zoneConfig;
};

// The atomic members make a panel neither copyable nor movable, so it is built in place and passed
// by reference.
struct SFakePanel
{
    nolvek::ID id = 0;
    // Delegates report this text as the login address, which lets a caller tell from an element's
    // login data which panel it belongs to.
    std::string strPanelId;
    std::string strName;
    // GetDeviceInfo loads this and the two flags below one after the other, not as one snapshot: a
    // reader on another thread can see a new progress beside an old online flag.
    std::atomic<int> iProgress{0};
    std::atomic<bool> bOnline{false};
    std::atomic<bool> bStreamOpen{false};
    // Fill the element vectors before delegates are handed out. A delegate keeps a reference to
    // its element, and a later push_back can move the elements and leave that reference dangling.
    std::vector<SFakeElement> vecAreas;
    std::vector<SFakeElement> vecZones;
    std::vector<SFakeElement> vecOutputs;
    // While empty, the panel's GetEventConfig fails whatever event type is asked for.
    std::optional<nolvek::DeviceEventConfig> panelConfig;
    // What the commands did, one entry each ("arm 203 mode 1").
    QStringList listCalls;
    // Set: every command is refused with this last error.
    std::optional<Base::Error::ErrorCode> refusal;
    // Every command is refused, and no last error set (as GetLog on a panel that is offline).
    bool bRefuseWithoutReason = false;
    // Run by every command on the calling thread, before it answers.
    std::function<void()> fnDuringCommand;
    // Not owned. The list belongs to the panel and not to a delegate, so an observer stays
    // registered after the delegate it was added through is given back, and can be removed through
    // another one.
    std::vector<nolvek::IAbstractCorvaneDeviceObserver*> vecObservers;
    // Counts calls of RemoveObserverAndWait, including those whose observer was not registered.
    int iRemovedAndWaited = 0;
    // CFakeManager::DeletePanel: no longer listed or found.
    std::atomic<bool> bDeleted{false};

    // As the notification loop would.
    void Notify(const nolvek::IAbstractCorvaneDeviceObserver::Param& param)
    {
        // Walks a copy, so an observer may remove itself or add another during its callback
        // without breaking the loop. An observer removed by an earlier one is still called in this
        // round and must still exist then.
        for (nolvek::IAbstractCorvaneDeviceObserver* pObserver : std::vector(vecObservers))
            pObserver->UpdateCorvaneDeviceState(param);
    }
    // A command's outcome, with the last error of a refusal.
    bool Command(const QString& strCall)
    {
        // Recorded before the outcome is known, so a refused command appears in the list too.
        listCalls << strCall;
        // Runs before the refusal settings are read, so the hook can still decide this very
        // command, for example by setting refusal.
        if (fnDuringCommand)
            fnDuringCommand();
        // Takes precedence over refusal when both are set, and leaves the thread's last error as
        // it was.
        if (bRefuseWithoutReason)
            return false;
        if (!refusal)
            return true;
        // Set as the last step, after the hook, so that nothing the hook calls can overwrite the
        // error the caller is going to read.
        Base::Error::SetLastError(*refusal);
        return false;
    }
};

class CFakeManager;

// The element part that areas, zones and outputs share.
template <class TBase> class CFakeDeviceElement : public TBase
{
public:
    // Keeps references and copies nothing, so both records must outlive the delegate.
    CFakeDeviceElement(SFakePanel& panel, SFakeElement& element) : m_panel(panel), m_element(element) {}

    std::string GetPluginName() override { return "Fake"; }
    // Gives no way from an element to its panel: this is -1 whatever the panel's row ID. A zone
    // names its panel through GetDeviceKey instead.
    int GetDeviceID() override { return -1; }
    int GetLoginID() override { return -1; }
    std::string GetDeviceName() override { return m_panel.strName; }
    int GetDeviceType() override { return 104; }
    int GetDeviceSubType() override { return 1; }
    // Fills in the login address alone; the other settings keep their defaults.
    nolvek::DeviceLoginSettings GetLoginData() override
    {
        nolvek::DeviceLoginSettings settings;
        settings.LoginAddress = m_panel.strPanelId;
        return settings;
    }
    int GetDeviceReserved() override { return -1; }
    bool IsLocalDevice() override { return false; }
    std::string GetDeviceSerial() override { return {}; }
    std::string GetDeviceExtraText() override { return {}; }
    uint16_t GetDeviceReservedPort() override { return 0; }
    int GetChannel() override { return 0; }
    bool GetDeviceReservedFlag1() override { return false; }
    bool GetDeviceReservedFlag2() override { return false; }
    std::string GetExtraText() override { return {}; }

protected:
    // Protected because the final classes send their commands through the panel.
    SFakePanel& m_panel;
    SFakeElement& m_element;
};

// An area's or an output's element interface.
template <class TBase> class CFakeCorvaneElement : public CFakeDeviceElement<TBase>
{
public:
    using CFakeDeviceElement<TBase>::CFakeDeviceElement;

    // The this-> is needed here: the base class depends on a template parameter, so the compiler
    // does not look into it for a plain m_element. The final classes below have a concrete base
    // and can do without.
    nolvek::ID GetID() override { return this->m_element.id; }
    int GetNo() override { return this->m_element.iNo; }
    std::string GetName() override { return this->m_element.strName; }
    bool GetState() override { return this->m_element.bState; }
    // Sets four fields and leaves the rest of info as the caller passed it.
    bool GetElementInfo(nolvek::ElementInfo& info) override
    {
        info.idElement = this->m_element.id;
        info.iNo = this->m_element.iNo;
        info.strName = this->m_element.strName;
        info.bState = this->m_element.bState;
        return true;
    }
    bool IsDeviceLogin() override { return false; }
    std::string GetPanelText() override { return {}; }
    bool Rename(const std::string&) override { return false; }
    bool Unsupported1(int, int) override { return false; }
    bool Unsupported2(int, int) override { return false; }
    // Accepts the observer but does not store it, so an element's observer is never called.
    // Changes are announced through the panel's observers.
    bool AddObserver(nolvek::IAbstractCorvaneElementObserver*) override { return true; }
    bool RemoveObserver(nolvek::IAbstractCorvaneElementObserver*) override { return true; }
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneElementObserver*) override { return true; }
};

class CFakeArea final : public CFakeCorvaneElement<nolvek::IAbstractCorvaneSubSystem>
{
public:
    using CFakeCorvaneElement::CFakeCorvaneElement;

    // The mode is recorded when arming and dropped when disarming: Arm(false, 5) on area 203
    // leaves "disarm 203".
    bool Arm(bool bArm, int iMode) override
    {
        return m_panel.Command(bArm ? QStringLiteral("arm %1 mode %2").arg(m_element.id).arg(iMode)
                                    : QStringLiteral("disarm %1").arg(m_element.id));
    }
    std::vector<bool> GetStatusBits() override { return {}; }
    bool SetStatusBits(const std::vector<bool>&) override { return false; }
    bool IsVisible() override { return true; }
    bool SetVisible(bool) override { return false; }
    int GetAreaNo() override { return m_element.iNo; }
    std::string GetAreaName() override { return m_element.strName; }
};

class CFakeOutput final : public CFakeCorvaneElement<nolvek::IAbstractCorvaneOutput>
{
public:
    using CFakeCorvaneElement::CFakeCorvaneElement;

    // The value is recorded as given, with no range check: SwitchOutput(1) on output 301 leaves
    // "output 301 1". The element's state does not change.
    bool SwitchOutput(int iValue) override
    {
        return m_panel.Command(QStringLiteral("output %1 %2").arg(m_element.id).arg(iValue));
    }
    int GetOutputNo() override { return m_element.iNo; }
    std::string GetOutputName() override { return m_element.strName; }
};

// Built on the lower template because the zone interface identifies its elements by text keys and
// has its own configuration calls, so the number, name and state getters are written out again
// here.
class CFakeZone final : public CFakeDeviceElement<nolvek::IAbstractCorvaneZone>
{
public:
    using CFakeDeviceElement::CFakeDeviceElement;

    // Both keys are row IDs in decimal, not numbers: zone 405 with number 2 on panel 20 has the
    // device key "20" and the region key "405".
    std::string GetDeviceKey() override { return std::to_string(m_panel.id); }
    std::string GetRegionKey() override { return std::to_string(m_element.id); }
    int GetNo() override { return m_element.iNo; }
    std::string GetName() override { return m_element.strName; }
    bool GetState() override { return m_element.bState; }
    int GetRegionType() override { return 0; }
    // Fills in the key and the number; name and state in info stay as they were passed in.
    // GetZones on the device sets all four.
    bool GetRegionInfo(nolvek::RegionInfo& info) override
    {
        info.strRegionKey = GetRegionKey();
        info.iNo = m_element.iNo;
        return true;
    }
    bool IsDeviceLogin() override { return false; }
    bool GetEventConfig(nolvek::ZoneEventConfig& config, int iEventType) override
    {
        // Only this event type has a configuration. For another type config is left untouched, so
        // the caller has to look at the result first.
        if (iEventType != 6500)
            return false;
        config = m_element.zoneConfig;
        return true;
    }
    bool SetEventConfig(const nolvek::ZoneEventConfig&, int) override { return false; }
    bool Unsupported1(int, int) override { return false; }
    bool Unsupported2(int) override { return false; }
    bool AddObserver(nolvek::IAbstractRegionObserver*) override { return true; }
    bool RemoveObserver(nolvek::IAbstractRegionObserver*) override { return true; }
    bool RemoveObserverAndWait(nolvek::IAbstractRegionObserver*) override { return true; }
    bool Rename(const std::string&) override { return false; }
    nolvek::ID GetID() override { return m_element.id; }
    std::string GetPanelText() override { return {}; }
    bool Bypass(int iValue) override
    {
        return m_panel.Command(QStringLiteral("bypass %1 %2").arg(m_element.id).arg(iValue));
    }
};

// Several of these can exist for one panel at the same time; they share its record, its observers
// and its call list. Counting them is left to the manager.
class CFakeDevice final : public nolvek::IAbstractCorvaneDevice
{
public:
    explicit CFakeDevice(SFakePanel& panel) : m_panel(panel) {}

    std::string GetPluginName() override { return "Fake"; }
    nolvek::ID GetID() override { return m_panel.id; }
    std::string GetName() override { return m_panel.strName; }
    int GetDeviceType() override { return 104; }
    int GetDeviceSubType() override { return 1; }
    nolvek::DeviceLoginSettings GetLoginData() override
    {
        nolvek::DeviceLoginSettings settings;
        settings.LoginAddress = m_panel.strPanelId;
        return settings;
    }
    int GetLoginID() override { return -1; }
    std::string GetDeviceSerial() override { return {}; }
    int GetDeviceReserved() override { return -1; }
    bool IsLocalDevice() override { return false; }
    int GetDevicePortValue() override { return 0; }
    bool GetDeviceReservedFlag1() override { return false; }
    bool GetDeviceReservedFlag2() override { return false; }
    std::string GetExtraText() override { return {}; }

    // Reports success or refusal but does not bring the panel online: bOnline changes when the
    // test sets it, for instance in fnDuringCommand.
    bool Login() override { return m_panel.Command(QStringLiteral("login %1").arg(m_panel.id)); }
    // Returns nothing, so a refusal shows in the thread's last error alone.
    void Logout() override { m_panel.Command(QStringLiteral("logout %1").arg(m_panel.id)); }
    bool IsOnline() override { return m_panel.bOnline.load(); }
    bool IsSupported() override { return true; }
    bool GetEventConfig(nolvek::DeviceEventConfig& config, int iEventType) override
    {
        // Both conditions count: the right event type on a panel without a configuration fails
        // just as a wrong type does, and config stays as it was.
        if (iEventType != 2613 || !m_panel.panelConfig)
            return false;
        config = *m_panel.panelConfig;
        return true;
    }
    bool SetEventConfig(int, const nolvek::DeviceEventConfig&) override { return false; }
    bool GetAutoGuard() override { return false; }
    // Recorded as 1 or 0, so switching it on for panel 20 leaves "guard 20 1". The setting is not
    // stored: GetAutoGuard goes on answering false.
    bool SetAutoGuard(bool bAutoGuard) override
    {
        return m_panel.Command(QStringLiteral("guard %1 %2").arg(m_panel.id).arg(bAutoGuard ? 1 : 0));
    }
    bool IsEventStreamOpen() override { return m_panel.bStreamOpen.load(); }
    std::pair<int, int> GetErrorInfo() override { return {0, 0}; }
    // Sets the three live values and no ID or name, so a caller must already know which panel it
    // asked.
    bool GetDeviceInfo(nolvek::DeviceInfo& info) override
    {
        info.iProgressState = m_panel.iProgress.load();
        info.bOnline = m_panel.bOnline.load();
        info.bEventStreamOpen = m_panel.bStreamOpen.load();
        return true;
    }
    bool GetAreas(std::vector<nolvek::ElementInfo>& vecAreas) override
    {
        return Fill(m_panel.vecAreas, vecAreas);
    }
    bool GetArea(nolvek::ElementInfo&, nolvek::ID) override { return false; }
    // Not done through Fill because a RegionInfo carries its row ID as text: zone 405 becomes the
    // key "405".
    bool GetZones(std::vector<nolvek::RegionInfo>& vecZones) override
    {
        vecZones.clear();
        for (const SFakeElement& zone : m_panel.vecZones)
        {
            nolvek::RegionInfo info;
            info.strRegionKey = std::to_string(zone.id);
            info.iNo = zone.iNo;
            info.strName = zone.strName;
            info.bState = zone.bState;
            vecZones.push_back(info);
        }
        return true;
    }
    bool GetZone(nolvek::RegionInfo&, nolvek::ID) override { return false; }
    bool GetOutputs(std::vector<nolvek::ElementInfo>& vecOutputs) override
    {
        return Fill(m_panel.vecOutputs, vecOutputs);
    }
    bool GetOutput(nolvek::ElementInfo&, nolvek::ID) override { return false; }
    // Returns the command's outcome and delivers no log entries.
    bool GetLog() override { return m_panel.Command(QStringLiteral("log %1").arg(m_panel.id)); }
    bool AddObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver) override
    {
        // The pointer must not be null, since Notify calls through it. One added twice is listed
        // twice and called twice per notification.
        m_panel.vecObservers.push_back(pObserver);
        return true;
    }
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceObserver* pObserver) override
    {
        // Takes off the first match only, so an observer added twice needs two removals. One that
        // is not registered gives false.
        const auto it = std::find(m_panel.vecObservers.begin(), m_panel.vecObservers.end(), pObserver);
        if (it == m_panel.vecObservers.end())
            return false;
        m_panel.vecObservers.erase(it);
        return true;
    }
    // Does not block, because Notify runs the observers synchronously on its caller's thread. The
    // count lets a test tell this removal from a plain one.
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceObserver* pObserver) override
    {
        ++m_panel.iRemovedAndWaited;
        return RemoveObserver(pObserver);
    }

private:
    // Replaces whatever vecOut held; a panel without elements gives an empty list and still true.
    static bool Fill(const std::vector<SFakeElement>& vecElements, std::vector<nolvek::ElementInfo>& vecOut)
    {
        vecOut.clear();
        for (const SFakeElement& element : vecElements)
        {
            nolvek::ElementInfo info;
            info.idElement = element.id;
            info.iNo = element.iNo;
            info.strName = element.strName;
            info.bState = element.bState;
            vecOut.push_back(info);
        }
        return true;
    }

    SFakePanel& m_panel;
};

class CFakeManager final : public nolvek::IAbstractCorvaneDeviceManager
{
public:
    // The returned reference stays good for the manager's lifetime, since records are never
    // erased. IDs are not checked for duplicates: of two panels with the same ID, FindPanel
    // returns the earlier one that is not deleted.
    SFakePanel& AddPanel(nolvek::ID id, const std::string& strPanelId, const std::string& strName)
    {
        m_panels.emplace_back();
        SFakePanel& panel = m_panels.back();
        panel.id = id;
        panel.strPanelId = strPanelId;
        panel.strName = strName;
        return panel;
    }
    // Delegates handed out and not yet given back.
    int Outstanding() const { return m_iOutstanding.load(); }

    int GetManagerKind() override { return 4; }
    std::string GetPluginName() override { return "Fake"; }
    uint32_t GetDeviceLimit() override { return 256; }
    uint32_t GetDeviceLimitAlt() override { return 256; }

    bool GetDeviceInfos(std::vector<nolvek::DeviceInfo>& vecInfos) override
    {
        // The entries are default-constructed and name no panel, so the length is all a caller
        // learns from them.
        vecInfos.assign(m_panels.size(), nolvek::DeviceInfo());
        return true;
    }
    bool GetDeviceInfoByID(nolvek::DeviceInfo&, nolvek::ID) override { return false; }
    bool GetDeviceInfoBySerial(nolvek::DeviceInfo&, const std::string&) override { return false; }
    bool GetDeviceInfoByLoginID(nolvek::DeviceInfo&, int) override { return false; }
    nolvek::IAbstractCorvaneDevice* GetDeviceByID(nolvek::ID id) override
    {
        SFakePanel* pPanel = FindPanel(id);
        // An unknown or deleted panel gives null and leaves the count alone. Asking twice for the
        // same panel gives two delegates, and both have to be released.
        return pPanel ? HandOut(new CFakeDevice(*pPanel)) : nullptr;
    }
    void GetDeviceDelegates(std::vector<nolvek::IAbstractCorvaneDevice*>& vecDevices) override
    {
        // Drops the old pointers without releasing them, so delegates still listed here would
        // remain outstanding. The caller releases the new entries one by one.
        vecDevices.clear();
        for (SFakePanel& panel : m_panels)
        {
            if (!panel.bDeleted)
                vecDevices.push_back(HandOut(new CFakeDevice(panel)));
        }
    }
    bool ReleaseDevice(nolvek::IAbstractCorvaneDevice* p) override { return GiveBack(p); }

    bool GetAreaInfoByID(nolvek::ElementInfo&, nolvek::ID) override { return false; }
    bool GetAreaInfoByNo(nolvek::ElementInfo&, int, int) override { return false; }
    bool GetAreaInfosOfDevice(std::vector<nolvek::ElementInfo>&, nolvek::ID) override { return false; }
    bool GetAreaInfosByLoginID(std::vector<nolvek::ElementInfo>&, int) override { return false; }
    nolvek::IAbstractCorvaneSubSystem* GetAreaByID(nolvek::ID id) override
    {
        // The member pointer selects which of the panel's vectors is searched, and the template
        // argument which delegate is built on the hit.
        return Find<CFakeArea>(&SFakePanel::vecAreas, id);
    }
    bool GetAreasOfDevice(std::vector<nolvek::IAbstractCorvaneSubSystem*>&, nolvek::ID) override
    {
        return false;
    }
    bool ReleaseArea(nolvek::IAbstractCorvaneSubSystem* p) override { return GiveBack(p); }

    bool GetZoneInfoByID(nolvek::RegionInfo&, nolvek::ID) override { return false; }
    bool GetZoneInfoByNo(nolvek::RegionInfo&, int, int) override { return false; }
    bool GetZoneInfosOfDevice(std::vector<nolvek::RegionInfo>&, nolvek::ID) override { return false; }
    bool GetZoneInfosByLoginID(std::vector<nolvek::RegionInfo>&, int) override { return false; }
    nolvek::IAbstractCorvaneZone* GetZoneByID(nolvek::ID id) override
    {
        return Find<CFakeZone>(&SFakePanel::vecZones, id);
    }
    bool GetZonesOfDevice(std::vector<nolvek::IAbstractCorvaneZone*>&, nolvek::ID) override { return false; }
    bool ReleaseZone(nolvek::IAbstractCorvaneZone* p) override { return GiveBack(p); }

    bool GetOutputInfoByID(nolvek::ElementInfo&, nolvek::ID) override { return false; }
    bool GetOutputInfoByNo(nolvek::ElementInfo&, int, int) override { return false; }
    bool GetOutputInfosOfDevice(std::vector<nolvek::ElementInfo>&, nolvek::ID) override { return false; }
    bool GetOutputInfosByLoginID(std::vector<nolvek::ElementInfo>&, int) override { return false; }
    nolvek::IAbstractCorvaneOutput* GetOutputByID(nolvek::ID id) override
    {
        return Find<CFakeOutput>(&SFakePanel::vecOutputs, id);
    }
    bool GetOutputsOfDevice(std::vector<nolvek::IAbstractCorvaneOutput*>&, nolvek::ID) override
    {
        return false;
    }
    bool ReleaseOutput(nolvek::IAbstractCorvaneOutput* p) override { return GiveBack(p); }

    bool AddObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver) override
    {
        // There is a single place: a second observer replaces the first without notice.
        m_pObserver = pObserver;
        return true;
    }
    bool RemoveObserver(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver) override
    {
        // Clears the place only for the observer that holds it, so one already replaced cannot
        // unregister its successor.
        if (m_pObserver == pObserver)
            m_pObserver = nullptr;
        return true;
    }
    bool RemoveObserverAndWait(nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver) override
    {
        return RemoveObserver(pObserver);
    }

    // The panel is gone from the lists (its record stays, so that delegates held still work).
    void DeletePanel(nolvek::ID id)
    {
        // Sets a mark and notifies nobody; a test that wants the observer to hear of it calls
        // NotifyManager(1, id) as well. An unknown ID changes nothing.
        for (SFakePanel& panel : m_panels)
        {
            if (panel.id == id)
                panel.bDeleted = true;
        }
    }
    // Tells the registered observer, on the calling thread: kind 0 added, 1 deleted.
    void NotifyManager(int iKind, nolvek::ID id)
    {
        nolvek::IAbstractCorvaneDeviceManagerObserver::Param param;
        param.iKind = iKind;
        param.idDevice = id;
        // Loaded once into a local, so a removal on another thread cannot turn the pointer null
        // between the test and the call. The observer has to stay alive until its callback
        // returns.
        if (nolvek::IAbstractCorvaneDeviceManagerObserver* pObserver = m_pObserver.load())
            pObserver->UpdateCorvaneDeviceMgrState(param);
    }

private:
    // Keeps the concrete type, so the result converts to whichever interface the caller returns.
    // New delegates must pass through here, or GiveBack would take the count below zero.
    template <class T> T* HandOut(T* p)
    {
        ++m_iOutstanding;
        return p;
    }
    // Null is refused and not counted. Anything else is deleted through the common base, which
    // relies on a virtual destructor there, so a pointer may be given back once only.
    bool GiveBack(nolvek::IAbstractEntity* p)
    {
        if (!p)
            return false;
        --m_iOutstanding;
        delete p;
        return true;
    }
    SFakePanel* FindPanel(nolvek::ID id)
    {
        for (SFakePanel& panel : m_panels)
        {
            if (panel.id == id && !panel.bDeleted)
                return &panel;
        }
        return nullptr;
    }
    // Compares row IDs and never numbers: with an area {203, 3, "Floor"} alone in the manager, 203
    // finds it and 3 gives null. A miss hands nothing out.
    template <class T> T* Find(std::vector<SFakeElement> SFakePanel::*pList, nolvek::ID id)
    {
        for (SFakePanel& panel : m_panels)
        {
            for (SFakeElement& element : panel.*pList)
            {
                if (element.id == id)
                    return HandOut(new T(panel, element));
            }
        }
        return nullptr;
    }

    // A deque: panels stay where they are while more are added.
    std::deque<SFakePanel> m_panels;
    // Atomic so that delegates can be taken and returned on one thread while the test reads the
    // count on another. The panel list itself has no lock.
    std::atomic<int> m_iOutstanding{0};
    std::atomic<nolvek::IAbstractCorvaneDeviceManagerObserver*> m_pObserver{nullptr};
};

} // namespace FakeHost

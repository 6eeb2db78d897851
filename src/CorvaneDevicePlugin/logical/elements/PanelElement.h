#pragma once
// CPanelElement<TDerived, TObserver> is what a zone, an area and an output of a panel have in
// common: the element's name and number on the panel, its state flag, the text the panel data
// gave it, its link to the owning panel (CCorvaneDeviceElement), the host's observers of it
// (TObserver), and the one way changes reach them. Each element class derives from it with itself
// as TDerived and adds its own fields and its command:
//
//   class CZone : public CPanelElement<CZone, nolvek::IAbstractRegionObserver>
//   {
//       ...
//       friend class CPanelElement<CZone, nolvek::IAbstractRegionObserver>;
//       bool StoreRow(const std::string& strName, int iNo) const; // the hook: the Zone row
//   };
//   bool CZone::Bypass(int iValue)
//   {
//       return SendCommand([&](CCorvaneDevice& panel, int iNo) { return panel.SendOmitInput(iNo, iValue); });
//   }
//
// What the derived class supplies: StoreRow (Modify writes the element's row through the
// element's own session, with whatever else the row holds) and its command through SendCommand.
// How a Param names the element and which observer operation is called come from TObserver
// (CElementObserverTraits).
//
// Every change reaches the observers as a task posted to the host's notification loop
// (PostNotification); a change to the value already held posts nothing. Names are kept as the
// rows store them: Modify cuts a name to 63 bytes on a UTF-8 character boundary, so the name in
// memory is the one a restart reads back, and a rename that could not be stored changes nothing.
//
// Why queued notifications never reach freed memory although the runnable-method factory is a
// member of this base and not the last member of the derived object: the factory is private and
// binds only NotifyObservers of this class, which reads nothing but the observer list (a member
// declared before the factory, so freed after it); the Param a task carries is a copy made when
// the change was posted. So no task touches a member of the derived class. The factory is this
// class's last member and is revoked first in its destructor, before the observer list goes. And
// elements are counted: a task calls only through a reference it adds while the count is not
// zero, so no call begins once destruction has begun, and a call under way holds destruction off.
//
// Thread rules: the getters and observer registration from any thread (fields under a small lock,
// numbers and flags atomic). Construction, SetState, SetPanelText, SetPanelItem, Modify, NotifyInfo
// and the commands on the user-interface thread; Invalidate from any thread. The last release on
// any thread deletes the element on the user-interface thread (CEntity).

#include "logical/DatabaseSession/FixedText.h"
#include "logical/Entity.h"
#include "logical/ObserverList.h"
#include "logical/PostNotification.h"
#include "logical/WriteFailure.h"
#include "logical/elements/CorvaneDeviceElement.h"
#include "logical/elements/ElementObserverTraits.h"
#include "logical/messages/PanelDataMessage.h"

#include <Base/Error.h>
#include <Base/NonThreadSafe.h>
#include <Base/ScopedRunnableMethodFactory.h>

#include <nolvek/ID.h>

#include <QJsonObject>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

namespace CorvaneDevicePlugin
{

template <class TDerived, class TObserver>
class CPanelElement : public CEntity, public CCorvaneDeviceElement, private Base::CNonThreadSafe
{
public:
    using IObserver = TObserver;

    // Clears the valid flag and tells the observers (kind 1000), once.
    void Invalidate() override
    {
        if (!ClearValid())
            return;
        Post(ElementParam(IObserver::kInvalidated));
    }

    // Clears the valid flag telling nobody: the registry let the panel go (Unload), which it tells
    // nobody either. The element then writes nothing, like a removed one.
    void InvalidateQuietly() { ClearValid(); }

    // Kind 0 when the flag becomes true, 1 when it becomes false; nothing when unchanged.
    void SetState(bool bState)
    {
        if (m_bState.exchange(bState) == bState)
            return;
        Post(ElementParam(bState ? IObserver::kStateOn : IObserver::kStateOff));
    }

    // Writes the element's row and posts kind 2 when the name or the number changed; nothing when
    // neither did (true). False with last error (0, 1) when the row could not be written, and with
    // (0, 2) for an element its panel removed: nothing changes then.
    bool Modify(const std::string& strName, int iNo)
    {
        if (!RefuseIfInvalid())
            return false;
        const std::string strCut = CutUtf8(strName, kNameBytes);
        const bool bName = strCut != GetName();
        const bool bNo = iNo != m_iNo.load();
        if (!bName && !bNo)
            return true;
        // A rename that a restart would undo is no rename.
        if (!Derived().StoreRow(strCut, iNo))
            return WriteFailed();
        {
            std::lock_guard<std::mutex> lock(m_fieldsMutex);
            m_strName = strCut;
        }
        m_iNo.store(iNo);
        NotifyInfo();
        return true;
    }

    // Kind 2 with the current name and number (the panel data refreshed them).
    void NotifyInfo() { Post(InfoParam(IObserver::kInfoChanged)); }

    void SetPanelText(const std::string& strPanelText)
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        m_strPanelText = strPanelText;
        m_panelItem = QJsonObject();
        m_bTextOfItem = false;
        m_bTextBuilt = false;
    }

    // The text of a panel-data item (CPanelDataMessage::ItemText). Building it costs more than
    // parsing the message, and the text is read far more rarely than passes arrive: the item is
    // kept, and its text built at the first read after it changed, by the reader (a first pass of
    // hundreds of zones would otherwise build every text on the user-interface thread at once).
    // Every pass repeats every item, mostly unchanged: an equal item changes nothing. Equal items
    // give equal texts: the text is written from the item's keys and values alone.
    void SetPanelItem(const QJsonObject& item)
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        if (m_bTextOfItem && item == m_panelItem)
            return;
        m_panelItem = item;
        m_bTextOfItem = true;
        m_bTextBuilt = false;
    }

    std::string GetName() const
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        return m_strName;
    }
    int GetNo() const { return m_iNo.load(); }
    bool GetState() const { return m_bState.load(); }
    std::string GetPanelText() const
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        return PanelTextLocked();
    }
    // Asks the processor for the element's fields that a record reads (its ID, its link to its
    // panel, its name and numbers), so that they arrive together rather than one cache miss after
    // another: the host resolves an element by ID for every alarm it shows.
    void Prefetch() const
    {
        __builtin_prefetch(static_cast<const CEntity*>(this));
        __builtin_prefetch(&m_fieldsMutex);
        __builtin_prefetch(&m_strName);
        __builtin_prefetch(&m_iNo);
    }

    // fnRead(name) under the name's lock: a record takes it over without a copy of its own.
    template <class FnRead> void ReadName(FnRead&& fnRead) const
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        fnRead(static_cast<const std::string&>(m_strName));
    }
    // fnRead(name, panel text) under one hold of their lock: the host's records take both.
    template <class FnRead> void ReadNameAndPanelText(FnRead&& fnRead) const
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        fnRead(m_strName, PanelTextLocked());
    }

    bool AddObserver(IObserver* pObserver) { return m_observers.AddObserver(pObserver); }
    bool RemoveObserver(IObserver* pObserver) { return m_observers.RemoveObserver(pObserver); }
    bool RemoveObserverAndWait(IObserver* pObserver) { return m_observers.RemoveObserverAndWait(pObserver); }

protected:
    using Param = typename IObserver::Param;

    // pDevice is the owning panel (not counted; it detaches the element before it goes), or null.
    CPanelElement(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
                  const std::string& strPanelText)
        : CEntity(id), CCorvaneDeviceElement(pDevice), m_strName(strName), m_iNo(iNo),
          m_strPanelText(strPanelText), m_factory(this)
    {
    }

    ~CPanelElement() override
    {
        // Queued notifications become no-ops before anything they could reach is freed.
        m_factory.RevokeAll();
    }

    // The kind, with the element named as TObserver knows it; no name, no number.
    Param ElementParam(int iKind) const
    {
        Param param;
        CElementObserverTraits<IObserver>::NameElement(param, GetID());
        param.iKind = iKind;
        return param;
    }

    // The kind with the current name and number.
    Param InfoParam(int iKind) const
    {
        Param param = ElementParam(iKind);
        param.strName = GetName();
        param.iNo = m_iNo.load();
        param.iValue = 0;
        return param;
    }

    void Post(const Param& param) { PostNotification(m_factory, &CPanelElement::NotifyObservers, param); }

    // Every command's preamble: fnSend(panel, number) with the panel's command timer restarted;
    // without a panel false with last error (0, 2). The panel is counted, and used after the
    // element's lock is released: the command may take a while and must not hold off the panel's
    // detach.
    template <class FnSend> bool SendCommand(FnSend&& fnSend) const
    {
        // Reached through TDerived so that the panel's class need be complete only where the
        // command is compiled (the panel's header includes the elements').
        const auto srDevice = Derived().GetDevice();
        if (!srDevice)
        {
            Base::Error::SetLastError({0, 2});
            return false;
        }
        srDevice->RestartCommandTimer();
        return std::forward<FnSend>(fnSend)(*srDevice, m_iNo.load());
    }

private:
    const std::string& PanelTextLocked() const
    {
        if (m_bTextOfItem && !m_bTextBuilt)
        {
            m_strPanelText = CPanelDataMessage::ItemText(m_panelItem);
            m_bTextBuilt = true;
        }
        return m_strPanelText;
    }

    // What the Zone, SubSystem and AlarmOutput rows keep of a name.
    static constexpr std::size_t kNameBytes = 63;

    const TDerived& Derived() const { return static_cast<const TDerived&>(*this); }

    void NotifyObservers(const Param& param)
    {
        m_observers.Notify(CElementObserverTraits<IObserver>::kNotify, param);
    }

    mutable std::mutex m_fieldsMutex; // name, panel text, panel item
    std::string m_strName;
    std::atomic<int> m_iNo;
    std::atomic<bool> m_bState{false};
    mutable std::string m_strPanelText;
    // The item the panel text is the text of, when it is (m_bTextOfItem); m_bTextBuilt once
    // m_strPanelText holds that text.
    QJsonObject m_panelItem;
    bool m_bTextOfItem = false;
    mutable bool m_bTextBuilt = false;
    CObserverList<IObserver> m_observers;
    // Last member; see the top of this file.
    Base::CScopedRunnableMethodFactory<CPanelElement> m_factory;
};

} // namespace CorvaneDevicePlugin

#include "logical/panel/PanelPass.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/CorvaneTraceLogging.h"
#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneEventTriggerCameraSession.h"
#include "logical/DatabaseSession/ZoneSession.h"
#include "logical/panel/CorvaneDevice.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace CorvaneDevicePlugin
{

using IObserver = nolvek::IAbstractCorvaneDeviceObserver;
using AreaRef = CCorvaneDevice::AreaRef;
using ZoneRef = CCorvaneDevice::ZoneRef;
using OutputRef = CCorvaneDevice::OutputRef;

namespace
{

using Item = CPanelDataMessage::Item;

// The first element in the panel's order for each number (what FindByNo answers), so that a list
// of hundreds of items is matched in one walk rather than one walk per item. A sorted array, not a
// hash map: one allocation instead of one per element, on every message of every pass.
template <class TElement> class CFirstByNumber
{
public:
    using Ref = Base::CScopedRefptr<TElement>;

    explicit CFirstByNumber(const CElementList<TElement>& list)
    {
        list.Read(
            [&](const typename CElementList<TElement>::Content& content)
            {
                m_vecByNo.reserve(content.vecOrdered.size());
                for (const Ref& sr : content.vecOrdered)
                    m_vecByNo.emplace_back(sr->GetNo(), sr);
            });
        // Stable, so that the first of a number in the panel's order is the one kept.
        std::stable_sort(m_vecByNo.begin(), m_vecByNo.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
        m_vecByNo.erase(std::unique(m_vecByNo.begin(), m_vecByNo.end(),
                                    [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                        m_vecByNo.end());
    }

    // The element, or null.
    TElement* Find(int iNo) const
    {
        const auto it = std::lower_bound(m_vecByNo.begin(), m_vecByNo.end(), iNo,
                                         [](const Entry& entry, int i) { return entry.first < i; });
        return it != m_vecByNo.end() && it->first == iNo ? it->second.get() : nullptr;
    }

private:
    using Entry = std::pair<int, Ref>;
    std::vector<Entry> m_vecByNo; // counted: the elements stay alive while this is in use
};

// An update: the first element with an item's number takes the item's text and tells its
// observers (kind 2); items of no element are dropped.
template <class TElement>
void UpdateTexts(const CElementList<TElement>& list, const std::vector<Item>& vecItems)
{
    const CFirstByNumber<TElement> byNo(list);
    for (const Item& item : vecItems)
    {
        TElement* pElement = byNo.Find(item.iNo);
        if (!pElement)
            continue;
        pElement->SetPanelItem(item.object);
        pElement->NotifyInfo();
    }
}

// A full list: every reported element that exists takes its item's text and is on; the items of
// no element are answered, in list order, to be created.
template <class TElement>
std::vector<const Item*> TakeReported(const CElementList<TElement>& list, const std::vector<Item>& vecItems)
{
    const CFirstByNumber<TElement> byNo(list);
    std::vector<const Item*> vecNew;
    for (const Item& item : vecItems)
    {
        TElement* pElement = byNo.Find(item.iNo);
        if (!pElement)
        {
            vecNew.push_back(&item);
            continue;
        }
        // The text first: an observer that hears "on" may read it.
        pElement->SetPanelItem(item.object);
        pElement->SetState(true);
    }
    return vecNew;
}

template <class TElement> void NoteNumbers(CElementList<TElement>& list, const std::vector<Item>& vecItems)
{
    list.ChangeNumbersSeen(
        [&](std::vector<int>& vecSeen)
        {
            for (const Item& item : vecItems)
                vecSeen.push_back(item.iNo);
        });
}

// A new element's name as its row keeps it (63 bytes, whole characters), so that memory and row
// agree from the start and a rename to the same name writes nothing.
std::string ElementName(const Item& item)
{
    constexpr size_t kNameBytes = 63;
    return CutUtf8(CPanelDataMessage::ItemName(item.object), kNameBytes);
}

// The ID to count new elements up from: above every row of the table and every element in memory,
// so that a new element never shares an ID with one whose row is gone but which the panels still
// show (its row deleted by hand, or never written because the database failed).
nolvek::ID CountFrom(int iTableMax, nolvek::ID idMemoryMax)
{
    return std::max(iTableMax > 0 ? static_cast<nolvek::ID>(iTableMax) : nolvek::ID(0), idMemoryMax);
}

} // namespace

template <class TElement>
nolvek::ID CPanelPass::HighestIdInMemory(CElementList<TElement> CCorvaneDevice::*pList) const
{
    nolvek::ID idMax = 0;
    auto scan = [&](const CCorvaneDevice& panel)
    {
        (panel.*pList)
            .Read(
                [&](const typename CElementList<TElement>::Content& content)
                {
                    if (!content.mapByID.empty())
                        idMax = std::max(idMax, content.mapByID.rbegin()->first);
                });
    };
    // This panel may not be registered (yet, or in tests); element IDs are unique across panels.
    scan(m_panel);
    std::vector<Base::CScopedRefptr<CCorvaneDevice>> vecPanels;
    CCorvaneDeviceManager::Instance()->GetDevices(vecPanels);
    for (const Base::CScopedRefptr<CCorvaneDevice>& srPanel : vecPanels)
        if (srPanel.get() != &m_panel)
            scan(*srPanel);
    return idMax;
}

bool CPanelPass::Take(const QByteArray& data)
{
    qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  OnHomeControlData---%s----",
            m_panel.GetLoginSettings().LoginAddress.c_str(), data.constData());
    // Names and texts are built only for the items that need them: new ones, and changed ones.
    const CPanelDataMessage message = CPanelDataMessage::Parse(data, CPanelDataMessage::EItems::kDeferred);
    using EType = CPanelDataMessage::EType;
    switch (message.GetType())
    {
    case EType::kUndefined:
        qCDebug(lcCorvaneTrace, "[kelvo]ID:%s  OnHomeControlData isUndefined",
                m_panel.GetLoginSettings().LoginAddress.c_str());
        return false;
    case EType::kOther:
        return false;
    case EType::kLog:
        TakeLog(message);
        return false;
    case EType::kArea:
    case EType::kInput:
    case EType::kOutput:
        if (message.IsUpdate())
        {
            // Texts only: no row, no state, nothing created or removed.
            if (message.GetType() == EType::kArea)
                UpdateTexts(m_panel.m_areas, message.GetItems());
            else if (message.GetType() == EType::kInput)
                UpdateTexts(m_panel.m_zones, message.GetItems());
            else
                UpdateTexts(m_panel.m_outputs, message.GetItems());
            return false;
        }
        break;
    case EType::kPanel:
    case EType::kUser:
        break;
    }
    // One transaction for the message, opened at its first write (BeginMessageWrites): a first pass
    // of hundreds of zones is then one commit (one sync of the file), not one per row. An element
    // whose row could not be stored is not kept (FinishMessageWrites): the next full pass creates
    // it again, rather than showing until the next start an element that a restart loses with its
    // settings.
    switch (message.GetType())
    {
    case EType::kPanel:
        TakePanel(message);
        break;
    case EType::kArea:
        TakeAreas(message);
        break;
    case EType::kInput:
        TakeInputs(message);
        break;
    case EType::kOutput:
        TakeOutputs(message);
        break;
    case EType::kUser:
        TakeUser(message);
        break;
    default:
        break;
    }
    FinishMessageWrites();
    return std::exchange(m_bImportDue, false);
}

bool CPanelPass::BeginMessageWrites()
{
    if (!m_messageTransaction)
        m_messageTransaction.emplace();
    return m_messageTransaction->IsActive();
}

void CPanelPass::FinishMessageWrites()
{
    NewElements created = std::move(m_created);
    m_created = NewElements();
    if (!m_messageTransaction)
        return;
    const bool bStored = m_messageTransaction->Commit();
    m_messageTransaction.reset();
    if (bStored)
        return;
    // Rolled back: none of the rows of the elements this message created exists.
    DropCreated(m_panel.m_areas, created.vecAreas, IObserver::kAreaRemoved);
    DropCreated(m_panel.m_zones, created.vecZones, IObserver::kZoneRemoved);
    DropCreated(m_panel.m_outputs, created.vecOutputs, IObserver::kOutputRemoved);
}

template <class TElement>
void CPanelPass::DropCreated(CElementList<TElement>& list,
                             const std::vector<Base::CScopedRefptr<TElement>>& vecGone, int iKind)
{
    if (vecGone.empty())
        return;
    list.Remove(vecGone);
    for (const Base::CScopedRefptr<TElement>& sr : vecGone)
        m_panel.DropElement(sr, iKind);
}

void CPanelPass::TakePanel(const CPanelDataMessage& message)
{
    if (const std::optional<std::string>& strText = message.GetPanelText())
    {
        std::lock_guard<std::mutex> lock(m_panel.m_fieldsMutex);
        m_panel.m_strPanelText = *strText;
    }
    // Areas beyond the count go from the end of the panel's order (creation order, kept across
    // restarts). Only a count that is a number counts: a malformed one removes nothing.
    if (const std::optional<int> iCount = message.GetAreaCount())
    {
        const std::vector<AreaRef> vecGone = m_panel.m_areas.TakeBeyond(static_cast<size_t>(*iCount));
        if (!vecGone.empty())
            BeginMessageWrites();
        for (const AreaRef& srArea : vecGone)
            m_panel.RemoveArea(srArea);
    }
    // A new pass: nothing reported yet.
    m_panel.m_zones.ChangeNumbersSeen([](std::vector<int>& vecSeen) { vecSeen.clear(); });
    m_panel.m_outputs.ChangeNumbersSeen([](std::vector<int>& vecSeen) { vecSeen.clear(); });
    m_eZonePass = EPassList::kAwaited;
    m_eOutputPass = EPassList::kAwaited;
    m_panel.PostDeviceNotification(m_panel.MakeParam(IObserver::kPanelData));
}

void CPanelPass::TakeAreas(const CPanelDataMessage& message)
{
    CreateAreas(TakeReported(m_panel.m_areas, message.GetItems()));
}

CPanelPass::EPassList CPanelPass::NextPassState(EPassList eNow, bool bFullList)
{
    // A list that claims to be whole but is not (an item naming no element) spoils the pass: the
    // numbers seen cannot tell which elements the panel no longer has.
    if (!bFullList)
        return EPassList::kSpoiled;
    return eNow == EPassList::kAwaited ? EPassList::kArrived : eNow;
}

void CPanelPass::TakeInputs(const CPanelDataMessage& message)
{
    const NewItems vecNew = TakeReported(m_panel.m_zones, message.GetItems());
    CreateZones(vecNew);
    NoteNumbers(m_panel.m_zones, message.GetItems());
    m_eZonePass = NextPassState(m_eZonePass, message.IsFullList());
}

void CPanelPass::TakeOutputs(const CPanelDataMessage& message)
{
    // The host is asked once the message's writes are committed: no host call runs inside the
    // plug-in's transaction (a host that waits there for a thread that runs a statement would
    // never return).
    if (m_panel.m_bImportToGroup.exchange(false))
        m_bImportDue = true;
    // The zones this pass's full "input" list left out; a pass without one removes none.
    if (m_eZonePass == EPassList::kArrived)
    {
        const std::vector<ZoneRef> vecGone = m_panel.m_zones.TakeUnreported();
        if (!vecGone.empty())
            BeginMessageWrites();
        for (const ZoneRef& srZone : vecGone)
            m_panel.RemoveZone(srZone);
        m_eZonePass = EPassList::kReconciled;
    }
    const NewItems vecNew = TakeReported(m_panel.m_outputs, message.GetItems());
    CreateOutputs(vecNew);
    NoteNumbers(m_panel.m_outputs, message.GetItems());
    m_eOutputPass = NextPassState(m_eOutputPass, message.IsFullList());
}

void CPanelPass::TakeLog(const CPanelDataMessage& message)
{
    IObserver::Param param = m_panel.MakeParam(IObserver::kEventLog);
    param.strText = message.GetLogText();
    m_panel.PostDeviceNotification(param);
}

void CPanelPass::TakeUser(const CPanelDataMessage& message)
{
    // Areas are named by their number on the panel, as in the "area" lists. Status bits the host
    // replaced with a shorter sequence are not written past their end.
    const CFirstByNumber<CSubSystem> byNo(m_panel.m_areas);
    auto setBit = [&](const std::vector<int>& vecNumbers, size_t uPosition)
    {
        for (int iNo : vecNumbers)
        {
            CSubSystem* pArea = byNo.Find(iNo);
            if (!pArea)
                continue;
            std::vector<bool> vecBits = pArea->GetStatusBits();
            if (vecBits.size() <= uPosition)
                continue;
            vecBits[uPosition] = true;
            pArea->SetStatusBits(vecBits);
        }
    };
    setBit(message.GetSetAreas(), 0);
    setBit(message.GetUnsetAreas(), 1);

    // The outputs this pass's full "output" list left out; a pass without one removes none.
    if (m_eOutputPass == EPassList::kArrived)
    {
        const std::vector<OutputRef> vecGone = m_panel.m_outputs.TakeUnreported();
        if (!vecGone.empty())
            BeginMessageWrites();
        for (const OutputRef& srOutput : vecGone)
            m_panel.RemoveOutput(srOutput);
        m_eOutputPass = EPassList::kReconciled;
    }

    m_panel.OnPassEnded();
}

void CPanelPass::CreateAreas(const NewItems& vecNew)
{
    int iTableMax = 0;
    // Counting from 0 after a failed read would reuse IDs: nothing is created then; the next pass
    // tries again.
    if (vecNew.empty() || !BeginMessageWrites())
        return;
    if (!SubSystemSession::GetMaxID(iTableMax))
        return;
    nolvek::ID idNext = CountFrom(iTableMax, HighestIdInMemory(&CCorvaneDevice::m_areas));
    const int iDeviceID = static_cast<int>(m_panel.GetID());
    std::vector<AreaRef> vecCreated;
    vecCreated.reserve(vecNew.size());
    for (const Item* pItem : vecNew)
    {
        ++idNext;
        SubSystemInfo row;
        row.ID = static_cast<int32_t>(idNext);
        row.DeviceID = iDeviceID;
        const std::string strName = ElementName(*pItem);
        CopyToField(row.Name, strName);
        row.No = pItem->iNo;
        row.Visible = true;
        if (!SubSystemSession::Insert(row))
            continue; // the next pass tries again
        vecCreated.emplace_back(new CSubSystem(idNext, strName, pItem->iNo, &m_panel, true, std::string()));
        vecCreated.back()->SetPanelItem(pItem->object);
    }
    m_panel.m_areas.Append(vecCreated);
    m_created.vecAreas.insert(m_created.vecAreas.end(), vecCreated.begin(), vecCreated.end());
    for (const AreaRef& srArea : vecCreated)
    {
        IObserver::Param param = m_panel.MakeParam(IObserver::kAreaAdded);
        param.iElementID = static_cast<int32_t>(srArea->GetID());
        m_panel.PostDeviceNotification(param);
        srArea->SetState(true);
    }
}

void CPanelPass::CreateZones(const NewItems& vecNew)
{
    // The trace shows where counting starts, also when nothing is new.
    if (vecNew.empty() && !lcCorvaneTrace().isDebugEnabled())
        return;
    if (!vecNew.empty() && !BeginMessageWrites())
        return;
    int iTableMax = 0;
    if (!ZoneSession::GetMaxID(iTableMax))
        return;
    const nolvek::ID idBase = CountFrom(iTableMax, HighestIdInMemory(&CCorvaneDevice::m_zones));
    qCDebug(lcCorvaneTrace, "MAX Zone:%u", static_cast<unsigned>(idBase));
    if (vecNew.empty())
        return;
    // Linkage rows that an older version left under the IDs about to be used (it kept them when it
    // removed zones) would give the new zones old settings. Every new ID is above idBase.
    ZoneEventTriggerCameraSession::DeleteByZoneAbove(static_cast<int>(idBase));
    ZoneEventSession::DeleteByZoneAbove(static_cast<int>(idBase));
    int iLinkageRow = 0;
    const bool bLinkageRows = ZoneEventSession::GetMaxID(iLinkageRow);

    nolvek::ID idNext = idBase;
    const int iDeviceID = static_cast<int>(m_panel.GetID());
    std::vector<ZoneRef> vecCreated;
    vecCreated.reserve(vecNew.size());
    for (const Item* pItem : vecNew)
    {
        ++idNext;
        const int iZoneID = static_cast<int>(idNext);
        ZoneInfo row;
        row.ID = iZoneID;
        row.DeviceID = iDeviceID;
        const std::string strName = ElementName(*pItem);
        CopyToField(row.Name, strName);
        row.No = pItem->iNo;
        if (!ZoneSession::Insert(row))
            continue; // the next pass tries again
        // Without a readable row count the zone gets no linkage row rather than one that may
        // already belong to another zone.
        CZoneEvent::SettingMap mapLinkage;
        if (bLinkageRows)
            CZoneEvent::CreateDefault(iZoneID, ++iLinkageRow, mapLinkage);
        vecCreated.emplace_back(
            new CZone(idNext, strName, pItem->iNo, &m_panel, std::move(mapLinkage), std::string()));
        vecCreated.back()->SetPanelItem(pItem->object);
    }
    m_panel.m_zones.Append(vecCreated);
    m_created.vecZones.insert(m_created.vecZones.end(), vecCreated.begin(), vecCreated.end());
    for (const ZoneRef& srZone : vecCreated)
    {
        IObserver::Param param = m_panel.MakeParam(IObserver::kZoneAdded);
        param.iElementID = static_cast<int32_t>(srZone->GetID());
        m_panel.PostDeviceNotification(param);
        srZone->SetState(true);
    }
}

void CPanelPass::CreateOutputs(const NewItems& vecNew)
{
    int iTableMax = 0;
    if (vecNew.empty() || !BeginMessageWrites())
        return;
    if (!AlarmOutputSession::GetMaxID(iTableMax))
        return;
    nolvek::ID idNext = CountFrom(iTableMax, HighestIdInMemory(&CCorvaneDevice::m_outputs));
    const int iDeviceID = static_cast<int>(m_panel.GetID());
    std::vector<OutputRef> vecCreated;
    vecCreated.reserve(vecNew.size());
    for (const Item* pItem : vecNew)
    {
        ++idNext;
        AlarmOutputInfo row;
        row.ID = static_cast<int32_t>(idNext);
        row.DeviceID = iDeviceID;
        const std::string strName = ElementName(*pItem);
        CopyToField(row.Name, strName);
        row.No = pItem->iNo;
        if (!AlarmOutputSession::Insert(row))
            continue; // the next pass tries again
        vecCreated.emplace_back(new CAlarmOutput(idNext, strName, pItem->iNo, &m_panel, std::string()));
        vecCreated.back()->SetPanelItem(pItem->object);
    }
    m_panel.m_outputs.Append(vecCreated);
    m_created.vecOutputs.insert(m_created.vecOutputs.end(), vecCreated.begin(), vecCreated.end());
    for (const OutputRef& srOutput : vecCreated)
    {
        IObserver::Param param = m_panel.MakeParam(IObserver::kOutputAdded);
        param.iElementID = static_cast<int32_t>(srOutput->GetID());
        m_panel.PostDeviceNotification(param);
        srOutput->SetState(true);
    }
}

} // namespace CorvaneDevicePlugin

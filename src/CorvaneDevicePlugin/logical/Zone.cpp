/*
 * Holds one zone of a panel, with the same pattern for each change: settle whether anything
 * differs, store it, then post a notice that NotifyObservers later delivers. Modify writes the row
 * before the fields, so memory does not run ahead of what a restart reads. Alarm linkage is passed
 * straight to m_linkage, and Bypass to the owning panel, which may already be gone. Name and panel
 * text are read and written under m_fieldsMutex.
 */
#include "logical/Zone.h"

#include "logical/CorvaneDevice.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/ZoneSession.h"
#include "logical/PostNotification.h"

#include <Base/Error.h>

#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{
// What the Zone row keeps of a name.
constexpr size_t kNameBytes = 63;
} // namespace

CZone::CZone(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
             CZoneEvent::SettingMap mapLinkage, const std::string& strPanelText)
    : CEntity(id), CCorvaneDeviceElement(pDevice), m_strName(strName), m_iNo(iNo),
      m_strPanelText(strPanelText), m_linkage(id, std::move(mapLinkage)), m_factory(this)
{
}

CZone::~CZone()
{
    // Queued notifications become no-ops before anything they could reach is freed.
    m_factory.RevokeAll();
}

void CZone::Invalidate()
{
    if (!ClearValid())
        return;
    // State and invalidation notices carry just the region ID and the kind; the name and number
    // are filled in by NotifyInfo alone.
    IObserver::Param param;
    param.strRegionID = GetRegionID();
    param.iKind = IObserver::kInvalidated;
    Post(param);
}

void CZone::SetState(bool bState)
{
    if (m_bState.exchange(bState) == bState)
        return;
    IObserver::Param param;
    param.strRegionID = GetRegionID();
    param.iKind = bState ? IObserver::kStateOn : IObserver::kStateOff;
    Post(param);
}

bool CZone::Modify(const std::string& strName, int iNo)
{
    // Compared and stored in its cut form. A name of 62 ASCII bytes followed by a two-byte
    // character is 64 bytes long; cutting at 63 would split that character, so 62 bytes remain.
    const std::string strCut = CutUtf8(strName, kNameBytes);
    const bool bName = strCut != GetName();
    const bool bNo = iNo != m_iNo.load();
    if (!bName && !bNo)
        return true;
    // A rename that a restart would undo is no rename.
    if (!ZoneSession::Update(strCut, iNo, static_cast<int>(GetID())))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        m_strName = strCut;
    }
    // Name and number change one after the other, so a reader on another thread may briefly see
    // the new name with the old number. NotifyInfo follows both, which gives observers the
    // matching pair.
    m_iNo.store(iNo);
    NotifyInfo();
    return true;
}

void CZone::NotifyInfo()
{
    IObserver::Param param;
    param.strRegionID = GetRegionID();
    param.iKind = IObserver::kInfoChanged;
    param.strName = GetName();
    param.iNo = m_iNo.load();
    param.iValue = 0;
    Post(param);
}

// Replaces the text without posting; a caller that wants observers to hear of refreshed panel data
// calls NotifyInfo itself.
void CZone::SetPanelText(const std::string& strPanelText)
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    m_strPanelText = strPanelText;
}

bool CZone::Bypass(int iValue)
{
    // Counted, and used after the element's lock is released: the command may take a while and
    // must not hold off the panel's detach.
    const Base::CScopedRefptr<CCorvaneDevice> srDevice = GetDevice();
    if (!srDevice)
    {
        Base::Error::SetLastError({0, 2});
        return false;
    }
    // The order matters: the timer restarts even when SendOmitInput then answers false.
    srDevice->RestartCommandTimer();
    return srDevice->SendOmitInput(m_iNo.load(), iValue);
}

std::string CZone::GetName() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strName;
}

std::string CZone::GetPanelText() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strPanelText;
}

std::string CZone::GetRegionID() const
{
    return std::to_string(GetID());
}

bool CZone::GetEventConfig(nolvek::ZoneEventConfig& record, int iEventType) const
{
    return m_linkage.GetEventConfig(record, iEventType);
}

bool CZone::SetEventConfig(int iEventType, const nolvek::ZoneEventConfig& record)
{
    return m_linkage.SetEventConfig(iEventType, record);
}

bool CZone::AddObserver(IObserver* pObserver)
{
    return m_observers.AddObserver(pObserver);
}

bool CZone::RemoveObserver(IObserver* pObserver)
{
    return m_observers.RemoveObserver(pObserver);
}

bool CZone::RemoveObserverAndWait(IObserver* pObserver)
{
    return m_observers.RemoveObserverAndWait(pObserver);
}

void CZone::Post(const IObserver::Param& param)
{
    PostNotification(m_factory, &CZone::NotifyObservers, param);
}

// Runs as the posted task, not inside the call that made the change, so an observer's work does
// not delay SetState or Modify.
void CZone::NotifyObservers(const IObserver::Param& param)
{
    m_observers.Notify(&IObserver::UpdateRegionState, param);
}

} // namespace CorvaneDevicePlugin

/*
 * Holds one area of a panel in memory, keeps its row in step and tells observers what changed.
 * Modify and SetVisible write the row first and touch the fields only once that has succeeded, so
 * a refused write leaves the old values standing. Changes worth telling go through Post, whose
 * task later runs NotifyObservers; SetVisible and SetPanelText post nothing. The strings and
 * status bits are guarded by m_fieldsMutex, while number and flags are atomic. Arm runs the other
 * way, from the host to the owning panel.
 */
#include "logical/SubSystem.h"

#include "logical/CorvaneDevice.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/PostNotification.h"

#include <Base/Error.h>

namespace CorvaneDevicePlugin
{

namespace
{
// What the SubSystem row keeps of a name.
constexpr size_t kNameBytes = 63;
} // namespace

CSubSystem::CSubSystem(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
                       bool bVisible, const std::string& strPanelText)
    : CEntity(id), CCorvaneDeviceElement(pDevice), m_strName(strName), m_iNo(iNo),
      m_strPanelText(strPanelText), m_bVisible(bVisible), m_factory(this)
{
}

CSubSystem::~CSubSystem()
{
    // Queued notifications become no-ops before anything they could reach is freed.
    m_factory.RevokeAll();
}

void CSubSystem::Invalidate()
{
    // A false answer from ClearValid ends the call here, which keeps a repeated Invalidate from
    // posting a second notice.
    if (!ClearValid())
        return;
    IObserver::Param param;
    param.idElement = GetID();
    param.iKind = IObserver::kInvalidated;
    Post(param);
}

void CSubSystem::SetState(bool bState)
{
    // Swapping and comparing in one atomic step lets just one of two racing calls see the change:
    // with false held, two calls of SetState(true) post kStateOn once.
    if (m_bState.exchange(bState) == bState)
        return;
    IObserver::Param param;
    param.idElement = GetID();
    param.iKind = bState ? IObserver::kStateOn : IObserver::kStateOff;
    Post(param);
}

bool CSubSystem::Modify(const std::string& strName, int iNo)
{
    // The cut comes before the comparison because the name held is already a cut one. A 70-byte
    // ASCII name whose first 63 bytes equal the current name counts as unchanged, so with the same
    // number nothing is written or posted.
    const std::string strCut = CutUtf8(strName, kNameBytes);
    const bool bName = strCut != GetName();
    const bool bNo = iNo != m_iNo.load();
    if (!bName && !bNo)
        return true;
    // A rename that a restart would undo is no rename.
    if (!SubSystemSession::Update(strCut, iNo, m_bVisible.load(), static_cast<int>(GetID())))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        m_strName = strCut;
    }
    m_iNo.store(iNo);
    NotifyInfo();
    return true;
}

void CSubSystem::NotifyInfo()
{
    Post(InfoParam(IObserver::kInfoChanged));
}

void CSubSystem::SetPanelText(const std::string& strPanelText)
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    m_strPanelText = strPanelText;
}

void CSubSystem::SetStatusBits(const std::vector<bool>& vecBits)
{
    {
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        if (vecBits == m_vecStatusBits)
            return;
        m_vecStatusBits = vecBits;
    }
    // Posted outside the block above because InfoParam reads the name through GetName, which takes
    // m_fieldsMutex again; that mutex is not recursive, so calling this with the lock held would
    // deadlock.
    Post(InfoParam(IObserver::kStatusBitsChanged));
}

bool CSubSystem::SetVisible(bool bVisible)
{
    if (bVisible == m_bVisible.load())
        return true;
    // The host's choice to hide an area must survive a restart, so it is written now rather than
    // with the next rename.
    if (!SubSystemSession::Update(GetName(), m_iNo.load(), bVisible, static_cast<int>(GetID())))
        return false;
    // Set last, so that after a refused write the flag still differs from the wanted value and the
    // same call tries the write again instead of returning early.
    m_bVisible.store(bVisible);
    return true;
}

bool CSubSystem::Arm(bool bArm, int iMode)
{
    // Counted, and used after the element's lock is released: the command may take a while and
    // must not hold off the panel's detach.
    const Base::CScopedRefptr<CCorvaneDevice> srDevice = GetDevice();
    if (!srDevice)
    {
        Base::Error::SetLastError({0, 2});
        return false;
    }
    // Restarted before the send, so a command that is then refused has restarted the timer too.
    srDevice->RestartCommandTimer();
    return srDevice->SendAreaCommand(m_iNo.load(), bArm, iMode);
}

std::string CSubSystem::GetName() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strName;
}

std::string CSubSystem::GetPanelText() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strPanelText;
}

std::vector<bool> CSubSystem::GetStatusBits() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_vecStatusBits;
}

bool CSubSystem::AddObserver(IObserver* pObserver)
{
    return m_observers.AddObserver(pObserver);
}

bool CSubSystem::RemoveObserver(IObserver* pObserver)
{
    return m_observers.RemoveObserver(pObserver);
}

bool CSubSystem::RemoveObserverAndWait(IObserver* pObserver)
{
    return m_observers.RemoveObserverAndWait(pObserver);
}

// Takes the values current at the time of the call, not those at delivery; a later rename does not
// alter a notice already built. The caller must not hold m_fieldsMutex.
CSubSystem::IObserver::Param CSubSystem::InfoParam(int iKind) const
{
    IObserver::Param param;
    param.idElement = GetID();
    param.iKind = iKind;
    param.strName = GetName();
    param.iNo = m_iNo.load();
    param.iValue = 0;
    return param;
}

void CSubSystem::Post(const IObserver::Param& param)
{
    PostNotification(m_factory, &CSubSystem::NotifyObservers, param);
}

void CSubSystem::NotifyObservers(const IObserver::Param& param)
{
    m_observers.Notify(&IObserver::UpdateCorvaneElementState, param);
}

} // namespace CorvaneDevicePlugin

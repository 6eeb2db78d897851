/*
 * Keeps one output's name, number, on/off state and panel text, and tells observers when the name,
 * number, state or validity changes. Each such change fills a Param and goes through Post to
 * NotifyObservers, which passes it to the registered observers. The texts are guarded by
 * m_fieldsMutex; number and state are atomics. Switching goes the other way, through the owning
 * panel, and leaves m_bState as it was.
 */
#include "logical/AlarmOutput.h"

#include "logical/CorvaneDevice.h"
#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/PostNotification.h"

#include <Base/Error.h>

namespace CorvaneDevicePlugin
{

namespace
{
// What the AlarmOutput row keeps of a name.
constexpr size_t kNameBytes = 63;
} // namespace

CAlarmOutput::CAlarmOutput(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
                           const std::string& strPanelText)
    : CEntity(id), CCorvaneDeviceElement(pDevice), m_strName(strName), m_iNo(iNo),
      m_strPanelText(strPanelText), m_factory(this)
{
}

CAlarmOutput::~CAlarmOutput()
{
    // Queued notifications become no-ops before anything they could reach is freed.
    m_factory.RevokeAll();
}

void CAlarmOutput::Invalidate()
{
    if (!ClearValid())
        return;
    IObserver::Param param;
    param.idElement = GetID();
    param.iKind = IObserver::kInvalidated;
    Post(param);
}

void CAlarmOutput::SetState(bool bState)
{
    // The exchange compares and stores in one step, so when two threads report the same new state
    // only one of them posts. With false stored, a first true posts kStateOn and a second true
    // returns here.
    if (m_bState.exchange(bState) == bState)
        return;
    IObserver::Param param;
    param.idElement = GetID();
    param.iKind = bState ? IObserver::kStateOn : IObserver::kStateOff;
    Post(param);
}

bool CAlarmOutput::Modify(const std::string& strName, int iNo)
{
    // Cut before comparing, so a long name whose kept part equals the current name causes neither
    // a write nor a notification.
    const std::string strCut = CutUtf8(strName, kNameBytes);
    const bool bName = strCut != GetName();
    const bool bNo = iNo != m_iNo.load();
    if (!bName && !bNo)
        return true;
    // A rename that a restart would undo is no rename.
    if (!AlarmOutputSession::Update(strCut, iNo, static_cast<int>(GetID())))
        return false;
    {
        // The lock ends with this block because NotifyInfo calls GetName, which takes the same
        // non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        m_strName = strCut;
    }
    m_iNo.store(iNo);
    NotifyInfo();
    return true;
}

void CAlarmOutput::NotifyInfo()
{
    IObserver::Param param;
    param.idElement = GetID();
    param.iKind = IObserver::kInfoChanged;
    param.strName = GetName();
    param.iNo = m_iNo.load();
    param.iValue = 0;
    Post(param);
}

// Unlike Modify, this writes no row and posts nothing.
void CAlarmOutput::SetPanelText(const std::string& strPanelText)
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    m_strPanelText = strPanelText;
}

bool CAlarmOutput::SwitchOutput(int iValue)
{
    // Counted, and used after the element's lock is released: the command may take a while and
    // must not hold off the panel's detach.
    const Base::CScopedRefptr<CCorvaneDevice> srDevice = GetDevice();
    if (!srDevice)
    {
        Base::Error::SetLastError({0, 2});
        return false;
    }
    // Restarted before sending, so a command that fails has restarted the timer too.
    srDevice->RestartCommandTimer();
    return srDevice->SendUserOutput(m_iNo.load(), iValue);
}

std::string CAlarmOutput::GetName() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strName;
}

std::string CAlarmOutput::GetPanelText() const
{
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_strPanelText;
}

bool CAlarmOutput::AddObserver(IObserver* pObserver)
{
    return m_observers.AddObserver(pObserver);
}

bool CAlarmOutput::RemoveObserver(IObserver* pObserver)
{
    return m_observers.RemoveObserver(pObserver);
}

bool CAlarmOutput::RemoveObserverAndWait(IObserver* pObserver)
{
    return m_observers.RemoveObserverAndWait(pObserver);
}

void CAlarmOutput::Post(const IObserver::Param& param)
{
    PostNotification(m_factory, &CAlarmOutput::NotifyObservers, param);
}

void CAlarmOutput::NotifyObservers(const IObserver::Param& param)
{
    m_observers.Notify(&IObserver::UpdateCorvaneElementState, param);
}

} // namespace CorvaneDevicePlugin

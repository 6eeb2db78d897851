/*
 * Keeps an area's status bits and visible flag and passes its arm command to the panel. Changed
 * status bits stay in memory and are posted to the observers, while the visible flag goes to the
 * area's row first and to memory after. Both setters refuse a removed area before they compare
 * anything.
 */
#include "logical/elements/SubSystem.h"

#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/WriteFailure.h"
#include "logical/panel/CorvaneDevice.h"

namespace CorvaneDevicePlugin
{

CSubSystem::CSubSystem(nolvek::ID id, const std::string& strName, int iNo, CCorvaneDevice* pDevice,
                       bool bVisible, const std::string& strPanelText)
    : CPanelElement(id, strName, iNo, pDevice, strPanelText), m_bVisible(bVisible)
{
}

CSubSystem::~CSubSystem() = default;

bool CSubSystem::SetStatusBits(const std::vector<bool>& vecBits)
{
    if (!RefuseIfInvalid())
        return false;
    {
        // Released before Post, because InfoParam takes the base's field lock to read the name.
        std::lock_guard<std::mutex> lock(m_statusBitsMutex);
        if (vecBits == m_vecStatusBits)
            return true;
        m_vecStatusBits = vecBits;
    }
    Post(InfoParam(IObserver::kStatusBitsChanged));
    return true;
}

bool CSubSystem::SetVisible(bool bVisible)
{
    if (!RefuseIfInvalid())
        return false;
    if (bVisible == m_bVisible.load())
        return true;
    // The host's choice to hide an area must survive a restart, so it is written now rather than
    // with the next rename.
    if (!SubSystemSession::Update(GetName(), GetNo(), bVisible, static_cast<int>(GetID())))
        return WriteFailed();
    // Stored only after the row is written: if the write failed, a second call with the same value
    // still sees a difference and tries again.
    m_bVisible.store(bVisible);
    return true;
}

bool CSubSystem::Arm(bool bArm, int iMode)
{
    return SendCommand([bArm, iMode](CCorvaneDevice& device, int iNo)
                       { return device.SendAreaCommand(iNo, bArm, iMode); });
}

std::vector<bool> CSubSystem::GetStatusBits() const
{
    std::lock_guard<std::mutex> lock(m_statusBitsMutex);
    return m_vecStatusBits;
}

bool CSubSystem::StoreRow(const std::string& strName, int iNo) const
{
    return SubSystemSession::Update(strName, iNo, m_bVisible.load(), static_cast<int>(GetID()));
}

} // namespace CorvaneDevicePlugin

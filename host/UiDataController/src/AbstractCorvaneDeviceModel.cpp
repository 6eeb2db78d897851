#include <UiDataController/AbstractCorvaneDeviceModel.h>

#include "ThreadWake.h"

namespace UiDataController
{

namespace
{

// Once per process: a receiver on another thread than the model's gets the events through a
// queued connection, which copies them through the meta-type system.
void RegisterEventType()
{
    static const int s_iType = qRegisterMetaType<CCorvaneDeviceEvent>();
    Q_UNUSED(s_iType);
}

} // namespace

CAbstractCorvaneDeviceModel::CAbstractCorvaneDeviceModel(nolvek::ID idDevice, QObject* pParent)
    : CAbstractDeviceModel(idDevice, pParent),
      m_upWake(std::make_unique<CThreadWake>(this, [this] { RaisePendingEvents(); }))
{
    RegisterEventType();
}

CAbstractCorvaneDeviceModel::~CAbstractCorvaneDeviceModel() = default;

void CAbstractCorvaneDeviceModel::UpdateCorvaneDeviceState(const Param& param)
{
    // Only the notification's values cross to the model's thread; this thread touches no item.
    CCorvaneDeviceEvent eventDevice;
    eventDevice.idDevice = param.idDevice;
    eventDevice.iEventType = param.iKind + 1;
    eventDevice.iFirstValue = param.iErrorKind;
    eventDevice.iSecondValue = param.iErrorCode;
    eventDevice.iElementID = param.iElementID;
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bWake = m_vecPending.empty();
        m_vecPending.push_back(eventDevice);
    }
    if (bWake)
        m_upWake->Wake();
}

void CAbstractCorvaneDeviceModel::RaisePendingEvents()
{
    if (m_bRaising)
        return;
    m_bRaising = true;
    for (;;)
    {
        std::vector<CCorvaneDeviceEvent> vecEvents;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            vecEvents.swap(m_vecPending);
        }
        if (vecEvents.empty())
            break;
        for (const CCorvaneDeviceEvent& eventDevice : vecEvents)
            emit SignalCorvaneDeviceEvent(eventDevice);
    }
    m_bRaising = false;
}

} // namespace UiDataController

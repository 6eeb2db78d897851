#include <UiDataController/AbstractCorvaneDeviceModel.h>

namespace UiDataController
{

namespace
{

// Once per process, before the first event can be queued: a queued connection copies its
// arguments through the meta-type system.
void RegisterEventType()
{
    static const int s_iType = qRegisterMetaType<CCorvaneDeviceEvent>();
    Q_UNUSED(s_iType);
}

} // namespace

CAbstractCorvaneDeviceModel::CAbstractCorvaneDeviceModel(nolvek::ID idDevice, QObject* pParent)
    : CAbstractDeviceModel(idDevice, pParent)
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
    emit SignalCorvaneDeviceEvent(eventDevice);
}

} // namespace UiDataController

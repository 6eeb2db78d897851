#include <UiDataController/AbstractCorvaneDeviceModel.h>

// PLACEHOLDER: to be written.
namespace UiDataController
{
CAbstractCorvaneDeviceModel::CAbstractCorvaneDeviceModel(nolvek::ID idDevice, QObject* pParent)
    : CAbstractDeviceModel(idDevice, pParent)
{
}
CAbstractCorvaneDeviceModel::~CAbstractCorvaneDeviceModel() = default;
void CAbstractCorvaneDeviceModel::UpdateCorvaneDeviceState(const Param&) {}
} // namespace UiDataController

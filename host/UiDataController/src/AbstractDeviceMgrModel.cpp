#include <UiDataController/AbstractDeviceMgrModel.h>

// PLACEHOLDER: to be written.
namespace UiDataController
{
CAbstractDeviceMgrModel::CAbstractDeviceMgrModel(QObject* pParent)
    : NolvekGUIToolkit::CCombinationModel(pParent)
{
}
CAbstractDeviceMgrModel::~CAbstractDeviceMgrModel() = default;
void CAbstractDeviceMgrModel::AddDeviceModel(unsigned int) {}
void CAbstractDeviceMgrModel::AddDeviceModels(const std::vector<unsigned int>&) {}
bool CAbstractDeviceMgrModel::RemoveDeviceModel(unsigned int)
{
    return false;
}
} // namespace UiDataController

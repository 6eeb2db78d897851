/*
 * Ties a combined item model to one device: the ID given at construction is kept and handed back
 * unchanged, beside a category number.
 */
#include <UiDataController/AbstractDeviceModel.h>

namespace UiDataController
{

CAbstractDeviceModel::CAbstractDeviceModel(nolvek::ID idDevice, QObject* pParent)
    : NolvekGUIToolkit::CCombinationModel(pParent), m_idDevice(idDevice)
{
}

CAbstractDeviceModel::~CAbstractDeviceModel() = default;

nolvek::ID CAbstractDeviceModel::GetID() const
{
    return m_idDevice;
}

int CAbstractDeviceModel::GetDeviceCategoty() const
{
    return kDeviceCategory;
}

} // namespace UiDataController

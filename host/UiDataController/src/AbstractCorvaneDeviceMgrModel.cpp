#include <UiDataController/AbstractCorvaneDeviceMgrModel.h>

// PLACEHOLDER: to be written.
namespace UiDataController
{
CAbstractCorvaneDeviceMgrModel::CAbstractCorvaneDeviceMgrModel(QObject* pParent)
    : CAbstractDeviceMgrModel(pParent)
{
}
CAbstractCorvaneDeviceMgrModel::~CAbstractCorvaneDeviceMgrModel() = default;
void CAbstractCorvaneDeviceMgrModel::UpdateCorvaneDeviceMgrState(const Param&) {}
void CAbstractCorvaneDeviceMgrModel::ApplyPendingChanges() {}
} // namespace UiDataController

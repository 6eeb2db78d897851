#include <UiDataController/DeviceIcon.h>

// PLACEHOLDER: to be written.
namespace UiDataController
{
CDeviceIcon::CDeviceIcon() = default;
CDeviceIcon::~CDeviceIcon() = default;
QIcon CDeviceIcon::DeviceIcon(const QString& strPath)
{
    return QIcon(strPath);
}
} // namespace UiDataController

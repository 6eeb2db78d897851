#pragma once
// CDeviceIcon hands the host's device models their icons: one QIcon per resource path, made once
// and shared by every model, so that hundreds of rows switching between the same few state icons
// share one image instead of loading it again each time.
//
//   item->setIcon(DeviceIcon(QStringLiteral(":/Nolvek/Icon/Images/Public/Icon/NetworkOffline.png")));
//
// Thread rules: the user-interface thread only (QIcon).

#include <UiDataController/UiDataControllerExport.h>

#include <QIcon>
#include <QString>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CDeviceIcon
{
public:
    CDeviceIcon();
    virtual ~CDeviceIcon();

    // The icon of a resource (or file) path; a null icon for a path that holds no image.
    static QIcon DeviceIcon(const QString& strPath);
};

} // namespace UiDataController

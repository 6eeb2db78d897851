#include <UiDataController/DeviceIcon.h>

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QThread>

namespace UiDataController
{

namespace
{

// Made on first use and emptied when the application object goes: icons hold pixmaps, which must
// not outlive the application (static destruction comes after it).
QHash<QString, QIcon>*& Cache()
{
    static QHash<QString, QIcon>* s_pCache = nullptr;
    return s_pCache;
}

void DropCache()
{
    delete Cache();
    Cache() = nullptr;
}

} // namespace

CDeviceIcon::CDeviceIcon() = default;

CDeviceIcon::~CDeviceIcon() = default;

QIcon CDeviceIcon::DeviceIcon(const QString& strPath)
{
    Q_ASSERT_X(!QCoreApplication::instance() ||
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "CDeviceIcon::DeviceIcon", "called outside the user-interface thread");
    QHash<QString, QIcon>*& pCache = Cache();
    if (!pCache)
    {
        pCache = new QHash<QString, QIcon>;
        if (QCoreApplication::instance())
            qAddPostRoutine(DropCache);
    }
    auto it = pCache->find(strPath);
    if (it == pCache->end())
    {
        // QIcon(path) is never null, even for a path that holds nothing: the engine reads the
        // file only when it paints. Asking once here lets a model tell a missing image.
        it = pCache->insert(strPath, QImageReader(strPath).canRead() ? QIcon(strPath) : QIcon());
    }
    return it.value();
}

} // namespace UiDataController

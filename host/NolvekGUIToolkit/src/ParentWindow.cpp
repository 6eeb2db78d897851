/*
 * Climbs from an object through its parents to the first widget and returns that widget's window,
 * or null.
 */
#include <NolvekGUIToolkit/ParentWindow.h>

#include <QWidget>

namespace NolvekGUIToolkit
{

QWidget* GetParentWindow(QObject* pObject)
{
    for (QObject* pAt = pObject; pAt; pAt = pAt->parent())
    {
        if (pAt->isWidgetType())
            return static_cast<QWidget*>(pAt)->window();
    }
    return nullptr;
}

} // namespace NolvekGUIToolkit

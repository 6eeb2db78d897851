/*
 * A push button drawn flat, with a pointing-hand cursor over it.
 */
#include <NolvekGUIToolkit/ToolPushButton.h>

namespace NolvekGUIToolkit
{

CToolPushButton::CToolPushButton(QWidget* pParent) : QPushButton(pParent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

} // namespace NolvekGUIToolkit

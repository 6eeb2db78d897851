/*
 * Forwards to Qt's one application-wide tooltip; reading its text gives an empty string while none
 * is visible.
 */
#include <NolvekGUIToolkit/ToolTip.h>

#include <QToolTip>

namespace NolvekGUIToolkit
{

void CToolTip::ShowText(const QPoint& ptGlobal, const QString& strText, QWidget* pWidget)
{
    QToolTip::showText(ptGlobal, strText, pWidget);
}

QString CToolTip::Text()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace NolvekGUIToolkit

/*
 * A QCheckBox subclass whose constructor only hands the parent on.
 */
#include <NolvekGUIToolkit/CheckBox.h>

namespace NolvekGUIToolkit
{

CCheckBox::CCheckBox(QWidget* pParent) : QCheckBox(pParent) {}

} // namespace NolvekGUIToolkit

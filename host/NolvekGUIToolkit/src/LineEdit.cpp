/*
 * A QLineEdit subclass whose constructor only hands the parent on.
 */
#include <NolvekGUIToolkit/LineEdit.h>

namespace NolvekGUIToolkit
{

CLineEdit::CLineEdit(QWidget* pParent) : QLineEdit(pParent) {}

} // namespace NolvekGUIToolkit

/*
 * A line edit with a clear button that passes every text change on as SignalFilterChanged.
 */
#include <NolvekGUIToolkit/FilterLineEdit.h>

namespace NolvekGUIToolkit
{

CFilterLineEdit::CFilterLineEdit(QWidget* pParent) : QLineEdit(pParent)
{
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, &CFilterLineEdit::SignalFilterChanged);
}

} // namespace NolvekGUIToolkit

/*
 * A line edit that reruns its validator when its text changes and switches its style sheet by the
 * verdict.
 */
#include <NolvekGUIToolkit/ValidateLineEdit.h>

#include <QValidator>

namespace NolvekGUIToolkit
{

CValidateLineEdit::CValidateLineEdit(QWidget* pParent) : CLineEdit(pParent)
{
    connect(this, &QLineEdit::textChanged, this,
            [this]
            {
                setStyleSheet(IsTextAcceptable()
                                  ? QString()
                                  : QStringLiteral("CValidateLineEdit { border: 1px solid #d04040; }"));
            });
}

bool CValidateLineEdit::IsTextAcceptable() const
{
    const QValidator* pValidator = validator();
    if (!pValidator)
        return true;
    // validate() takes non-const references and may alter them, so it works on copies.
    QString strText = text();
    int iPos = 0;
    // Intermediate, such as half-typed input, counts as unacceptable too.
    return pValidator->validate(strText, iPos) == QValidator::Acceptable;
}

} // namespace NolvekGUIToolkit

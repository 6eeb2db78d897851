#include <NolvekGUIToolkit/RegExpValidator.h>

namespace NolvekGUIToolkit
{

CRegExpValidator::CRegExpValidator(int iMaxLength, QObject* pParent)
    : QValidator(pParent), m_iMaxLength(iMaxLength)
{
}

void CRegExpValidator::SetRegExp(const QRegExp& rxRefused)
{
    m_rxRefused = rxRefused;
}

QValidator::State CRegExpValidator::validate(QString& strInput, int& /*iPos*/) const
{
    if (strInput.size() > m_iMaxLength)
        return Invalid;
    // QRegExp::indexIn is not const-safe across calls (it keeps the last match): work on a copy.
    QRegExp rxRefused = m_rxRefused;
    if (!rxRefused.isEmpty() && rxRefused.indexIn(strInput) != -1)
        return Invalid;
    return Acceptable;
}

} // namespace NolvekGUIToolkit

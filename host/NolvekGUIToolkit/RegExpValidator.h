#pragma once
// CRegExpValidator refuses input longer than its length and input holding any character that its
// refusing pattern matches; everything else is acceptable. Without a pattern only the length
// counts.
//
//   auto* pValidator = new CRegExpValidator(8, pEdit);              // at most 8 characters
//   pValidator->SetRegExp(QRegExp(QStringLiteral("[^0-9a-zA-Z]"))); // letters and digits only
//   pEdit->setValidator(pValidator);
//
// Thread rules: the user-interface thread (it belongs to a widget).

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QRegExp>
#include <QValidator>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CRegExpValidator : public QValidator
{
    Q_OBJECT
public:
    CRegExpValidator(int iMaxLength, QObject* pParent = nullptr);

    // The pattern of refused characters; an empty pattern refuses none.
    void SetRegExp(const QRegExp& rxRefused);
    int GetMaxLength() const { return m_iMaxLength; }

    State validate(QString& strInput, int& iPos) const override;

private:
    int m_iMaxLength;
    QRegExp m_rxRefused;
};

} // namespace NolvekGUIToolkit

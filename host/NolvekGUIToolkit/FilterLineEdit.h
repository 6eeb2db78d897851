#pragma once
// CFilterLineEdit is the search field of the host's lists: a line edit with a clear button that
// announces every change of its text as a filter.
//
//   connect(pSearch, &CFilterLineEdit::SignalFilterChanged, this, &CPage::OnSearch);
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QLineEdit>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CFilterLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CFilterLineEdit(QWidget* pParent = nullptr);

signals:
    // The text as it stands after each change (typed, pasted, cleared or set).
    void SignalFilterChanged(const QString& strText);
};

} // namespace NolvekGUIToolkit

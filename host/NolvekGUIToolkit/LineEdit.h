#pragma once
// CLineEdit is the toolkit's entry field: a line edit with the toolkit's look.
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QLineEdit>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CLineEdit(QWidget* pParent = nullptr);
};

} // namespace NolvekGUIToolkit

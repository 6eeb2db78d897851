#pragma once
// CCheckBox is the toolkit's check box: QCheckBox with the toolkit's look.
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QCheckBox>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CCheckBox(QWidget* pParent = nullptr);
};

} // namespace NolvekGUIToolkit

#pragma once
// CToolPushButton is the toolkit's flat tool-bar button (icon and text beside it) used on the
// host's pages. It is a push button with the toolkit's look; behaviour is QPushButton's.
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QPushButton>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CToolPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CToolPushButton(QWidget* pParent = nullptr);
};

} // namespace NolvekGUIToolkit

#pragma once
// GetParentWindow answers the window that holds an object: for a widget its window, for any other
// object (a model, say) the window of the nearest widget among its parents; null when there is
// none. The host places notices and dialogs over that window.
//
// Thread rules: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

class QObject;
class QWidget;

namespace NolvekGUIToolkit
{

NOLVEKGUITOOLKIT_EXPORT QWidget* GetParentWindow(QObject* pObject);

} // namespace NolvekGUIToolkit

#pragma once
// CTableView is the toolkit's flat table: a tree view without root decoration or expansion, whole
// rows selected, uniform row heights, a header that sorts on click, and the toolkit's look. Flat
// models only (every row at the top level).
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/AbstractItemView.h>
#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QTreeView>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CTableView : public QTreeView, public CAbstractItemView
{
    Q_OBJECT
public:
    explicit CTableView(QWidget* pParent = nullptr);
};

} // namespace NolvekGUIToolkit

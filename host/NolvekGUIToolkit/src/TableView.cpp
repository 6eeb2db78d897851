/*
 * Sets up a tree view to look and act like a flat table, with whole-row selection, no editing and
 * a clickable header.
 */
#include <NolvekGUIToolkit/TableView.h>

#include <QHeaderView>

namespace NolvekGUIToolkit
{

CTableView::CTableView(QWidget* pParent) : QTreeView(pParent), CAbstractItemView(this)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Lets the view measure one row for all, which keeps long lists fast but needs rows of equal
    // height.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
}

} // namespace NolvekGUIToolkit

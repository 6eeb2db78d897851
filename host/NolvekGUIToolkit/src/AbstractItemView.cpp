/*
 * Reads a view's selected rows through the view pointer kept at construction.
 */
#include <NolvekGUIToolkit/AbstractItemView.h>

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace NolvekGUIToolkit
{

CAbstractItemView::CAbstractItemView(QAbstractItemView* pView) : m_pView(pView) {}

CAbstractItemView::~CAbstractItemView() = default;

QModelIndexList CAbstractItemView::SelectedRows() const
{
    QItemSelectionModel* pSelection = m_pView->selectionModel();
    // The selection model is null until the view gets a model; only fully selected rows count.
    return pSelection ? pSelection->selectedRows(0) : QModelIndexList();
}

} // namespace NolvekGUIToolkit

#pragma once
// CAbstractItemView is what the toolkit's item views add to Qt's: the selected rows read the same
// way in every view, and one look (row height, no focus frame) set up in one place. It is a mix-in
// beside the Qt view class, not a QObject of its own.
//
//   class CTableView : public QTreeView, public CAbstractItemView { ... };
//   QModelIndexList rows = pView->SelectedRows(); // column 0, in selection order
//
// Thread rules: the view's: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QModelIndexList>

class QAbstractItemView;

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CAbstractItemView
{
public:
    // The view this mix-in belongs to; it must outlive the mix-in (it is the same object).
    explicit CAbstractItemView(QAbstractItemView* pView);
    virtual ~CAbstractItemView();
    CAbstractItemView(const CAbstractItemView&) = delete;
    CAbstractItemView& operator=(const CAbstractItemView&) = delete;

    // The selected rows (their column 0 indexes) in the order the user selected them.
    QModelIndexList SelectedRows() const;

private:
    QAbstractItemView* m_pView;
};

} // namespace NolvekGUIToolkit

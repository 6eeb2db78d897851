#pragma once
// CTableViewWithStatus is the management page's panel table: the toolkit's table view that also
// tells, on every mouse move, whether the cell under the pointer carries a status mark (its data
// under kRoleStatusMark converts to true), and that takes devices dragged onto it from other views
// of the application ("DeviceMrg/Drag" data from a source widget of this process), announcing each
// drop. A drop is accepted as a move and inserts nothing: what it means is the page's business.
//
// Drags from another application (no source widget) and drags without that format are ignored on
// enter, move and drop.
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/TableView.h>

class QMimeData;

class CTableViewWithStatus : public NolvekGUIToolkit::CTableView
{
    Q_OBJECT
public:
    explicit CTableViewWithStatus(QWidget* pParent = nullptr);

    static constexpr const char* kDragFormat = "DeviceMrg/Drag";

    // Whether a drag with these data from that source is taken: only drags that start in this
    // application (a source object) and carry the format.
    static bool IsTakenDrag(const QMimeData* pMimeData, const QObject* pSource);

signals:
    void SignalModelIndexMouseOn(const QModelIndex& miIndex);
    void SignalModelIndexMouseLeave();
    void SignalOnlineDeviceDrop();

protected:
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

    virtual bool HasStatus(const QModelIndex& miIndex);
};

#include "TableViewWithStatus.h"

#include "ItemRoles.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

CTableViewWithStatus::CTableViewWithStatus(QWidget* pParent) : NolvekGUIToolkit::CTableView(pParent)
{
    // Moves without a pressed button are reported only with tracking on.
    setMouseTracking(true);
    setAcceptDrops(true);
}

void CTableViewWithStatus::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QModelIndex miIndex = indexAt(pEvent->pos());
    if (HasStatus(miIndex))
        emit SignalModelIndexMouseOn(miIndex);
    else
        emit SignalModelIndexMouseLeave();
    QTreeView::mouseMoveEvent(pEvent);
}

bool CTableViewWithStatus::HasStatus(const QModelIndex& miIndex)
{
    return miIndex.isValid() && miIndex.data(CorvaneDevicePlugin::kRoleStatusMark).toBool();
}

bool CTableViewWithStatus::IsTakenDrag(const QMimeData* pMimeData, const QObject* pSource)
{
    // The content of the format is never read, so a drag from another application could claim
    // anything: only this application's own drags count.
    return pSource != nullptr && pMimeData != nullptr && pMimeData->hasFormat(QLatin1String(kDragFormat));
}

void CTableViewWithStatus::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!IsTakenDrag(pEvent->mimeData(), pEvent->source()))
    {
        pEvent->ignore();
        return;
    }
    pEvent->setDropAction(Qt::MoveAction);
    pEvent->accept();
}

void CTableViewWithStatus::dragMoveEvent(QDragMoveEvent* pEvent)
{
    if (!IsTakenDrag(pEvent->mimeData(), pEvent->source()))
    {
        pEvent->ignore();
        return;
    }
    pEvent->setDropAction(Qt::MoveAction);
    pEvent->accept();
}

void CTableViewWithStatus::dropEvent(QDropEvent* pEvent)
{
    if (!IsTakenDrag(pEvent->mimeData(), pEvent->source()))
    {
        pEvent->ignore();
        return;
    }
    // The base's drop handling is left out on purpose: nothing is inserted into the model.
    emit SignalOnlineDeviceDrop();
    pEvent->setDropAction(Qt::MoveAction);
    pEvent->accept();
}

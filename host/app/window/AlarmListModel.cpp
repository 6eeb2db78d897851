/*
 * Keeps the newest alarms in a deque and serves them to a view as a flat table. AddBatch trims the
 * batch, then drops the oldest rows, then inserts at the front, so the row count never passes the
 * capacity. data and headerData produce cell and header values when the view asks for them.
 */
#include "AlarmListModel.h"

#include <QDateTime>

#include <algorithm>

namespace NolvekHost
{

// A capacity below 1 becomes 1, so AddBatch can keep at least the newest row.
CAlarmListModel::CAlarmListModel(int iCapacity, QObject* pParent)
    : QAbstractTableModel(pParent), m_iCapacity(std::max(1, iCapacity))
{
}

CAlarmListModel::~CAlarmListModel() = default;

void CAlarmListModel::AddBatch(std::vector<SRow> vecRows)
{
    if (vecRows.empty())
        return;
    const size_t nCapacity = static_cast<size_t>(m_iCapacity);
    // Of a batch larger than the list only its newest fit.
    if (vecRows.size() > nCapacity)
        vecRows.erase(vecRows.begin(), vecRows.end() - static_cast<std::ptrdiff_t>(nCapacity));
    // The trimmed batch is no larger than nCapacity, so the subtraction can't wrap. With capacity
    // 10000, 9950 rows and a batch of 200, nKeep is 9800: rows 9800 to 9949 go, and the insertion
    // fills the list again.
    const size_t nKeep = std::min(m_rows.size(), nCapacity - vecRows.size());
    if (nKeep < m_rows.size())
    {
        beginRemoveRows(QModelIndex(), static_cast<int>(nKeep), static_cast<int>(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(nKeep), m_rows.end());
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(vecRows.size()) - 1);
    // Pushing in arrival order reverses the batch: a, b, c end up as rows 2, 1, 0.
    for (SRow& row : vecRows)
        m_rows.push_front(std::move(row));
    endInsertRows();
}

int CAlarmListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CAlarmListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CAlarmListModel::data(const QModelIndex& index, int iRole) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return QVariant();
    const SRow& row = m_rows[static_cast<size_t>(index.row())];
    // The raw text is the tooltip in every column.
    if (iRole == Qt::ToolTipRole)
        return row.strRaw;
    if (iRole != Qt::DisplayRole)
        return QVariant();
    switch (index.column())
    {
    case kColumnReceived:
        return QDateTime::fromMSecsSinceEpoch(row.iReceivedMs)
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case kColumnPanel:
        return row.strPanel;
    case kColumnZone:
        return row.strZone;
    case kColumnEvent:
        return row.strEvent;
    default:
        return QVariant();
    }
}

QVariant CAlarmListModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const
{
    if (eOrientation != Qt::Horizontal || iRole != Qt::DisplayRole)
        return QVariant();
    switch (iSection)
    {
    case kColumnReceived:
        return tr("Received");
    case kColumnPanel:
        return tr("Panel");
    case kColumnZone:
        return tr("Zone");
    case kColumnEvent:
        return tr("Event");
    default:
        return QVariant();
    }
}

} // namespace NolvekHost

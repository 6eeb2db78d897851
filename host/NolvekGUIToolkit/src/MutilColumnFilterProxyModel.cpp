/*
 * Lets a source row through only if it passes the inherited filter and, when a custom expression
 * is set, at least one of its columns matches that too.
 */
#include <NolvekGUIToolkit/MutilColumnFilterProxyModel.h>

namespace NolvekGUIToolkit
{

CMutilColumnFilterProxyModel::CMutilColumnFilterProxyModel(QObject* pParent) : QSortFilterProxyModel(pParent)
{
}

void CMutilColumnFilterProxyModel::SetCoustomFilter(const QRegExp& rxFilter)
{
    m_rxCustom = rxFilter;
}

bool CMutilColumnFilterProxyModel::filterAcceptsRow(int iSourceRow, const QModelIndex& miSourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(iSourceRow, miSourceParent))
        return false;
    // An empty pattern means no custom filter.
    if (m_rxCustom.isEmpty())
        return true;
    const QAbstractItemModel* pSource = sourceModel();
    const int iColumns = pSource->columnCount(miSourceParent);
    for (int iColumn = 0; iColumn < iColumns; ++iColumn)
    {
        const QString strText =
            pSource->index(iSourceRow, iColumn, miSourceParent).data(Qt::DisplayRole).toString();
        // A match anywhere in the displayed text is enough; the first matching column ends the
        // search.
        if (m_rxCustom.indexIn(strText) != -1)
            return true;
    }
    return false;
}

} // namespace NolvekGUIToolkit

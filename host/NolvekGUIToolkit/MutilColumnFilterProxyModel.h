#pragma once
// CMutilColumnFilterProxyModel filters a flat model by a text found in any of its columns: a row
// stays when the custom filter matches the display text of at least one of its cells (and the
// ordinary QSortFilterProxyModel filter lets it through too). An empty custom filter keeps every
// row. Sorting is QSortFilterProxyModel's.
//
//   pProxy->SetCoustomFilter(QRegExp(strText.trimmed(), Qt::CaseInsensitive, QRegExp::FixedString));
//   pProxy->setFilterRegExp(QRegExp()); // filter again
//
// Thread rules: a model: the thread that owns it (the user-interface thread).

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QRegExp>
#include <QSortFilterProxyModel>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CMutilColumnFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CMutilColumnFilterProxyModel(QObject* pParent = nullptr);

    // Takes effect at the next filtering (invalidateFilter, or setting the ordinary filter).
    void SetCoustomFilter(const QRegExp& rxFilter);
    const QRegExp& GetCoustomFilter() const { return m_rxCustom; }

protected:
    bool filterAcceptsRow(int iSourceRow, const QModelIndex& miSourceParent) const override;

private:
    QRegExp m_rxCustom;
};

} // namespace NolvekGUIToolkit

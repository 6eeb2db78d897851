#pragma once
// CCombinationModel shows, below its own rows, the rows of every sub-model registered with it, in
// registration order: a flat table made of many small models (one per device) without copying
// their items. Its own rows and columns are those of the QStandardItemModel it is; a sub-model's
// rows follow, each cell answering what the sub-model answers for the same row and column (data,
// item data, flags). Changes of a sub-model (data, rows inserted or removed, layout, reset) are
// told as changes of the combined rows. Headers and the column count are the combined model's own.
//
//   auto* pDevice = new CDeviceRowModel(this);  // one row of four items, child of this model
//   AddModel(id, pDevice);                      // its row shows below the others
//   ...
//   QAbstractItemModel* pOwner = GetModel(index); // the sub-model that owns a combined row
//   RemoveModel(id);                            // its rows go; deletes the model when it is a child
//
// Flat models only: the combined model and its sub-models keep every row at the top level. Every
// index the combined model hands out is its own (sub-model indexes never escape): QStandardItemModel
// calls such as item() and itemFromIndex() know only its own rows, not the sub-models'.
//
// Many sub-models added at once (AddModels) arrive with one insertion, so that a view and a proxy
// take them in one pass instead of one row at a time.
//
// Thread rules: a model: the thread that owns it (the user-interface thread); sub-models must live
// on the same thread.

#include <NolvekGUIToolkit/ModelKeyMapping.h>
#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>
#include <NolvekGUIToolkit/StandardItemModel.h>

#include <utility>
#include <vector>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CCombinationModel : public CStandardItemModel, public CModelKeyMapping
{
    Q_OBJECT
public:
    explicit CCombinationModel(QObject* pParent = nullptr);
    ~CCombinationModel() override;

    // Registers pModel under uKey, its rows after all others. False (nothing changes) for a null
    // model, a key already registered, or a model registered under another key.
    bool AddModel(unsigned int uKey, QAbstractItemModel* pModel);
    // The same for many, told as one insertion; entries that AddModel would refuse are skipped
    // (and not deleted). The number registered.
    int AddModels(const std::vector<std::pair<unsigned int, QAbstractItemModel*>>& vecModels);
    // Unregisters the key's model and removes its rows; the model is deleted when this model is
    // its Qt parent, else left to its owner. False for a key not registered.
    bool RemoveModel(unsigned int uKey);
    // The sub-model that owns a combined row; null for an own row, an invalid or foreign index.
    QAbstractItemModel* GetModel(const QModelIndex& miIndex) const;
    // The sub-model's index for a combined one (invalid when GetModel is null).
    QModelIndex MapToModel(const QModelIndex& miIndex) const;
    // The combined index for a sub-model's index (invalid for a model not registered).
    QModelIndex MapFromModel(const QModelIndex& miModelIndex) const;
    // Registered sub-models in row order.
    std::vector<QAbstractItemModel*> GetModels() const;

    QModelIndex index(int iRow, int iColumn, const QModelIndex& miParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& miChild) const override;
    QModelIndex sibling(int iRow, int iColumn, const QModelIndex& miIndex) const override;
    int rowCount(const QModelIndex& miParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& miParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& miIndex, int iRole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& miIndex, const QVariant& varValue, int iRole = Qt::EditRole) override;
    QMap<int, QVariant> itemData(const QModelIndex& miIndex) const override;
    Qt::ItemFlags flags(const QModelIndex& miIndex) const override;
    // Sorting is a proxy's job here: the combined rows keep registration order.
    void sort(int iColumn, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct SPart;
    // The part owning combined row iRow (after the own rows), or null.
    const SPart* PartOfRow(int iRow) const;
    const SPart* PartOfModel(const QAbstractItemModel* pModel) const;
    int OwnRowCount() const;
    void Renumber(size_t uFrom);
    void Watch(QAbstractItemModel* pModel);

    std::vector<SPart> m_parts;
};

} // namespace NolvekGUIToolkit

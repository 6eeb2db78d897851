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
// calls such as item() and itemFromIndex() know only its own rows, and answer null (or false) for a
// sub-model's row.
//
// Many sub-models added at once (AddModels) arrive with one insertion, so that a view and a proxy
// take them in one pass instead of one row at a time.
//
// A sub-model deleted behind the combined model's back is unregistered by itself, its rows removed.
//
// Thread rules: a model: the thread that owns it (the user-interface thread); sub-models must live
// on the same thread (AddModel refuses one that does not).

#include <NolvekGUIToolkit/ModelKeyMapping.h>
#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>
#include <NolvekGUIToolkit/StandardItemModel.h>

#include <QPersistentModelIndex>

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
    // model, a key already registered, a model registered under another key, this model itself,
    // or a model of another thread.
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
    // One registered sub-model: its rows are combined rows OwnRowCount() + iFirst onwards. iFirst
    // counts from the end of the own rows, so that own rows inserted or removed move no part.
    struct SPart
    {
        QAbstractItemModel* pModel = nullptr;
        // The same object, kept for the destroyed() signal, which comes when pModel is no longer
        // a model.
        QObject* pObject = nullptr;
        unsigned int uKey = 0;
        int iFirst = 0;
        int iRows = 0;
    };
    // A persistent index on a sub-model's row kept across the sub-model's layout change.
    struct SLayoutEntry
    {
        QAbstractItemModel* pModel = nullptr;
        QModelIndex miCombined;
        QPersistentModelIndex miModelRow;
        int iColumn = 0;
    };

    // The part owning combined row iRow (counted after the own rows), or null.
    const SPart* PartOfRow(int iRow) const;
    const SPart* PartOfModel(const QAbstractItemModel* pModel) const;
    // The position of the model's part in m_parts, or -1.
    int PartIndex(const QObject* pObject) const;
    int OwnRowCount() const;
    int ModelRowCount() const;
    // The combined row of the part's first row.
    int Offset(const SPart& part) const;
    void Renumber(size_t uFrom);
    // Removes the part's rows and forgets it (its key, its layout entries); asks nothing of its model.
    void ErasePart(size_t uPart);
    bool CanAdd(unsigned int uKey, QAbstractItemModel* pModel) const;
    void Watch(QAbstractItemModel* pModel);
    void Unwatch(QAbstractItemModel* pModel);
    // The sub-model whose signal runs the current slot.
    QAbstractItemModel* SenderModel() const;

    void OnDataChanged(QAbstractItemModel* pModel, const QModelIndex& miTopLeft,
                       const QModelIndex& miBottomRight, const QVector<int>& vecRoles);
    void OnRowsAboutToBeInserted(QAbstractItemModel* pModel, const QModelIndex& miParent, int iFirst,
                                 int iLast);
    void OnRowsInserted(QAbstractItemModel* pModel, const QModelIndex& miParent, int iFirst, int iLast);
    void OnRowsAboutToBeRemoved(QAbstractItemModel* pModel, const QModelIndex& miParent, int iFirst,
                                int iLast);
    void OnRowsRemoved(QAbstractItemModel* pModel, const QModelIndex& miParent, int iFirst, int iLast);
    void OnRowsAboutToBeMoved(QAbstractItemModel* pModel, const QModelIndex& miSourceParent, int iFirst,
                              int iLast, const QModelIndex& miDestinationParent, int iDestination);
    void OnRowsMoved(QAbstractItemModel* pModel, const QModelIndex& miSourceParent,
                     const QModelIndex& miDestinationParent);
    void OnColumnsChanged(QAbstractItemModel* pModel);
    void OnLayoutAboutToBeChanged(QAbstractItemModel* pModel, QAbstractItemModel::LayoutChangeHint hint);
    void OnLayoutChanged(QAbstractItemModel* pModel, QAbstractItemModel::LayoutChangeHint hint);
    void OnModelAboutToBeReset(QAbstractItemModel* pModel);
    void OnModelReset(QAbstractItemModel* pModel);
    void OnModelDestroyed(QObject* pObject);

private slots:
    // The sub-models' signals, connected by index (cheap enough for hundreds of sub-models made
    // at once); each hands its sender to the handler above.
    void OnSubDataChanged(const QModelIndex& miTopLeft, const QModelIndex& miBottomRight,
                          const QVector<int>& vecRoles);
    void OnSubRowsAboutToBeInserted(const QModelIndex& miParent, int iFirst, int iLast);
    void OnSubRowsInserted(const QModelIndex& miParent, int iFirst, int iLast);
    void OnSubRowsAboutToBeRemoved(const QModelIndex& miParent, int iFirst, int iLast);
    void OnSubRowsRemoved(const QModelIndex& miParent, int iFirst, int iLast);
    void OnSubRowsAboutToBeMoved(const QModelIndex& miSourceParent, int iFirst, int iLast,
                                 const QModelIndex& miDestinationParent, int iDestination);
    void OnSubRowsMoved(const QModelIndex& miSourceParent, int iFirst, int iLast,
                        const QModelIndex& miDestinationParent, int iDestination);
    void OnSubColumnsChanged();
    void OnSubLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& listParents,
                                     QAbstractItemModel::LayoutChangeHint hint);
    void OnSubLayoutChanged(const QList<QPersistentModelIndex>& listParents,
                            QAbstractItemModel::LayoutChangeHint hint);
    void OnSubModelAboutToBeReset();
    void OnSubModelReset();
    void OnSubDestroyed(QObject* pObject);

private:
    std::vector<SPart> m_parts;
    std::vector<SLayoutEntry> m_vecLayoutEntries;
    // For each sub-model move begun and not yet ended: whether it was told as a combined move.
    std::vector<bool> m_vecMoves;
};

} // namespace NolvekGUIToolkit

/*
 * Shows its own QStandardItemModel rows followed by the top-level rows of several added models as
 * one flat list. The parts list keeps, for each added model, its first row and a counted number of
 * rows, and index mapping in both directions rests on these two numbers. Signals of a sub-model
 * arrive in the OnSub slots, which find the sender and pass it to the matching handler; that
 * handler shifts the rows and repeats the signal for the combined model. Counts change only
 * between a begin and an end call, so views see the old size until the change is announced.
 */
#include <NolvekGUIToolkit/CombinationModel.h>

#include <QThread>

#include <algorithm>
#include <unordered_set>

namespace NolvekGUIToolkit
{

CCombinationModel::CCombinationModel(QObject* pParent) : CStandardItemModel(pParent) {}

CCombinationModel::~CCombinationModel()
{
    // Sub-models that are our Qt children die after this destructor; one that tells something
    // (a reset in its own destructor, say) must not reach a model that is half gone.
    for (const SPart& part : m_parts)
        Unwatch(part.pModel);
}

// Refuses null, the model itself, a model on another thread, and a key or model already in use.
// The thread rule is what lets Watch connect directly, and one entry per model is what lets
// PartIndex identify a sender by its address alone.
bool CCombinationModel::CanAdd(unsigned int uKey, QAbstractItemModel* pModel) const
{
    return pModel && pModel != this && pModel->thread() == thread() && !HasKey(uKey) && PartIndex(pModel) < 0;
}

bool CCombinationModel::AddModel(unsigned int uKey, QAbstractItemModel* pModel)
{
    return AddModels({{uKey, pModel}}) == 1;
}

// Appends the whole batch under one insert announcement, so views react once and not once per
// model. With 5 rows present, new models of 3 and 2 rows are announced as rows 5 to 9. Refused
// entries are skipped, and the result is the number that was added.
int CCombinationModel::AddModels(const std::vector<std::pair<unsigned int, QAbstractItemModel*>>& vecModels)
{
    // The batch itself may repeat a key or a model: the first entry wins, as with one AddModel
    // after the other.
    std::vector<SPart> vecNew;
    std::unordered_set<unsigned int> setKeys;
    std::unordered_set<const QAbstractItemModel*> setModels;
    int iNewRows = 0;
    for (const auto& [uKey, pModel] : vecModels)
    {
        if (!CanAdd(uKey, pModel) || !setKeys.insert(uKey).second || !setModels.insert(pModel).second)
            continue;
        SPart part;
        part.pModel = pModel;
        part.pObject = pModel;
        part.uKey = uKey;
        // The count is kept, not asked again later: while a sub-model changes, its own rowCount()
        // can already be ahead of what the combined model has announced.
        part.iRows = pModel->rowCount();
        iNewRows += part.iRows;
        vecNew.push_back(part);
    }
    if (vecNew.empty())
        return 0;

    const int iFirstRow = rowCount();
    // A batch of models without rows must not announce anything, as the last row would then lie
    // before the first. The parts are still added, so that rows inserted later are seen.
    if (iNewRows > 0)
        beginInsertRows(QModelIndex(), iFirstRow, iFirstRow + iNewRows - 1);
    const size_t uFrom = m_parts.size();
    m_parts.insert(m_parts.end(), vecNew.begin(), vecNew.end());
    Renumber(uFrom);
    // Keys and connections are in place before endInsertRows(), so whoever reacts to the insertion
    // can already look the models up by key.
    for (const SPart& part : vecNew)
    {
        SetKeyModel(part.uKey, part.pModel);
        Watch(part.pModel);
    }
    if (iNewRows > 0)
        endInsertRows();
    return static_cast<int>(vecNew.size());
}

// Drops the model's rows and its key, and deletes the model only if this object is its Qt parent;
// any other model stays alive with its owner. An unknown key gives a null model, for which
// PartIndex returns -1, and so false.
bool CCombinationModel::RemoveModel(unsigned int uKey)
{
    QAbstractItemModel* pModel = GetKeyModel(uKey);
    const int iPart = PartIndex(pModel);
    if (iPart < 0)
        return false;
    // Nothing of the model is heard from now on: neither its own changes nor its destruction.
    Unwatch(pModel);
    ErasePart(static_cast<size_t>(iPart));
    if (pModel->parent() == this)
        delete pModel;
    return true;
}

// Returns null for the combined model's own rows too: their row minus OwnRowCount() is negative,
// which PartOfRow refuses.
QAbstractItemModel* CCombinationModel::GetModel(const QModelIndex& miIndex) const
{
    if (!miIndex.isValid() || miIndex.model() != this)
        return nullptr;
    const SPart* pPart = PartOfRow(miIndex.row() - OwnRowCount());
    return pPart ? pPart->pModel : nullptr;
}

// With 2 own rows and a part that starts at 3, combined row 6 becomes the sub-model's row 6 - (2 +
// 3) = 1. The column is passed unchanged, so the result is invalid where the sub-model has fewer
// columns.
QModelIndex CCombinationModel::MapToModel(const QModelIndex& miIndex) const
{
    if (!miIndex.isValid() || miIndex.model() != this)
        return QModelIndex();
    const SPart* pPart = PartOfRow(miIndex.row() - OwnRowCount());
    if (!pPart)
        return QModelIndex();
    return pPart->pModel->index(miIndex.row() - Offset(*pPart), miIndex.column());
}

// The way back from MapToModel: sub-model row 1 of a part at offset 5 is combined row 6. Child
// rows have no place in the flat list.
QModelIndex CCombinationModel::MapFromModel(const QModelIndex& miModelIndex) const
{
    if (!miModelIndex.isValid() || miModelIndex.parent().isValid())
        return QModelIndex();
    const SPart* pPart = PartOfModel(miModelIndex.model());
    // The sub-model may already hold rows that have not been counted here; without this check they
    // would map onto rows of the next part.
    if (!pPart || miModelIndex.row() >= pPart->iRows)
        return QModelIndex();
    return index(Offset(*pPart) + miModelIndex.row(), miModelIndex.column());
}

std::vector<QAbstractItemModel*> CCombinationModel::GetModels() const
{
    std::vector<QAbstractItemModel*> vecModels;
    vecModels.reserve(m_parts.size());
    for (const SPart& part : m_parts)
        vecModels.push_back(part.pModel);
    return vecModels;
}

QModelIndex CCombinationModel::index(int iRow, int iColumn, const QModelIndex& miParent) const
{
    if (miParent.isValid() || iRow < 0 || iColumn < 0 || iRow >= rowCount() || iColumn >= columnCount())
        return QModelIndex();
    // QStandardItemModel's own top-level indexes carry the invisible root item: ours must be the
    // same ones, or its item(), itemFromIndex() and setData() would not know its own rows. A
    // sub-model's row carries none: handed to QStandardItemModel (itemFromIndex, mimeData, ...),
    // the root would make an item there on demand and so grow our own rows behind our back.
    return createIndex(iRow, iColumn, iRow < OwnRowCount() ? invisibleRootItem() : nullptr);
}

QModelIndex CCombinationModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

// Every valid index is top-level, so the row and column alone are enough and the starting index is
// not needed.
QModelIndex CCombinationModel::sibling(int iRow, int iColumn, const QModelIndex&) const
{
    return index(iRow, iColumn);
}

// Only the root has rows. Children that a sub-model's rows may have are not shown, which is why
// the handlers below ignore signals with a valid parent.
int CCombinationModel::rowCount(const QModelIndex& miParent) const
{
    if (miParent.isValid())
        return 0;
    return OwnRowCount() + ModelRowCount();
}

bool CCombinationModel::hasChildren(const QModelIndex& miParent) const
{
    return !miParent.isValid() && rowCount() > 0;
}

// Own rows are answered by the base class and the others by their sub-model. A column that the
// sub-model lacks maps to an invalid index and gives an empty value.
QVariant CCombinationModel::data(const QModelIndex& miIndex, int iRole) const
{
    if (!miIndex.isValid() || miIndex.model() != this)
        return QVariant();
    if (miIndex.row() < OwnRowCount())
        return CStandardItemModel::data(miIndex, iRole);
    const QModelIndex miModel = MapToModel(miIndex);
    return miModel.isValid() ? miModel.data(iRole) : QVariant();
}

bool CCombinationModel::setData(const QModelIndex& miIndex, const QVariant& varValue, int iRole)
{
    if (!miIndex.isValid() || miIndex.model() != this)
        return false;
    if (miIndex.row() < OwnRowCount())
        return CStandardItemModel::setData(miIndex, varValue, iRole);
    // The sub-model's dataChanged comes back through OnDataChanged as the combined row's.
    const QModelIndex miModel = MapToModel(miIndex);
    // GetModel supplies the pointer because the model reached through a QModelIndex is const and
    // cannot be written to.
    return miModel.isValid() && GetModel(miIndex)->setData(miModel, varValue, iRole);
}

QMap<int, QVariant> CCombinationModel::itemData(const QModelIndex& miIndex) const
{
    if (!miIndex.isValid() || miIndex.model() != this)
        return QMap<int, QVariant>();
    if (miIndex.row() < OwnRowCount())
        return CStandardItemModel::itemData(miIndex);
    const QModelIndex miModel = MapToModel(miIndex);
    return miModel.isValid() ? miModel.model()->itemData(miModel) : QMap<int, QVariant>();
}

Qt::ItemFlags CCombinationModel::flags(const QModelIndex& miIndex) const
{
    if (!miIndex.isValid() || miIndex.row() < OwnRowCount())
        return CStandardItemModel::flags(miIndex);
    // A combined column the sub-model does not have is an empty cell, and nothing can be done with it.
    const QModelIndex miModel = MapToModel(miIndex);
    return miModel.isValid() ? miModel.model()->flags(miModel) : Qt::NoItemFlags;
}

// Does nothing, so the order stays fixed: own rows first, then the models in the order they were
// added. The inherited sort works on the items alone and knows nothing of the sub-models' rows.
void CCombinationModel::sort(int, Qt::SortOrder) {}

// Takes a row counted from the first sub-model row, without the own rows. With parts of 3, 0 and 2
// rows the starts are 0, 3 and 3: row 3 finds the third part, and row 5 finds none. The binary
// search needs the starts in ascending order, which Renumber maintains.
const CCombinationModel::SPart* CCombinationModel::PartOfRow(int iRow) const
{
    if (iRow < 0)
        return nullptr;
    // The last part that starts at or before the row: parts without rows share their start with
    // the part after them, which is the one that holds the row then.
    const auto it = std::upper_bound(m_parts.begin(), m_parts.end(), iRow,
                                     [](int iAt, const SPart& part) { return iAt < part.iFirst; });
    if (it == m_parts.begin())
        return nullptr;
    const SPart& part = *(it - 1);
    return iRow < part.iFirst + part.iRows ? &part : nullptr;
}

// The pointer leads into the parts vector, so it must not be kept across adding or erasing a part.
const CCombinationModel::SPart* CCombinationModel::PartOfModel(const QAbstractItemModel* pModel) const
{
    const int iPart = PartIndex(pModel);
    return iPart < 0 ? nullptr : &m_parts[static_cast<size_t>(iPart)];
}

int CCombinationModel::PartIndex(const QObject* pObject) const
{
    if (!pObject)
        return -1;
    // By the object's address only: this is also asked for a model already in its destruction.
    const auto it = std::find_if(m_parts.begin(), m_parts.end(),
                                 [pObject](const SPart& part) { return part.pObject == pObject; });
    return it == m_parts.end() ? -1 : static_cast<int>(it - m_parts.begin());
}

// Asks the root item, as rowCount() is overridden here and itself calls this method.
int CCombinationModel::OwnRowCount() const
{
    return invisibleRootItem()->rowCount();
}

// The end of the last part is the total, so no summing is needed as long as Renumber ran after the
// last change of a count.
int CCombinationModel::ModelRowCount() const
{
    return m_parts.empty() ? 0 : m_parts.back().iFirst + m_parts.back().iRows;
}

// Starts are stored without the own rows, so adding or removing own items needs no renumbering;
// their count is added here at the time of asking.
int CCombinationModel::Offset(const SPart& part) const
{
    return OwnRowCount() + part.iFirst;
}

// Rebuilds the starts from uFrom on, each one from the end of the part before it. Counts 3, 0 and
// 2 give starts 0, 3 and 3. Parts before uFrom must already be right; a uFrom past the end does
// nothing.
void CCombinationModel::Renumber(size_t uFrom)
{
    for (size_t i = uFrom; i < m_parts.size(); ++i)
        m_parts[i].iFirst = i == 0 ? 0 : m_parts[i - 1].iFirst + m_parts[i - 1].iRows;
}

namespace
{

// A sub-model's signal and the combined model's slot for it, as method indexes.
struct SWatchedSignal
{
    // Both are indexes that count inherited methods too, as QMetaObject::connect expects; a failed
    // lookup would give -1.
    int iSignal;
    int iSlot;
};

const std::vector<SWatchedSignal>& WatchedSignals()
{
    // Looked up once: connecting by index skips the signature lookup and the functor object that
    // every other form of connect costs, fifteen times for each of hundreds of sub-models.
    static const std::vector<SWatchedSignal> s_vecSignals = []
    {
        const QMetaObject& model = QAbstractItemModel::staticMetaObject;
        const QMetaObject& combined = CCombinationModel::staticMetaObject;
        // The lookup compares text, so a signature must be spelled as moc records it once
        // normalized. A renamed slot or changed argument still compiles and only shows up in the
        // assertion below.
        const auto watched = [&](const QMetaObject& sender, const char* szSignal, const char* szSlot)
        {
            const SWatchedSignal entry{sender.indexOfSignal(QMetaObject::normalizedSignature(szSignal)),
                                       combined.indexOfSlot(QMetaObject::normalizedSignature(szSlot))};
            Q_ASSERT(entry.iSignal >= 0 && entry.iSlot >= 0);
            return entry;
        };
        return std::vector<SWatchedSignal>{
            watched(model, "dataChanged(QModelIndex,QModelIndex,QVector<int>)",
                    "OnSubDataChanged(QModelIndex,QModelIndex,QVector<int>)"),
            watched(model, "rowsAboutToBeInserted(QModelIndex,int,int)",
                    "OnSubRowsAboutToBeInserted(QModelIndex,int,int)"),
            watched(model, "rowsInserted(QModelIndex,int,int)", "OnSubRowsInserted(QModelIndex,int,int)"),
            watched(model, "rowsAboutToBeRemoved(QModelIndex,int,int)",
                    "OnSubRowsAboutToBeRemoved(QModelIndex,int,int)"),
            watched(model, "rowsRemoved(QModelIndex,int,int)", "OnSubRowsRemoved(QModelIndex,int,int)"),
            watched(model, "rowsAboutToBeMoved(QModelIndex,int,int,QModelIndex,int)",
                    "OnSubRowsAboutToBeMoved(QModelIndex,int,int,QModelIndex,int)"),
            watched(model, "rowsMoved(QModelIndex,int,int,QModelIndex,int)",
                    "OnSubRowsMoved(QModelIndex,int,int,QModelIndex,int)"),
            // The combined columns are our own; a sub-model's column change changes what its cells show.
            watched(model, "columnsInserted(QModelIndex,int,int)", "OnSubColumnsChanged()"),
            watched(model, "columnsRemoved(QModelIndex,int,int)", "OnSubColumnsChanged()"),
            watched(model, "columnsMoved(QModelIndex,int,int,QModelIndex,int)", "OnSubColumnsChanged()"),
            watched(
                model,
                "layoutAboutToBeChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)",
                "OnSubLayoutAboutToBeChanged(QList<QPersistentModelIndex>,QAbstractItemModel::"
                "LayoutChangeHint)"),
            watched(model, "layoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)",
                    "OnSubLayoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)"),
            watched(model, "modelAboutToBeReset()", "OnSubModelAboutToBeReset()"),
            watched(model, "modelReset()", "OnSubModelReset()"),
            watched(QObject::staticMetaObject, "destroyed(QObject*)", "OnSubDestroyed(QObject*)"),
        };
    }();
    return s_vecSignals;
}

} // namespace

// Connects every watched signal of one model. Direct delivery also matters for order: the about-to
// slots must run before the sub-model changes, while the old rows still exist.
void CCombinationModel::Watch(QAbstractItemModel* pModel)
{
    // Direct: sub-models live on this model's thread (CanAdd).
    for (const SWatchedSignal& entry : WatchedSignals())
        QMetaObject::connect(pModel, entry.iSignal, this, entry.iSlot, Qt::DirectConnection);
}

// Valid only inside a slot that was called by a watched model's signal. The cast is unchecked and
// relies on Watch being what connects these slots.
QAbstractItemModel* CCombinationModel::SenderModel() const
{
    return static_cast<QAbstractItemModel*>(sender());
}

void CCombinationModel::OnSubDataChanged(const QModelIndex& miTopLeft, const QModelIndex& miBottomRight,
                                         const QVector<int>& vecRoles)
{
    OnDataChanged(SenderModel(), miTopLeft, miBottomRight, vecRoles);
}

void CCombinationModel::OnSubRowsAboutToBeInserted(const QModelIndex& miParent, int iFirst, int iLast)
{
    OnRowsAboutToBeInserted(SenderModel(), miParent, iFirst, iLast);
}

void CCombinationModel::OnSubRowsInserted(const QModelIndex& miParent, int iFirst, int iLast)
{
    OnRowsInserted(SenderModel(), miParent, iFirst, iLast);
}

void CCombinationModel::OnSubRowsAboutToBeRemoved(const QModelIndex& miParent, int iFirst, int iLast)
{
    OnRowsAboutToBeRemoved(SenderModel(), miParent, iFirst, iLast);
}

void CCombinationModel::OnSubRowsRemoved(const QModelIndex& miParent, int iFirst, int iLast)
{
    OnRowsRemoved(SenderModel(), miParent, iFirst, iLast);
}

void CCombinationModel::OnSubRowsAboutToBeMoved(const QModelIndex& miSourceParent, int iFirst, int iLast,
                                                const QModelIndex& miDestinationParent, int iDestination)
{
    OnRowsAboutToBeMoved(SenderModel(), miSourceParent, iFirst, iLast, miDestinationParent, iDestination);
}

void CCombinationModel::OnSubRowsMoved(const QModelIndex& miSourceParent, int, int,
                                       const QModelIndex& miDestinationParent, int)
{
    OnRowsMoved(SenderModel(), miSourceParent, miDestinationParent);
}

void CCombinationModel::OnSubColumnsChanged()
{
    OnColumnsChanged(SenderModel());
}

void CCombinationModel::OnSubLayoutAboutToBeChanged(const QList<QPersistentModelIndex>&,
                                                    QAbstractItemModel::LayoutChangeHint hint)
{
    OnLayoutAboutToBeChanged(SenderModel(), hint);
}

void CCombinationModel::OnSubLayoutChanged(const QList<QPersistentModelIndex>&,
                                           QAbstractItemModel::LayoutChangeHint hint)
{
    OnLayoutChanged(SenderModel(), hint);
}

void CCombinationModel::OnSubModelAboutToBeReset()
{
    OnModelAboutToBeReset(SenderModel());
}

void CCombinationModel::OnSubModelReset()
{
    OnModelReset(SenderModel());
}

// Uses the signal's argument and not SenderModel(), because the sender's model part has already
// been destroyed and a cast to it would be wrong.
void CCombinationModel::OnSubDestroyed(QObject* pObject)
{
    OnModelDestroyed(pObject);
}

// Cuts every connection from the model to this object, including the one for its destruction, so
// the caller must remove the part itself or be going away.
void CCombinationModel::Unwatch(QAbstractItemModel* pModel)
{
    disconnect(pModel, nullptr, this, nullptr);
}

// Repeats the change at the combined position, cut to the columns shown and the rows counted. If 3
// columns are shown, a change of columns 1 to 4 is passed on as 1 to 2, and a change of columns 3
// to 4 is dropped.
void CCombinationModel::OnDataChanged(QAbstractItemModel* pModel, const QModelIndex& miTopLeft,
                                      const QModelIndex& miBottomRight, const QVector<int>& vecRoles)
{
    const SPart* pPart = PartOfModel(pModel);
    if (!pPart || !miTopLeft.isValid() || !miBottomRight.isValid() || miTopLeft.parent().isValid())
        return;
    const int iLastColumn = std::min(miBottomRight.column(), columnCount() - 1);
    const int iLastRow = std::min(miBottomRight.row(), pPart->iRows - 1);
    if (miTopLeft.column() > iLastColumn || miTopLeft.row() > iLastRow)
        return;
    const int iOffset = Offset(*pPart);
    emit dataChanged(index(iOffset + miTopLeft.row(), miTopLeft.column()),
                     index(iOffset + iLastRow, iLastColumn), vecRoles);
}

// Only announces; the count stays as it is until OnRowsInserted. At offset 5, new sub-model rows 1
// to 2 are announced as 6 to 7. Both handlers must skip the same cases, or a begin would be left
// without its end.
void CCombinationModel::OnRowsAboutToBeInserted(QAbstractItemModel* pModel, const QModelIndex& miParent,
                                                int iFirst, int iLast)
{
    const SPart* pPart = PartOfModel(pModel);
    if (!pPart || miParent.isValid())
        return;
    beginInsertRows(QModelIndex(), Offset(*pPart) + iFirst, Offset(*pPart) + iLast);
}

void CCombinationModel::OnRowsInserted(QAbstractItemModel* pModel, const QModelIndex& miParent, int iFirst,
                                       int iLast)
{
    const int iPart = PartIndex(pModel);
    if (iPart < 0 || miParent.isValid())
        return;
    m_parts[static_cast<size_t>(iPart)].iRows += iLast - iFirst + 1;
    // The part's own start does not move when it grows, so only the parts after it are renumbered,
    // and this happens before endInsertRows() lets listeners read the rows.
    Renumber(static_cast<size_t>(iPart) + 1);
    endInsertRows();
}

void CCombinationModel::OnRowsAboutToBeRemoved(QAbstractItemModel* pModel, const QModelIndex& miParent,
                                               int iFirst, int iLast)
{
    const SPart* pPart = PartOfModel(pModel);
    if (!pPart || miParent.isValid())
        return;
    // Sent while the rows are still there, so listeners can read them a last time.
    beginRemoveRows(QModelIndex(), Offset(*pPart) + iFirst, Offset(*pPart) + iLast);
}

void CCombinationModel::OnRowsRemoved(QAbstractItemModel* pModel, const QModelIndex& miParent, int iFirst,
                                      int iLast)
{
    const int iPart = PartIndex(pModel);
    if (iPart < 0 || miParent.isValid())
        return;
    m_parts[static_cast<size_t>(iPart)].iRows -= iLast - iFirst + 1;
    Renumber(static_cast<size_t>(iPart) + 1);
    endRemoveRows();
}

// Remembers on a stack whether a move was begun. beginMoveRows() refuses a move that would change
// nothing, and endMoveRows() must not be called after a refusal.
void CCombinationModel::OnRowsAboutToBeMoved(QAbstractItemModel* pModel, const QModelIndex& miSourceParent,
                                             int iFirst, int iLast, const QModelIndex& miDestinationParent,
                                             int iDestination)
{
    const SPart* pPart = PartOfModel(pModel);
    bool bTold = false;
    // A move inside the sub-model's top level is the same move of the combined rows: the part's
    // row count and the later parts stay as they are.
    if (pPart && !miSourceParent.isValid() && !miDestinationParent.isValid())
    {
        const int iOffset = Offset(*pPart);
        bTold = beginMoveRows(QModelIndex(), iOffset + iFirst, iOffset + iLast, QModelIndex(),
                              iOffset + iDestination);
    }
    // Pushed even when nothing was begun, so that the matching OnRowsMoved has its own entry to
    // pop. With moves nested inside each other, the last one begun is the first to end.
    m_vecMoves.push_back(bTold);
}

void CCombinationModel::OnRowsMoved(QAbstractItemModel*, const QModelIndex&, const QModelIndex&)
{
    if (m_vecMoves.empty())
        return;
    const bool bTold = m_vecMoves.back();
    m_vecMoves.pop_back();
    if (bTold)
        endMoveRows();
}

// Reports all cells of the part as changed, since a shifted column may alter what any of them
// shows. Without rows or columns there is no valid range to report.
void CCombinationModel::OnColumnsChanged(QAbstractItemModel* pModel)
{
    const SPart* pPart = PartOfModel(pModel);
    if (!pPart || pPart->iRows == 0 || columnCount() == 0)
        return;
    emit dataChanged(index(Offset(*pPart), 0), index(Offset(*pPart) + pPart->iRows - 1, columnCount() - 1));
}

void CCombinationModel::OnLayoutAboutToBeChanged(QAbstractItemModel* pModel,
                                                 QAbstractItemModel::LayoutChangeHint hint)
{
    if (!PartOfModel(pModel))
        return;
    // Sent before the persistent indexes are collected, because listeners commonly make theirs in
    // answer to this very signal.
    emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), hint);
    // Our persistent indexes on the model's rows (also those our listeners just made) follow the
    // sub-model's own persistent index of the same row through the change. The combined column
    // is kept: the sub-model may have fewer columns than we show.
    for (const QModelIndex& miCombined : persistentIndexList())
    {
        const SPart* pPart = PartOfRow(miCombined.row() - OwnRowCount());
        if (!pPart || pPart->pModel != pModel)
            continue;
        SLayoutEntry entry;
        entry.pModel = pModel;
        entry.miCombined = miCombined;
        // Column 0 stands for the whole row here; the column shown is kept apart in iColumn.
        entry.miModelRow = QPersistentModelIndex(pModel->index(miCombined.row() - Offset(*pPart), 0));
        entry.iColumn = miCombined.column();
        m_vecLayoutEntries.push_back(entry);
    }
}

// Moves each saved persistent index to where its row went. At offset 5, combined row 6 was
// sub-model row 1; if that row is now 4, the index becomes row 9 in the same column. An index
// whose row has vanished is made invalid.
void CCombinationModel::OnLayoutChanged(QAbstractItemModel* pModel, QAbstractItemModel::LayoutChangeHint hint)
{
    const SPart* pPart = PartOfModel(pModel);
    if (!pPart)
        return;
    std::vector<SLayoutEntry> vecKept;
    for (const SLayoutEntry& entry : m_vecLayoutEntries)
    {
        // Entries of other models wait for their own layoutChanged, as layout changes of several
        // sub-models may overlap.
        if (entry.pModel != pModel)
        {
            vecKept.push_back(entry);
            continue;
        }
        const bool bStays = entry.miModelRow.isValid() && entry.miModelRow.row() < pPart->iRows;
        changePersistentIndex(entry.miCombined,
                              bStays ? index(Offset(*pPart) + entry.miModelRow.row(), entry.iColumn)
                                     : QModelIndex());
    }
    m_vecLayoutEntries.swap(vecKept);
    emit layoutChanged(QList<QPersistentModelIndex>(), hint);
}

// A reset of one sub-model resets the whole combined model, so views also lose selections and
// persistent indexes on the other rows.
void CCombinationModel::OnModelAboutToBeReset(QAbstractItemModel* pModel)
{
    if (PartOfModel(pModel))
        beginResetModel();
}

void CCombinationModel::OnModelReset(QAbstractItemModel* pModel)
{
    const int iPart = PartIndex(pModel);
    if (iPart < 0)
        return;
    // A reset gives no row numbers, so this is the one change after which the count is read from
    // the model again.
    m_parts[static_cast<size_t>(iPart)].iRows = pModel->rowCount();
    Renumber(static_cast<size_t>(iPart) + 1);
    endResetModel();
}

void CCombinationModel::OnModelDestroyed(QObject* pObject)
{
    // The object is only a QObject by now: its rows go by what we counted, and nothing is asked of it.
    const int iPart = PartIndex(pObject);
    if (iPart < 0)
        return;
    ErasePart(static_cast<size_t>(iPart));
}

// Shared by RemoveModel and OnModelDestroyed, so it uses the pointer only as an address and takes
// the rows from the stored count.
void CCombinationModel::ErasePart(size_t uPart)
{
    // A copy, because the erase below destroys the entry while its key, pointer and count are
    // still needed.
    const SPart part = m_parts[uPart];
    if (part.iRows > 0)
        beginRemoveRows(QModelIndex(), Offset(part), Offset(part) + part.iRows - 1);
    m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(uPart));
    Renumber(uPart);
    TakeKey(part.uKey);
    // Saved layout entries go with the part; otherwise they would stay behind with a pointer to a
    // model that may no longer exist.
    m_vecLayoutEntries.erase(std::remove_if(m_vecLayoutEntries.begin(), m_vecLayoutEntries.end(),
                                            [&part](const SLayoutEntry& entry)
                                            { return entry.pModel == part.pModel; }),
                             m_vecLayoutEntries.end());
    if (part.iRows > 0)
        endRemoveRows();
}

} // namespace NolvekGUIToolkit

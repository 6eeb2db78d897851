/*
 * Holds the panels, their groups and their elements as a tree of SNode in memory and serves it to
 * views through Qt's item-model calls. ApplyPanel builds the subtree of an unknown panel with
 * MakePanelNode; for a known one it copies the head values and lets SyncGroup bring each group to
 * the snapshot. A QModelIndex carries a raw SNode pointer, so index, parent and data need no
 * search, but nodes may come and go only between Qt's begin and end calls. m_vecPanels owns the
 * panels and gives their order, m_mapPanels finds them by ID, and both must change together with
 * the stored row numbers. UpdateCounts runs after the rows are settled, so its listeners see the
 * finished model.
 */
#include "DeviceTreeModel.h"

#include <UiDataController/DeviceIcon.h>

#include <algorithm>
#include <unordered_set>

namespace NolvekHost
{

namespace
{

// Only the tooltip's wording depends on this value; icons, state texts and counts go by bOnline.
constexpr int kProgressOnline = 7;
// The login's steps before the panel is online; after it come the errors.
constexpr int kFirstLoginStep = 1;
constexpr int kLastLoginStep = 6;

} // namespace

// One row of the tree. Panels keep their values in pPanel, elements in element; groups hold only
// their kind. Children belong to their node; pParent is null for a panel.
struct CDeviceTreeModel::SNode
{
    EItemKind eKind = kKindPanel;
    SNode* pParent = nullptr;
    // The node's position in its parent's vecChildren, or in m_vecPanels for a panel. IndexOf
    // builds indexes from it without a search, so whatever erases a row must renumber those behind
    // it.
    int iRow = 0;
    // The owning panel's ID, in group and element rows too; an element's own ID is element.id.
    nolvek::ID idDevice = 0;
    // Set in panel rows only. It holds just the head values: its element lists stay empty, because
    // the elements live in the nodes below.
    std::unique_ptr<SPanelSnapshot> pPanel;
    SElementSnapshot element;
    // Held by pointer so that a node keeps its address when the vector grows or closes a gap;
    // pParent, m_mapPanels and the views' indexes all point at nodes.
    std::vector<std::unique_ptr<SNode>> vecChildren;

    // Climbs to the row without a parent: two steps from an element, one from a group, none from
    // the panel itself.
    const SNode& Panel() const
    {
        const SNode* pNode = this;
        while (pNode->pParent)
            pNode = pNode->pParent;
        return *pNode;
    }
};

CDeviceTreeModel::CDeviceTreeModel(QObject* pParent)
    : QAbstractItemModel(pParent), m_iconOnline(UiDataController::CDeviceIcon::DeviceIcon(QStringLiteral(
                                       ":/Nolvek/Icon/Images/Public/Icon/NetworkAbnormal.png"))),
      m_iconOffline(UiDataController::CDeviceIcon::DeviceIcon(
          QStringLiteral(":/Nolvek/Icon/Images/Public/Icon/NetworkOffline.png"))),
      m_iconConnecting(UiDataController::CDeviceIcon::DeviceIcon(
          QStringLiteral(":/Nolvek/Icon/Images/Public/Icon/Status.png"))),
      m_iconArmed(UiDataController::CDeviceIcon::DeviceIcon(
          QStringLiteral(":/Nolvek/AlarmHost/Images/AlarmHost/ArmingMode.png")))
{
}

// Defaulted here and not in the header, because destroying m_vecPanels needs the complete SNode.
CDeviceTreeModel::~CDeviceTreeModel() = default;

// Null stands for the invisible root above the panels. The cast is unchecked, so the index must be
// one this model made.
CDeviceTreeModel::SNode* CDeviceTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<SNode*>(index.internalPointer()) : nullptr;
}

// The reverse of NodeOf: a null node gives the invalid index, which is how parent() reports that a
// panel sits at the top.
QModelIndex CDeviceTreeModel::IndexOf(const SNode* pNode, int iColumn) const
{
    return pNode ? createIndex(pNode->iRow, iColumn, const_cast<SNode*>(pNode)) : QModelIndex();
}

// Works outside the model: it sends no signal and leaves the panel's own iRow at 0, for ApplyPanel
// to set before the insertion.
std::unique_ptr<CDeviceTreeModel::SNode> CDeviceTreeModel::MakePanelNode(const SPanelSnapshot& snapshot) const
{
    auto pPanel = std::make_unique<SNode>();
    pPanel->eKind = kKindPanel;
    pPanel->idDevice = snapshot.id;
    pPanel->pPanel = std::make_unique<SPanelSnapshot>();
    SPanelSnapshot& head = *pPanel->pPanel;
    head.id = snapshot.id;
    head.strNickname = snapshot.strNickname;
    head.strPanelId = snapshot.strPanelId;
    head.strDescription = snapshot.strDescription;
    head.iProgress = snapshot.iProgress;
    head.bOnline = snapshot.bOnline;
    head.bStreamOpen = snapshot.bStreamOpen;
    head.bAutoGuard = snapshot.bAutoGuard;
    // The order here fixes the groups' rows: areas 0, zones 1, outputs 2. ApplyPanel addresses
    // them by these positions, so the two must change together.
    const std::pair<EItemKind, const std::vector<SElementSnapshot>*> aGroups[] = {
        {kKindAreas, &snapshot.vecAreas},
        {kKindZones, &snapshot.vecZones},
        {kKindOutputs, &snapshot.vecOutputs}};
    for (const auto& [eGroup, pElements] : aGroups)
    {
        auto pGroup = std::make_unique<SNode>();
        pGroup->eKind = eGroup;
        pGroup->pParent = pPanel.get();
        pGroup->iRow = static_cast<int>(pPanel->vecChildren.size());
        pGroup->idDevice = snapshot.id;
        const EItemKind eElement =
            eGroup == kKindAreas ? kKindArea : (eGroup == kKindZones ? kKindZone : kKindOutput);
        pGroup->vecChildren.reserve(pElements->size());
        for (const SElementSnapshot& element : *pElements)
        {
            auto pElement = std::make_unique<SNode>();
            pElement->eKind = eElement;
            pElement->pParent = pGroup.get();
            pElement->iRow = static_cast<int>(pGroup->vecChildren.size());
            pElement->idDevice = snapshot.id;
            pElement->element = element;
            pGroup->vecChildren.push_back(std::move(pElement));
        }
        pPanel->vecChildren.push_back(std::move(pGroup));
    }
    return pPanel;
}

// Snapshots must come in order, since nothing here compares their age: whatever is applied last is
// what the tree shows.
void CDeviceTreeModel::ApplyPanel(const SPanelSnapshot& snapshot)
{
    const auto it = m_mapPanels.find(snapshot.id);
    if (it == m_mapPanels.end())
    {
        // The whole subtree is made before it joins the model: one insertion for all its rows.
        std::unique_ptr<SNode> pPanel = MakePanelNode(snapshot);
        const int iRow = static_cast<int>(m_vecPanels.size());
        pPanel->iRow = iRow;
        beginInsertRows(QModelIndex(), iRow, iRow);
        // The raw pointer has to be taken before the next line moves pPanel away.
        m_mapPanels.emplace(snapshot.id, pPanel.get());
        m_vecPanels.push_back(std::move(pPanel));
        endInsertRows();
        // Sent after endInsertRows, when the new panel is already part of GetPanelCount. A panel
        // first seen online with its stream closed adds 1 and 0.
        UpdateCounts(snapshot.bOnline ? 1 : 0, snapshot.bStreamOpen ? 1 : 0, true);
        return;
    }
    SNode& panel = *it->second;
    SPanelSnapshot& head = *panel.pPanel;
    if (!head.SameHead(snapshot))
    {
        // Taken before the head is overwritten below. Going online gives 1 - 0 = 1, going offline
        // 0 - 1 = -1, no change 0.
        const int iOnlineDelta = int(snapshot.bOnline) - int(head.bOnline);
        const int iStreamDelta = int(snapshot.bStreamOpen) - int(head.bStreamOpen);
        head.strNickname = snapshot.strNickname;
        head.strPanelId = snapshot.strPanelId;
        head.strDescription = snapshot.strDescription;
        head.iProgress = snapshot.iProgress;
        head.bOnline = snapshot.bOnline;
        head.bStreamOpen = snapshot.bStreamOpen;
        head.bAutoGuard = snapshot.bAutoGuard;
        // Every column is told, as one value can show in several: bOnline alters both the name's
        // icon and the state text.
        for (int iColumn = 0; iColumn < kColumnCount; ++iColumn)
            EmitCellChanged(panel, iColumn);
        UpdateCounts(iOnlineDelta, iStreamDelta, false);
    }
    // The groups are compared even when the head is unchanged, since an element can change without
    // it.
    SyncGroup(*panel.vecChildren[0], snapshot.vecAreas);
    SyncGroup(*panel.vecChildren[1], snapshot.vecZones);
    SyncGroup(*panel.vecChildren[2], snapshot.vecOutputs);
}

// The order of the three passes matters: once the unwanted rows are gone, every row left has an
// entry in mapWanted, and the new ones can simply be appended. With rows A B C D E and the
// elements A E F given, rows 1 to 3 go in one removal, E becomes row 1, and F is inserted as row
// 2.
void CDeviceTreeModel::SyncGroup(SNode& group, const std::vector<SElementSnapshot>& vecElements)
{
    // Stays good for the whole call: rows below the group come and go, but the group's own row
    // does not move.
    const QModelIndex groupIndex = IndexOf(&group);
    std::vector<std::unique_ptr<SNode>>& vecChildren = group.vecChildren;
    const size_t nBefore = vecChildren.size();
    std::unordered_map<nolvek::ID, const SElementSnapshot*> mapWanted;
    mapWanted.reserve(vecElements.size());
    // The map points into vecElements and copies nothing. When an ID occurs twice, emplace keeps
    // the first entry.
    for (const SElementSnapshot& element : vecElements)
        mapWanted.emplace(element.id, &element);
    const auto fnWanted = [&](int i)
    { return mapWanted.count(vecChildren[static_cast<size_t>(i)]->element.id) != 0; };

    // Rows gone, a run at a time from the end, so that the rows before a run keep their numbers.
    for (int iLast = static_cast<int>(vecChildren.size()) - 1; iLast >= 0; --iLast)
    {
        if (fnWanted(iLast))
            continue;
        // Widens the run towards the front until a wanted row or the start of the list stops it.
        int iFirst = iLast;
        while (iFirst > 0 && !fnWanted(iFirst - 1))
            --iFirst;
        // Qt takes both ends of the range as included, while erase wants one past the end, hence
        // the + 1 on the next line.
        beginRemoveRows(groupIndex, iFirst, iLast);
        vecChildren.erase(vecChildren.begin() + iFirst, vecChildren.begin() + iLast + 1);
        // Must be done before endRemoveRows, because views may ask for indexes again during that
        // call and IndexOf answers from iRow.
        for (size_t i = static_cast<size_t>(iFirst); i < vecChildren.size(); ++i)
            vecChildren[i]->iRow = static_cast<int>(i);
        endRemoveRows();
        // The loop's own decrement then goes on with the row before the run.
        iLast = iFirst;
    }

    // Cells that changed, one signal each: a view repaints a single cell only where it shows it,
    // but all it shows for a range of cells, and most rows are out of sight.
    std::unordered_set<nolvek::ID> setKnown;
    setKnown.reserve(vecChildren.size());
    for (const std::unique_ptr<SNode>& pNode : vecChildren)
    {
        SNode& node = *pNode;
        setKnown.insert(node.element.id);
        // at() finds an entry for every row here, because the pass above removed the rows without
        // one.
        const SElementSnapshot& wanted = *mapWanted.at(node.element.id);
        if (node.element == wanted)
            continue;
        // The three flags compare old with new, so they must be worked out before node.element is
        // overwritten.
        const bool bName = node.element.strName != wanted.strName;
        const bool bNumber = node.element.iNo != wanted.iNo;
        const bool bState =
            node.element.eState != wanted.eState || node.element.strOtherState != wanted.strOtherState;
        node.element = wanted;
        // The name's cell shows the icon of an armed area too.
        if (bName || bState)
            EmitCellChanged(node, kColumnName);
        if (bNumber)
            EmitCellChanged(node, kColumnNumber);
        if (bState)
            EmitCellChanged(node, kColumnState);
    }

    // The new ones, at the end, in the order given, in one insertion.
    std::vector<const SElementSnapshot*> vecNew;
    for (const SElementSnapshot& element : vecElements)
    {
        // insert reports false for an ID that has a row already or came earlier in this list. With
        // rows 1 and 2 and the elements 2, 3, 3, 4 given, only 3 and 4 are new.
        if (setKnown.insert(element.id).second)
            vecNew.push_back(&element);
    }
    // An empty insertion must not be announced: its last row would lie before its first, which
    // beginInsertRows does not allow.
    if (!vecNew.empty())
    {
        const EItemKind eElement =
            group.eKind == kKindAreas ? kKindArea : (group.eKind == kKindZones ? kKindZone : kKindOutput);
        const int iFirst = static_cast<int>(vecChildren.size());
        // With 5 rows present and 3 new ones, the range is 5 to 7.
        beginInsertRows(groupIndex, iFirst, iFirst + static_cast<int>(vecNew.size()) - 1);
        vecChildren.reserve(vecChildren.size() + vecNew.size());
        for (const SElementSnapshot* pElement : vecNew)
        {
            auto pNode = std::make_unique<SNode>();
            pNode->eKind = eElement;
            pNode->pParent = &group;
            pNode->iRow = static_cast<int>(vecChildren.size());
            pNode->idDevice = group.idDevice;
            pNode->element = *pElement;
            vecChildren.push_back(std::move(pNode));
        }
        endInsertRows();
    }
    // The group's caption counts its rows.
    if (vecChildren.size() != nBefore)
        emit dataChanged(groupIndex, groupIndex);
}

// The signal names no roles, which tells a view that all of them may have changed, so the icon and
// the tooltip are fetched again with the text.
void CDeviceTreeModel::EmitCellChanged(const SNode& node, int iColumn)
{
    const QModelIndex index = IndexOf(&node, iColumn);
    emit dataChanged(index, index);
}

// An unknown ID is ignored, so removing a panel twice does no harm.
void CDeviceTreeModel::RemovePanel(nolvek::ID idDevice)
{
    const auto it = m_mapPanels.find(idDevice);
    if (it == m_mapPanels.end())
        return;
    const int iRow = it->second->iRow;
    const SPanelSnapshot& head = *it->second->pPanel;
    // The deltas are worked out first, because head lies inside the node that the erase below
    // destroys.
    const int iOnlineDelta = head.bOnline ? -1 : 0;
    const int iStreamDelta = head.bStreamOpen ? -1 : 0;
    beginRemoveRows(QModelIndex(), iRow, iRow);
    m_mapPanels.erase(it);
    // Frees the panel's node with its groups and elements; pointers and plain indexes to them are
    // dead from here on.
    m_vecPanels.erase(m_vecPanels.begin() + iRow);
    for (size_t i = static_cast<size_t>(iRow); i < m_vecPanels.size(); ++i)
        m_vecPanels[i]->iRow = static_cast<int>(i);
    endRemoveRows();
    UpdateCounts(iOnlineDelta, iStreamDelta, true);
}

// bTotalChanged is needed because a panel that arrives or leaves offline moves neither delta and
// yet changes the total. The total is read from m_vecPanels, so call this only after the vector
// has changed.
void CDeviceTreeModel::UpdateCounts(int iOnlineDelta, int iStreamDelta, bool bTotalChanged)
{
    if (iOnlineDelta == 0 && iStreamDelta == 0 && !bTotalChanged)
        return;
    m_iOnline += iOnlineDelta;
    m_iStreams += iStreamDelta;
    emit SignalCountsChanged(m_iOnline, GetPanelCount(), m_iStreams);
}

QModelIndex CDeviceTreeModel::PanelIndex(nolvek::ID idDevice) const
{
    const auto it = m_mapPanels.find(idDevice);
    return it == m_mapPanels.end() ? QModelIndex() : IndexOf(it->second);
}

// Searches the panel's elements one by one. Comparing the kind as well keeps an area and a zone
// with the same ID apart; a panel or group kind matches nothing, as only the rows inside groups
// are looked at.
QModelIndex CDeviceTreeModel::ElementIndex(EItemKind eKind, nolvek::ID idDevice, nolvek::ID idElement) const
{
    const auto it = m_mapPanels.find(idDevice);
    if (it == m_mapPanels.end())
        return QModelIndex();
    for (const std::unique_ptr<SNode>& pGroup : it->second->vecChildren)
    {
        for (const std::unique_ptr<SNode>& pNode : pGroup->vecChildren)
        {
            if (pNode->eKind == eKind && pNode->element.id == idElement)
                return IndexOf(pNode.get());
        }
    }
    return QModelIndex();
}

// Gives the head values only: the element lists in the result are empty. When the panel has no
// row, head is left untouched.
bool CDeviceTreeModel::GetPanel(nolvek::ID idDevice, SPanelSnapshot& head) const
{
    const auto it = m_mapPanels.find(idDevice);
    if (it == m_mapPanels.end())
        return false;
    head = *it->second->pPanel;
    return true;
}

QModelIndex CDeviceTreeModel::index(int iRow, int iColumn, const QModelIndex& parent) const
{
    if (iRow < 0 || iColumn < 0 || iColumn >= kColumnCount)
        return QModelIndex();
    const SNode* pParent = NodeOf(parent);
    const std::vector<std::unique_ptr<SNode>>& vecRows = pParent ? pParent->vecChildren : m_vecPanels;
    // The cast is sound because negative rows were refused above. Only column 0 has children, as
    // rowCount also answers; an element has an empty vecChildren, so any row under it is refused.
    if (static_cast<size_t>(iRow) >= vecRows.size() || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    return createIndex(iRow, iColumn, vecRows[static_cast<size_t>(iRow)].get());
}

// The parent is given in column 0, the one column under which index and rowCount place children.
QModelIndex CDeviceTreeModel::parent(const QModelIndex& child) const
{
    const SNode* pNode = NodeOf(child);
    return pNode ? IndexOf(pNode->pParent) : QModelIndex();
}

int CDeviceTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_vecPanels.size());
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->vecChildren.size());
}

int CDeviceTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return kColumnCount;
}

Qt::ItemFlags CDeviceTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant CDeviceTreeModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const
{
    if (eOrientation != Qt::Horizontal || iRole != Qt::DisplayRole)
        return QVariant();
    switch (iSection)
    {
    case kColumnName:
        return tr("Name");
    case kColumnNumber:
        return tr("Panel ID / No.");
    case kColumnState:
        return tr("State");
    default:
        return QVariant();
    }
}

// The kind, the device ID and the panel ID are answered alike for every row and column; all other
// roles depend on the node's kind.
QVariant CDeviceTreeModel::data(const QModelIndex& index, int iRole) const
{
    const SNode* pNode = NodeOf(index);
    if (!pNode)
        return QVariant();
    const SNode& node = *pNode;
    switch (iRole)
    {
    case kRoleKind:
        return static_cast<int>(node.eKind);
    case kRoleDeviceId:
        return static_cast<uint>(node.idDevice);
    case kRolePanelId:
        return node.Panel().pPanel->strPanelId;
    default:
        break;
    }
    switch (node.eKind)
    {
    case kKindPanel:
        return PanelData(node, index.column(), iRole);
    case kKindAreas:
    case kKindZones:
    case kKindOutputs:
    {
        // A group has no ID of its own. Roles it does not know, such as kRoleNumber or kRoleState,
        // give an empty value below.
        if (iRole == kRoleId)
            return 0u;
        if (iRole != Qt::DisplayRole || index.column() != kColumnName)
            return QVariant();
        const int iCount = static_cast<int>(node.vecChildren.size());
        if (node.eKind == kKindAreas)
            return tr("Areas (%1)").arg(iCount);
        if (node.eKind == kKindZones)
            return tr("Zones (%1)").arg(iCount);
        return tr("Outputs (%1)").arg(iCount);
    }
    default:
        return ElementData(node, index.column(), iRole);
    }
}

QVariant CDeviceTreeModel::PanelData(const SNode& node, int iColumn, int iRole) const
{
    const SPanelSnapshot& panel = *node.pPanel;
    // While bOnline is false, progress 1 to 6 counts as connecting: 3 shows "Connecting", 0 or 8
    // shows "Offline". Even 7 shows "Offline" until bOnline is set.
    const bool bConnecting =
        !panel.bOnline && panel.iProgress >= kFirstLoginStep && panel.iProgress <= kLastLoginStep;
    switch (iRole)
    {
    case kRoleId:
        return static_cast<uint>(panel.id);
    case kRoleState:
        return panel.bOnline;
    case Qt::DecorationRole:
        if (iColumn != kColumnName)
            return QVariant();
        return panel.bOnline ? m_iconOnline : (bConnecting ? m_iconConnecting : m_iconOffline);
    case Qt::ToolTipRole:
    {
        // The number fills %1 first; the second call then fills %2 to %4 together, so no inserted
        // text is searched for markers.
        const QString strState =
            tr("progress %1%2, event stream %3, alarm guard %4")
                .arg(panel.iProgress)
                .arg(panel.iProgress == kProgressOnline ? tr(" (online)") : QString(),
                     panel.bStreamOpen ? tr("open") : tr("closed"), panel.bAutoGuard ? tr("on") : tr("off"));
        // Both texts go into one arg call, so a "%2" inside the description stays plain text and
        // is not replaced.
        return panel.strDescription.isEmpty() ? strState : tr("%1: %2").arg(panel.strDescription, strState);
    }
    case Qt::DisplayRole:
        switch (iColumn)
        {
        case kColumnName:
            return panel.strNickname;
        case kColumnNumber:
            return panel.strPanelId;
        case kColumnState:
            // The stream is mentioned only for an online panel; the tooltip tells its state in
            // every case.
            if (panel.bOnline)
                return panel.bStreamOpen ? tr("Online, stream open") : tr("Online");
            return bConnecting ? tr("Connecting") : tr("Offline");
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

QVariant CDeviceTreeModel::ElementData(const SNode& node, int iColumn, int iRole) const
{
    const SElementSnapshot& element = node.element;
    switch (iRole)
    {
    case kRoleId:
        return static_cast<uint>(element.id);
    case kRoleNumber:
        return element.iNo;
    case kRoleState:
        return static_cast<int>(element.eState);
    case Qt::DecorationRole:
        return iColumn == kColumnName && element.eState == EElementState::kArmed ? m_iconArmed : QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (iColumn)
    {
    case kColumnName:
        return element.strName;
    case kColumnNumber:
        return element.iNo;
    case kColumnState:
        // There is no default, so a value outside the enumerators reaches the empty return after
        // the switch.
        switch (element.eState)
        {
        case EElementState::kNotReported:
            return tr("Not reported");
        case EElementState::kArmed:
            return tr("Armed");
        case EElementState::kDisarmed:
            return tr("Disarmed");
        case EElementState::kNormal:
            return tr("Normal");
        case EElementState::kAlarm:
            return tr("Alarm");
        case EElementState::kBypassed:
            return tr("Bypassed");
        case EElementState::kOn:
            return tr("On");
        case EElementState::kOff:
            return tr("Off");
        case EElementState::kOther:
            // The text itself is what shows here, which is why SyncGroup compares strOtherState
            // along with eState.
            return element.strOtherState;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

} // namespace NolvekHost

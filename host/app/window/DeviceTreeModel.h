#pragma once
// CDeviceTreeModel is the host window's tree of panels: one row per panel (nickname, panel ID,
// online or offline), and under it three groups, its areas (name, number, set or unset), its
// zones (name, number, normal, alarm or bypassed) and its outputs (name, number, on or off). It
// shows snapshots (SPanelSnapshot) and holds nothing of the plug-in, so it answers every data()
// from its own memory.
//
//   CDeviceTreeModel model;
//   treeView.setModel(&model);
//   model.ApplyPanel(snapshot);      // new rows, or only the cells and rows that changed
//   model.RemovePanel(idDevice);
//   connect(&model, &CDeviceTreeModel::SignalCountsChanged, ...);  // "Panels online: 1 / 2"
//
// A new panel arrives with its whole subtree in one insertion; a snapshot of a known panel
// changes only what differs: one dataChanged per changed cell (a view repaints all it shows for a
// range, but a single cell only where it shows it), one removal per run of rows gone, one
// insertion for all new elements of a group. Elements keep the order in which they
// first came; new ones go to the end of their group.
//
// Every item answers kRoleKind, kRoleId (the panel's or the element's ID; 0 for a group) and
// kRoleDeviceId (its panel's ID); elements also kRoleNumber, panels kRolePanelId.
//
// Thread rules: the user-interface thread only, as every item model.

#include "PanelSnapshot.h"

#include <nolvek/ID.h>

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <unordered_map>
#include <vector>

namespace NolvekHost
{

class CDeviceTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        kColumnName = 0,
        kColumnNumber = 1,
        kColumnState = 2,
        kColumnCount = 3,
    };

    enum EItemKind
    {
        kKindPanel = 1,
        kKindAreas = 2,
        kKindZones = 3,
        kKindOutputs = 4,
        kKindArea = 5,
        kKindZone = 6,
        kKindOutput = 7,
    };

    enum ERole
    {
        kRoleKind = Qt::UserRole + 1,
        kRoleId,
        kRoleDeviceId,
        kRoleNumber,
        kRolePanelId,
        // EElementState of an element; for a panel, whether it is online.
        kRoleState,
    };

    explicit CDeviceTreeModel(QObject* pParent = nullptr);
    ~CDeviceTreeModel() override;

    void ApplyPanel(const SPanelSnapshot& snapshot);
    void RemovePanel(nolvek::ID idDevice);

    // Invalid when there is no such row.
    QModelIndex PanelIndex(nolvek::ID idDevice) const;
    QModelIndex ElementIndex(EItemKind eKind, nolvek::ID idDevice, nolvek::ID idElement) const;
    // The panel's values as the last snapshot gave them; false for a panel without a row.
    bool GetPanel(nolvek::ID idDevice, SPanelSnapshot& head) const;

    int GetPanelCount() const { return static_cast<int>(m_vecPanels.size()); }
    int GetOnlineCount() const { return m_iOnline; }
    int GetStreamCount() const { return m_iStreams; }

    QModelIndex index(int iRow, int iColumn, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation,
                        int iRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After a change of any of the three counts.
    void SignalCountsChanged(int iOnline, int iTotal, int iStreams);

private:
    struct SNode;

    SNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const SNode* pNode, int iColumn = 0) const;
    std::unique_ptr<SNode> MakePanelNode(const SPanelSnapshot& snapshot) const;
    // Brings a group's rows to the elements given (removals, changes, then the new ones).
    void SyncGroup(SNode& group, const std::vector<SElementSnapshot>& vecElements);
    void UpdateCounts(int iOnlineDelta, int iStreamDelta, bool bTotalChanged);
    void EmitCellChanged(const SNode& node, int iColumn);
    QVariant PanelData(const SNode& node, int iColumn, int iRole) const;
    QVariant ElementData(const SNode& node, int iColumn, int iRole) const;

    std::vector<std::unique_ptr<SNode>> m_vecPanels;
    std::unordered_map<nolvek::ID, SNode*> m_mapPanels;
    int m_iOnline = 0;
    int m_iStreams = 0;
    // Made once: hundreds of rows share each.
    QIcon m_iconOnline;
    QIcon m_iconOffline;
    QIcon m_iconConnecting;
    QIcon m_iconArmed;
};

} // namespace NolvekHost

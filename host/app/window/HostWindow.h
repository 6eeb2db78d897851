#pragma once
// CHostWindow is nolvek-host's main window: the plug-in's management page in the centre, below it
// a dock with the tree of panels and their areas, zones and outputs (CDeviceTreeModel, kept current
// by CDeviceTreeFeed from the plug-in's notifications) and a dock with the alarms the host received
// (CAlarmListModel, fed by CAlarmFeed), and a status bar with the answer of the last command, the
// panels online and the event streams open. The tree's context menu commands the item through its
// delegate (CDeviceCommands), opens its linkage settings (CLinkageDialog) or a panel's connection
// timeline (CLinesDialog over the panel watcher's timeline).
//
//   pApi->CreateManagerUI();
//   CHostWindow window(pManager, pApi->GetManagerUI()->GetWidget(), &watcher);  // owns the page
//   relay.Attach([&](const QByteArray& text) { window.PostAlarm(text); });
//   window.show();
//   ...
//   relay.Detach();
//   pApi->DestroyManagerUI();
//   // the window goes before Uninit: its observers are removed, its delegates given back
//
// The window owns the page widget from construction on (null: a placeholder says there is none);
// the manager and the watcher may be null (no tree, no timelines) and must outlive the window.
//
// Thread rules: the user-interface thread, but PostAlarm, which any thread may call while the
// window exists.

#include "DeviceCommands.h"

#include <nolvek/ID.h>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <unordered_map>

class QLabel;
class QMenu;
class QTableView;
class QTreeView;

namespace nolvek
{
class IAbstractCorvaneDeviceManager;
}

namespace NolvekHost
{

class CAlarmFeed;
class CAlarmListModel;
class CDeviceTreeFeed;
class CDeviceTreeModel;
class CLinesDialog;
class CPanelWatcher;

class CHostWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Panels shown opened (with their groups) as they come, while there are no more than this.
    static constexpr int kOpenPanelsUpTo = 8;

    CHostWindow(nolvek::IAbstractCorvaneDeviceManager* pManager, QWidget* pPage, CPanelWatcher* pWatcher,
                QWidget* pParent = nullptr);
    ~CHostWindow() override;

    // The window as it is drawn now, as a PNG file (its folder is made when missing).
    bool SaveScreenshot(const QString& strFile, QString& strError);
    // One alarm text as the host's alarm callback received it.
    void PostAlarm(const QByteArray& text);

    // The menu of an item of the tree, as its context menu shows it; null for an item without one.
    std::unique_ptr<QMenu> CreateTreeMenu(const QModelIndex& index);

    QTreeView* TreeView() const { return m_pTreeView; }
    QTableView* AlarmView() const { return m_pAlarmView; }
    CDeviceTreeModel& TreeModel() const { return *m_pTreeModel; }
    CDeviceTreeFeed& TreeFeed() const { return *m_pTreeFeed; }
    CAlarmListModel& AlarmModel() const { return *m_pAlarmModel; }
    CAlarmFeed& AlarmFeed() const { return *m_pAlarmFeed; }
    QString AnswerText() const;
    QString OnlineText() const;
    QString StreamsText() const;

private slots:
    void OnTreeContextMenu(const QPoint& pos);
    void OnCountsChanged(int iOnline, int iTotal, int iStreams);
    void OnEventLog(nolvek::ID idDevice, const QString& strText);
    void OnPanelRowsInserted(const QModelIndex& parent, int iFirst, int iLast);

private:
    CDeviceCommands::STarget TargetOf(const QModelIndex& index) const;
    // "Home (DEMO0001)"
    QString PanelCaption(nolvek::ID idDevice) const;
    void RunCommand(CDeviceCommands::ECommand eCommand, const CDeviceCommands::STarget& target,
                    int iMode = 0);
    void OpenPanelLinkage(const CDeviceCommands::STarget& target);
    void OpenZoneLinkage(const CDeviceCommands::STarget& target, const QString& strZone);
    void OpenTimeline(const CDeviceCommands::STarget& target);

    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
    CPanelWatcher* const m_pWatcher;
    CDeviceCommands m_commands;
    // The models outlive their feeds; the views (children) are let go of them first.
    std::unique_ptr<CDeviceTreeModel> m_pTreeModel;
    std::unique_ptr<CAlarmListModel> m_pAlarmModel;
    std::unique_ptr<CDeviceTreeFeed> m_pTreeFeed;
    std::unique_ptr<CAlarmFeed> m_pAlarmFeed;
    QTreeView* m_pTreeView = nullptr;
    QTableView* m_pAlarmView = nullptr;
    QLabel* m_pLabelAnswer = nullptr;
    QLabel* m_pLabelOnline = nullptr;
    QLabel* m_pLabelStreams = nullptr;
    // The event log shown of each panel; a new log of the same panel replaces its text.
    std::unordered_map<nolvek::ID, QPointer<CLinesDialog>> m_mapEventLogs;
};

} // namespace NolvekHost

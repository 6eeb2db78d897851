/*
 * Ties the device tree and the alarm list to their feeds, and turns clicks in the tree into
 * commands and dialogs. The feeds write to the models, the views show them, and the tree model's
 * signals refresh the status labels. A right click goes through CreateTreeMenu, which copies the
 * row's IDs into a target, and on to RunCommand or one of the Open methods. RunCommand and
 * OnEventLog share the answer label, so it shows whichever wrote last. The constructor fills the
 * tree model before it connects to it, then catches up by hand.
 */
#include "HostWindow.h"

#include "AlarmFeed.h"
#include "AlarmListModel.h"
#include "DeviceTreeFeed.h"
#include "DeviceTreeModel.h"
#include "LinesDialog.h"
#include "LinkageDialog.h"
#include "PanelWatcher.h"

#include <UiDataController/InformationMgr.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>

namespace NolvekHost
{

namespace
{

using ECommand = CDeviceCommands::ECommand;
using STarget = CDeviceCommands::STarget;

// The arm modes a panel takes: its mode flag off or on.
constexpr int kArmModes = 2;

} // namespace

// The feeds take references to the models, so the models must exist first. Members are initialised
// in the order the class declares them, not in the order of this list, so keep the models declared
// before the feeds.
CHostWindow::CHostWindow(nolvek::IAbstractCorvaneDeviceManager* pManager, QWidget* pPage,
                         CPanelWatcher* pWatcher, QWidget* pParent)
    : QMainWindow(pParent), m_pManager(pManager), m_pWatcher(pWatcher), m_commands(pManager),
      m_pTreeModel(std::make_unique<CDeviceTreeModel>()), m_pAlarmModel(std::make_unique<CAlarmListModel>()),
      m_pTreeFeed(std::make_unique<CDeviceTreeFeed>(pManager, *m_pTreeModel)),
      m_pAlarmFeed(std::make_unique<CAlarmFeed>(pManager, *m_pAlarmModel))
{
    setWindowTitle(QStringLiteral("Nolvek"));
    if (pPage)
    {
        // The window owns the page from here on.
        setCentralWidget(pPage);
    }
    else
    {
        auto* pPlaceholder = new QLabel(tr("The plug-in offers no management page."), this);
        pPlaceholder->setAlignment(Qt::AlignCenter);
        setCentralWidget(pPlaceholder);
    }

    // The panels are read before the view shows them: one model filled, not one view updated per
    // panel.
    m_pTreeFeed->Start();
    connect(m_pTreeFeed.get(), &CDeviceTreeFeed::SignalEventLog, this, &CHostWindow::OnEventLog);
    if (m_pWatcher)
    {
        // The handler keeps a bare pointer to the feed, so it must be cleared before the feed
        // goes; the destructor does that.
        CDeviceTreeFeed* pFeed = m_pTreeFeed.get();
        m_pWatcher->SetSampleHandler([pFeed](nolvek::ID idDevice) { pFeed->NotePanelChanged(idDevice); });
    }

    m_pTreeView = new QTreeView(this);
    m_pTreeView->setObjectName(QStringLiteral("m_pTreeDevices"));
    m_pTreeView->setUniformRowHeights(true);
    m_pTreeView->setAlternatingRowColors(true);
    m_pTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pTreeView->setModel(m_pTreeModel.get());
    m_pTreeView->header()->setStretchLastSection(true);
    m_pTreeView->setColumnWidth(CDeviceTreeModel::kColumnName, 240);
    m_pTreeView->setColumnWidth(CDeviceTreeModel::kColumnNumber, 120);
    connect(m_pTreeView, &QTreeView::customContextMenuRequested, this, &CHostWindow::OnTreeContextMenu);
    connect(m_pTreeModel.get(), &CDeviceTreeModel::rowsInserted, this, &CHostWindow::OnPanelRowsInserted);
    // The panels read by Start() came in before rowsInserted was connected, so their rows are
    // handed over here. With three panels the range is 0 to 2; an empty model is skipped because
    // its range would end at -1.
    if (m_pTreeModel->rowCount() > 0)
        OnPanelRowsInserted(QModelIndex(), 0, m_pTreeModel->rowCount() - 1);

    m_pAlarmView = new QTableView(this);
    m_pAlarmView->setObjectName(QStringLiteral("m_pTableAlarms"));
    m_pAlarmView->setModel(m_pAlarmModel.get());
    m_pAlarmView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pAlarmView->setWordWrap(false);
    m_pAlarmView->setAlternatingRowColors(true);
    // Rows of one fixed height: thousands of them are never measured.
    m_pAlarmView->verticalHeader()->hide();
    m_pAlarmView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pAlarmView->verticalHeader()->setDefaultSectionSize(m_pAlarmView->fontMetrics().height() + 6);
    m_pAlarmView->horizontalHeader()->setStretchLastSection(true);
    m_pAlarmView->setColumnWidth(
        CAlarmListModel::kColumnReceived,
        m_pAlarmView->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24);
    m_pAlarmView->setColumnWidth(CAlarmListModel::kColumnPanel, 120);
    m_pAlarmView->setColumnWidth(CAlarmListModel::kColumnZone, 120);

    auto* pTreeDock = new QDockWidget(tr("Devices"), this);
    pTreeDock->setObjectName(QStringLiteral("m_pDockDevices"));
    pTreeDock->setWidget(m_pTreeView);
    auto* pAlarmDock = new QDockWidget(tr("Alarms"), this);
    pAlarmDock->setObjectName(QStringLiteral("m_pDockAlarms"));
    pAlarmDock->setWidget(m_pAlarmView);
    addDockWidget(Qt::BottomDockWidgetArea, pTreeDock);
    splitDockWidget(pTreeDock, pAlarmDock, Qt::Horizontal);

    m_pLabelAnswer = new QLabel(this);
    m_pLabelAnswer->setObjectName(QStringLiteral("m_pLabelAnswer"));
    m_pLabelOnline = new QLabel(this);
    m_pLabelOnline->setObjectName(QStringLiteral("m_pLabelOnline"));
    m_pLabelStreams = new QLabel(this);
    m_pLabelStreams->setObjectName(QStringLiteral("m_pLabelStreams"));
    for (QLabel* pLabel : {m_pLabelAnswer, m_pLabelOnline, m_pLabelStreams})
        pLabel->setContentsMargins(6, 0, 6, 0);
    statusBar()->addWidget(m_pLabelAnswer, 1);
    statusBar()->addPermanentWidget(m_pLabelOnline);
    statusBar()->addPermanentWidget(m_pLabelStreams);
    connect(m_pTreeModel.get(), &CDeviceTreeModel::SignalCountsChanged, this, &CHostWindow::OnCountsChanged);
    // The counts from Start() were also signalled too early for the labels, so they are set once
    // by hand.
    OnCountsChanged(m_pTreeModel->GetOnlineCount(), m_pTreeModel->GetPanelCount(),
                    m_pTreeModel->GetStreamCount());

    resize(1300, 860);
    resizeDocks({pTreeDock}, {340}, Qt::Vertical);
    // The docks share one row, so the height of 340 set through the tree dock serves both, and 640
    // + 660 fills the window's width of 1300.
    resizeDocks({pTreeDock, pAlarmDock}, {640, 660}, Qt::Horizontal);
}

// The members are destroyed after this body, and the child widgets only later, in the base class.
// The feed is therefore cut off from the watcher first, then stopped while its model still exists.
CHostWindow::~CHostWindow()
{
    // Nothing may note a change any more once the feed's observers are gone.
    if (m_pWatcher)
        m_pWatcher->SetSampleHandler({});
    m_pTreeFeed->Stop();
    // The models go with their members, before the views (children) do.
    m_pTreeView->setModel(nullptr);
    m_pAlarmView->setModel(nullptr);
}

bool CHostWindow::SaveScreenshot(const QString& strFile, QString& strError)
{
    const QFileInfo file(strFile);
    if (!QDir().mkpath(file.absolutePath()))
    {
        strError = tr("cannot make the folder %1").arg(file.absolutePath());
        return false;
    }
    const QPixmap pixmap = grab();
    // The format is fixed, so a file named with another suffix still gets PNG data.
    if (pixmap.isNull() || !pixmap.save(file.absoluteFilePath(), "PNG"))
    {
        strError = tr("cannot write %1").arg(file.absoluteFilePath());
        return false;
    }
    return true;
}

void CHostWindow::PostAlarm(const QByteArray& text)
{
    m_pAlarmFeed->Post(text);
}

QString CHostWindow::AnswerText() const
{
    return m_pLabelAnswer->text();
}

QString CHostWindow::OnlineText() const
{
    return m_pLabelOnline->text();
}

QString CHostWindow::StreamsText() const
{
    return m_pLabelStreams->text();
}

void CHostWindow::OnCountsChanged(int iOnline, int iTotal, int iStreams)
{
    m_pLabelOnline->setText(tr("Panels online: %1 / %2").arg(iOnline).arg(iTotal));
    m_pLabelStreams->setText(tr("Event streams open: %1").arg(iStreams));
}

// Expands new panels and the groups they already have. Only top-level rows count: rows inserted
// under a panel have a valid parent and are left alone. The limit applies to the whole tree, so
// with nine panels a new one stays closed, while those opened earlier stay open.
void CHostWindow::OnPanelRowsInserted(const QModelIndex& parent, int iFirst, int iLast)
{
    // A few panels are shown opened; hundreds would bury one another.
    if (parent.isValid() || m_pTreeModel->GetPanelCount() > kOpenPanelsUpTo)
        return;
    for (int iRow = iFirst; iRow <= iLast; ++iRow)
    {
        const QModelIndex panel = m_pTreeModel->index(iRow, 0);
        m_pTreeView->expand(panel);
        for (int iGroup = 0; iGroup < m_pTreeModel->rowCount(panel); ++iGroup)
            m_pTreeView->expand(m_pTreeModel->index(iGroup, 0, panel));
    }
}

// Copies the IDs out of the model, so the result stays usable when the tree changes later. A role
// without a value gives 0 or an empty string.
STarget CHostWindow::TargetOf(const QModelIndex& index) const
{
    STarget target;
    target.id = index.data(CDeviceTreeModel::kRoleId).toUInt();
    target.idDevice = index.data(CDeviceTreeModel::kRoleDeviceId).toUInt();
    target.iNo = index.data(CDeviceTreeModel::kRoleNumber).toInt();
    target.strPanelId = index.data(CDeviceTreeModel::kRolePanelId).toString();
    return target;
}

// Falls back to the bare device ID when the model does not know the panel, so titles and messages
// always have something to name it by.
QString CHostWindow::PanelCaption(nolvek::ID idDevice) const
{
    SPanelSnapshot panel;
    if (!m_pTreeModel->GetPanel(idDevice, panel))
        return QString::number(idDevice);
    // Both texts go into one arg() call, so a "%2" inside a nickname is not taken for a place
    // marker.
    return tr("%1 (%2)").arg(panel.strNickname, panel.strPanelId);
}

std::unique_ptr<QMenu> CHostWindow::CreateTreeMenu(const QModelIndex& index)
{
    if (!index.isValid() || !m_pManager)
        return nullptr;
    // The click may land in any column; the roles are read from the name column of the same row.
    const QModelIndex first = index.sibling(index.row(), CDeviceTreeModel::kColumnName);
    const int iKind = first.data(CDeviceTreeModel::kRoleKind).toInt();
    const STarget target = TargetOf(first);
    auto pMenu = std::make_unique<QMenu>(this);
    // The outer lambda may capture by reference because it is used only during this call. The
    // inner one runs when the action is triggered, so it holds its own copies of the command,
    // target and mode.
    const auto fnCommand = [&](QMenu* pInto, const QString& strText, ECommand eCommand, int iMode = 0)
    {
        QAction* pAction = pInto->addAction(strText);
        connect(pAction, &QAction::triggered, this,
                [this, eCommand, target, iMode] { RunCommand(eCommand, target, iMode); });
        return pAction;
    };
    switch (iKind)
    {
    case CDeviceTreeModel::kKindPanel:
    {
        fnCommand(pMenu.get(), tr("Log in"), ECommand::kLogin);
        fnCommand(pMenu.get(), tr("Log out"), ECommand::kLogout);
        fnCommand(pMenu.get(), tr("Fetch event log"), ECommand::kFetchLog);
        pMenu->addSeparator();
        fnCommand(pMenu.get(), tr("Alarm guard on"), ECommand::kGuardOn);
        fnCommand(pMenu.get(), tr("Alarm guard off"), ECommand::kGuardOff);
        pMenu->addSeparator();
        connect(pMenu->addAction(tr("Linkage settings...")), &QAction::triggered, this,
                [this, target] { OpenPanelLinkage(target); });
        QAction* pTimeline = pMenu->addAction(tr("Connection timeline..."));
        pTimeline->setEnabled(m_pWatcher != nullptr);
        connect(pTimeline, &QAction::triggered, this, [this, target] { OpenTimeline(target); });
        break;
    }
    case CDeviceTreeModel::kKindArea:
    {
        QMenu* pArm = pMenu->addMenu(tr("Arm"));
        // Gives "Mode 0" and "Mode 1"; the number shown is the one passed to the command. The
        // other commands pass 0.
        for (int iMode = 0; iMode < kArmModes; ++iMode)
            fnCommand(pArm, tr("Mode %1").arg(iMode), ECommand::kArm, iMode);
        fnCommand(pMenu.get(), tr("Disarm"), ECommand::kDisarm);
        break;
    }
    case CDeviceTreeModel::kKindZone:
    {
        fnCommand(pMenu.get(), tr("Bypass"), ECommand::kBypass);
        fnCommand(pMenu.get(), tr("Restore"), ECommand::kRestore);
        pMenu->addSeparator();
        const QString strZone = first.data(Qt::DisplayRole).toString();
        connect(pMenu->addAction(tr("Linkage settings...")), &QAction::triggered, this,
                [this, target, strZone] { OpenZoneLinkage(target, strZone); });
        break;
    }
    case CDeviceTreeModel::kKindOutput:
        fnCommand(pMenu.get(), tr("Switch on"), ECommand::kSwitchOn);
        fnCommand(pMenu.get(), tr("Switch off"), ECommand::kSwitchOff);
        break;
    default:
        // Rows of other kinds have no menu; the empty one made above is deleted on return.
        return nullptr;
    }
    return pMenu;
}

void CHostWindow::OnTreeContextMenu(const QPoint& pos)
{
    // The position is in viewport coordinates, which both indexAt() and the mapping to the screen
    // need. A click beside the rows gives an invalid index and so no menu. The pointer keeps the
    // menu alive until exec() returns.
    if (std::unique_ptr<QMenu> pMenu = CreateTreeMenu(m_pTreeView->indexAt(pos)))
        pMenu->exec(m_pTreeView->viewport()->mapToGlobal(pos));
}

void CHostWindow::RunCommand(ECommand eCommand, const STarget& target, int iMode)
{
    const CDeviceCommands::SAnswer answer = m_commands.Run(eCommand, target, iMode);
    // The answer is shown for success and failure alike; a failure also brings up the error
    // information.
    m_pLabelAnswer->setText(answer.strText);
    if (!answer.bDone)
        UiDataController::CInformationMgr::ShowLastErrorInfo(answer.strErrorInfo, QString(),
                                                             tr("The command failed!"), this);
}

void CHostWindow::OpenPanelLinkage(const STarget& target)
{
    // The dialog calls the manager without checking it for null. That holds because this is
    // reached from the tree menu, which does not exist without a manager. open() returns at once,
    // so the dialog lives on the heap and deletes itself when closed.
    auto* pDialog = new CLinkageDialog(m_pManager, CLinkageDialog::EScope::kPanel, target.id,
                                       PanelCaption(target.idDevice), this);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->open();
}

void CHostWindow::OpenZoneLinkage(const STarget& target, const QString& strZone)
{
    auto* pDialog = new CLinkageDialog(
        m_pManager, CLinkageDialog::EScope::kZone, target.id,
        tr("zone %1 \"%2\" of %3").arg(target.iNo).arg(strZone, PanelCaption(target.idDevice)), this);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->open();
}

void CHostWindow::OpenTimeline(const STarget& target)
{
    if (!m_pWatcher)
        return;
    CPanelWatcher* pWatcher = m_pWatcher;
    const QString strPanelId = target.strPanelId;
    // The dialog keeps this reader for later refreshes, after this method has returned, so it
    // captures copies of the pointer and the panel ID instead of references to locals.
    const auto fnRead = [pWatcher, strPanelId]
    {
        QStringList listLines;
        if (!pWatcher->GetTimeline(strPanelId, listLines))
            listLines << tr("The host has not followed %1 since it started.").arg(strPanelId);
        return listLines;
    };
    // The reader is called once for the first contents and then handed over for "Refresh". Each
    // call opens a new window, even for a panel that already has one.
    auto* pDialog =
        new CLinesDialog(tr("Connection timeline of %1").arg(PanelCaption(target.idDevice)), fnRead(), this);
    pDialog->setObjectName(QStringLiteral("CTimelineDialog"));
    pDialog->SetReader(fnRead);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->show();
}

void CHostWindow::OnEventLog(nolvek::ID idDevice, const QString& strText)
{
    // Entries "date##text", joined by "@@".
    QStringList listLines;
    // "a##b@@c##d" becomes the two lines "a  b" and "c  d". Empty parts are dropped, so an empty
    // text counts as 0 entries and still opens the dialog.
    for (const QString& strEntry : strText.split(QStringLiteral("@@"), Qt::SkipEmptyParts))
        listLines << QString(strEntry).replace(QStringLiteral("##"), QStringLiteral("  "));
    const QString strCaption = PanelCaption(idDevice);
    m_pLabelAnswer->setText(listLines.size() == 1
                                ? tr("Event log of %1: 1 entry").arg(strCaption)
                                : tr("Event log of %1: %2 entries").arg(strCaption).arg(listLines.size()));
    // The first log of a panel creates a null entry here. The dialog deletes itself when closed,
    // which sets the QPointer back to null, so the next log makes a new dialog instead of using a
    // dead one.
    QPointer<CLinesDialog>& pDialog = m_mapEventLogs[idDevice];
    if (!pDialog)
    {
        pDialog = new CLinesDialog(tr("Event log of %1").arg(strCaption), listLines, this);
        pDialog->setObjectName(QStringLiteral("CEventLogDialog"));
        pDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    else
    {
        pDialog->SetLines(listLines);
    }
    pDialog->show();
    pDialog->raise();
}

} // namespace NolvekHost

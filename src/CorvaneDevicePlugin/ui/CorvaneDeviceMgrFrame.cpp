#include "CorvaneDeviceMgrFrame.h"

#include "AddCorvaneDialog.h"
#include "CarriedCalls.h"
#include "CorvaneDeviceMgrModel.h"
#include "ItemRoles.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/SystemModeSession.h"

#include <NolvekGUIToolkit/ChaseDialog.h>
#include <NolvekGUIToolkit/MutilColumnFilterProxyModel.h>
#include <NolvekGUIToolkit/RegExpValidator.h>
#include <NolvekGUIToolkit/WarningDlg.h>
#include <UiDataController/InformationMgr.h>
#include <UiDataController/PublicClientController.h>

#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>

#include <thread>

namespace CorvaneDevicePlugin
{

namespace
{

using UiDataController::CInformationMgr;
using UiDataController::CPublicClientController;

constexpr int kColumnNetState = 3;
constexpr int kArmingMode = 1;
constexpr int kOperatingMode = 2;

} // namespace

CCorvaneDeviceMgrFrame::CCorvaneDeviceMgrFrame(QWidget* /*pParent*/) : QFrame(nullptr)
{
    ui.setupUi(this);

    m_pTypeModel = new QStandardItemModel;
    auto* pTypeItem = new QStandardItem(QIcon(QLatin1String(kDeviceTypeIcon)), tr("Corvane Control Panel"));
    pTypeItem->setData(2, kRoleDeviceTypeValue);
    pTypeItem->setEditable(false);
    m_pTypeModel->appendRow(pTypeItem);

    CTableViewWithStatus* pTable = ui.m_pTableViewCorvaneDevice;
    m_pModel = new CCorvaneDeviceMgrModel(pTable);
    m_pProxyModel = new NolvekGUIToolkit::CMutilColumnFilterProxyModel(this);
    m_pProxyModel->setDynamicSortFilter(false);
    m_pProxyModel->setSourceModel(m_pModel);
    pTable->setModel(m_pProxyModel);

    pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pTable->setSortingEnabled(true);
    pTable->sortByColumn(0, Qt::AscendingOrder);
    pTable->setColumnWidth(0, 100);
    pTable->setColumnWidth(1, 100);
    pTable->setColumnWidth(2, 300);

    connect(ui.m_pBtnAdd, &QPushButton::clicked, this, &CCorvaneDeviceMgrFrame::OnBtnAddMoreClicked);
    connect(ui.m_pBtnModify, &QPushButton::clicked, this, &CCorvaneDeviceMgrFrame::OnModifyBtnClicked);
    connect(ui.m_pBtnDel, &QPushButton::clicked, this, &CCorvaneDeviceMgrFrame::OnDeleteBtnClicked);
    connect(ui.m_pBtn_Connect, &QPushButton::clicked, this, &CCorvaneDeviceMgrFrame::OnConnecBtnClicked);
    connect(pTable->header(), &QHeaderView::sectionClicked, this, &CCorvaneDeviceMgrFrame::OnSortTable);
    connect(pTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CCorvaneDeviceMgrFrame::OnSelectionChanged);
    connect(pTable, &QAbstractItemView::doubleClicked, this, &CCorvaneDeviceMgrFrame::OnDoubleClicked);
    connect(pTable, &CTableViewWithStatus::SignalOnlineDeviceDrop, this,
            &CCorvaneDeviceMgrFrame::OnSignalOnlineDeviceDrop);
    connect(ui.m_pLineEditSearch, &NolvekGUIToolkit::CFilterLineEdit::SignalFilterChanged, this,
            &CCorvaneDeviceMgrFrame::OnSearchDev);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &CCorvaneDeviceMgrFrame::OnRowInserted);
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, &CCorvaneDeviceMgrFrame::OnRowRemoved);
    ui.m_pLineEditSearch->setValidator(new NolvekGUIToolkit::CRegExpValidator(32, ui.m_pLineEditSearch));

    // Emitted on this thread: the pool's job carries each emission here and waits for it.
    connect(this, &CCorvaneDeviceMgrFrame::SignalDeleteDevice, this,
            &CCorvaneDeviceMgrFrame::OnSignalDeleteDevice, Qt::DirectConnection);

    // The stored panels' rows are there already: the title counts them from the start.
    ShowTitle();

    connect(m_pModel, &QAbstractItemModel::dataChanged, this, &CCorvaneDeviceMgrFrame::OnSlotDataChanged);
    pTable->setCurrentIndex(m_pProxyModel->index(0, 0));

    m_nMaxDeviceNum = kMaxDeviceNum;

    ui.m_pBtn_Connect->setText(SystemModeSession::Query() == kArmingMode ? tr("Arming Mode")
                                                                         : tr("Operating Mode"));
    ui.m_pBtn_Connect->setIcon(QIcon(QPixmap(QLatin1String(kModeIcon))));
    ui.m_pBtn_Connect->hide();

    ApplyButtonRules();
}

CCorvaneDeviceMgrFrame::~CCorvaneDeviceMgrFrame() = default;

bool CCorvaneDeviceMgrFrame::HasManageRight(int iDisplayWay)
{
    return CPublicClientController::CheckOtherOperRight(kManagePermission, this, iDisplayWay);
}

void CCorvaneDeviceMgrFrame::ApplyButtonRules()
{
    const int nSelected = ui.m_pTableViewCorvaneDevice->selectionModel()->selectedRows(0).size();
    if (!HasManageRight(0))
    {
        ui.m_pBtnAdd->setEnabled(false);
        ui.m_pBtnModify->setEnabled(false);
        ui.m_pBtnDel->setEnabled(false);
        ui.m_pBtn_Connect->setEnabled(false);
        return;
    }
    ui.m_pBtnAdd->setEnabled(true);
    ui.m_pBtn_Connect->setEnabled(true);
    ui.m_pBtnDel->setEnabled(nSelected > 0);
    ui.m_pBtnModify->setEnabled(nSelected == 1);
}

void CCorvaneDeviceMgrFrame::OnSelectionChanged(const QItemSelection& /*selected*/,
                                                const QItemSelection& /*deselected*/)
{
    ApplyButtonRules();
}

void CCorvaneDeviceMgrFrame::ShowTitle()
{
    ui.label->setText(tr("Management device (%1)").arg(m_pModel->rowCount()));
}

void CCorvaneDeviceMgrFrame::SetCurrentProxyRow(int iRow)
{
    ui.m_pTableViewCorvaneDevice->setCurrentIndex(m_pProxyModel->index(iRow, 0));
}

void CCorvaneDeviceMgrFrame::OnBtnAddMoreClicked()
{
    // The button's state follows the right, but a click may come from elsewhere (a script).
    if (!HasManageRight(1))
        return;
    if (m_pModel->rowCount() >= m_nMaxDeviceNum)
    {
        CInformationMgr::ShowInformationAtScreenRightBottom(tr("Devices number already achieved maximum."),
                                                            this, false, false, false);
        return;
    }

    DEVICE_LOGIN_INFO info;
    // The dialog's own loop may run anything, the page's deletion too: the dialog is a child of
    // the page, so both are watched and nothing of the page is touched once it is gone.
    QPointer<CCorvaneDeviceMgrFrame> pAlive(this);
    QPointer<CAddCorvaneDialog> pDialog = new CAddCorvaneDialog(this, false, &info);
    pDialog->SetTitle(tr("Add"));
    pDialog->SetConfirmBtnText(tr("Add"));
    const int iResult = pDialog->exec();
    if (!pAlive)
        return;
    delete pDialog.data();
    if (iResult == QDialog::Accepted && !m_pModel->AddDevice(info))
        CInformationMgr::ShowLastErrorInfo(CPublicClientController::GetErrorInfo(), QString(),
                                           QObject::tr("create device failed!"), this);
}

void CCorvaneDeviceMgrFrame::OnModifyBtnClicked()
{
    // Persistent: the row may go while the dialog is open (the panel deleted elsewhere).
    const QPersistentModelIndex miIndex =
        m_pProxyModel->mapToSource(ui.m_pTableViewCorvaneDevice->currentIndex());
    if (!miIndex.isValid())
        return;
    if (!HasManageRight(1))
        return;

    DEVICE_LOGIN_INFO info;
    if (!m_pModel->GetDeviceLoginInfo(info, miIndex))
        return;
    QPointer<CCorvaneDeviceMgrFrame> pAlive(this);
    QPointer<CAddCorvaneDialog> pDialog = new CAddCorvaneDialog(this, true, &info);
    pDialog->SetTitle(tr("Modify"));
    pDialog->SetConfirmBtnText(tr("Modify"));
    const int iResult = pDialog->exec();
    if (!pAlive)
        return;
    delete pDialog.data();
    if (iResult == QDialog::Accepted && !m_pModel->ModifyDevice(info, miIndex))
        CInformationMgr::ShowLastErrorInfo(CPublicClientController::GetErrorInfo(), QString(),
                                           QObject::tr("Modify device failed!"), this);
}

void CCorvaneDeviceMgrFrame::OnDoubleClicked(const QModelIndex& /*miIndex*/)
{
    OnModifyBtnClicked();
}

void CCorvaneDeviceMgrFrame::OnDeleteBtnClicked()
{
    if (!HasManageRight(1))
        return;
    m_listSelectedRows = ui.m_pTableViewCorvaneDevice->selectionModel()->selectedRows(0);
    m_vecDeleteID.clear();
    for (int i = m_listSelectedRows.size() - 1; i >= 0; --i)
    {
        const QModelIndex miSource = m_pProxyModel->mapToSource(m_listSelectedRows.at(i));
        m_vecDeleteID.push_back(miSource.data(kRoleDeviceID).toUInt());
    }
    if (m_vecDeleteID.empty())
        return;
    if (NolvekGUIToolkit::CWarningDlg::CheckMessageInfo(
            tr("Information"), tr("Are you sure you want to delete selected device?"), this, QPixmap()) == 0)
        return;

    m_setAwaitedRemovals.clear();
    m_listDeleteFailures.clear();
    {
        NolvekGUIToolkit::CChaseDialog dialog(this, QLatin1String(kChaseAnimation), tr("Processing..."),
                                              false);
        // A thread of its own, and its end told through a carried call like each deletion: every
        // hand-over between the job and this thread is one the thread checker follows (a pool
        // task's future tells its watcher through Qt's own queue). A stop that comes before the box
        // is up ends it at once.
        std::thread job(
            [this, &dialog]
            {
                DeleteDeviceJob();
                CCarriedCalls::Carry([&dialog] { dialog.OnStopChaseByAccept(); });
            });
        dialog.exec();
        // Serving: should the box have ended some other way, the job may still be carrying calls.
        CCarriedCalls::WaitServing([&job] { job.join(); });
    }

    // The rows leave when the registry's notifications arrive, after this: the rule is applied
    // once the last of them has gone.
    const bool bOneBelowTop = m_listSelectedRows.size() == 1 && m_listSelectedRows.first().row() > 0;
    m_iCurrentRowAfterDelete = bOneBelowTop ? m_listSelectedRows.first().row() - 1 : 0;
    m_bCurrentRowPending = true;
    ApplyCurrentRowAfterDelete();

    if (!m_listDeleteFailures.isEmpty())
        CInformationMgr::ShowLastErrorInfo(m_listDeleteFailures.join(QLatin1Char('\n')), QString(),
                                           QObject::tr("Delete device failed!"), this);
}

void CCorvaneDeviceMgrFrame::DeleteDeviceJob()
{
    // Each deletion runs on the user-interface thread, one after the other, and the job goes on
    // once it has returned: the plug-in's one way from another thread to that one, served by the
    // box's event loop. (A blocking queued signal would do the same through Qt's own queue, where a
    // thread checker cannot follow it.)
    for (const nolvek::ID id : m_vecDeleteID)
        CCarriedCalls::Carry([this, id] { emit SignalDeleteDevice(static_cast<int>(id)); });
}

void CCorvaneDeviceMgrFrame::OnSignalDeleteDevice(int iID)
{
    const auto id = static_cast<nolvek::ID>(iID);
    if (m_pModel->DeleteDevice(iID))
    {
        m_setAwaitedRemovals.insert(id);
        return;
    }
    // A panel deleted elsewhere meanwhile is no failure; one the registry kept is.
    CCorvaneDeviceManager::DeviceRef srPanel;
    CCorvaneDeviceManager::Instance()->GetDevice(srPanel, id);
    if (srPanel)
        m_listDeleteFailures.append(CPublicClientController::GetErrorInfo());
}

void CCorvaneDeviceMgrFrame::ApplyCurrentRowAfterDelete()
{
    if (!m_bCurrentRowPending)
        return;
    for (auto it = m_setAwaitedRemovals.begin(); it != m_setAwaitedRemovals.end();)
        it = m_pModel->HasKey(*it) ? std::next(it) : m_setAwaitedRemovals.erase(it);
    if (!m_setAwaitedRemovals.empty())
        return;
    m_bCurrentRowPending = false;
    SetCurrentProxyRow(m_iCurrentRowAfterDelete);
}

void CCorvaneDeviceMgrFrame::OnSearchDev(const QString& text)
{
    m_pProxyModel->SetCoustomFilter(QRegExp(text.trimmed(), Qt::CaseInsensitive, QRegExp::FixedString));
    // Setting the ordinary filter is what makes the proxy filter again.
    m_pProxyModel->setFilterRegExp(QRegExp());
    SetCurrentProxyRow(0);
}

void CCorvaneDeviceMgrFrame::OnSortTable(int iColumn)
{
    const int iRole = iColumn == kColumnNetState ? kRoleNetStateSortKey : static_cast<int>(Qt::DisplayRole);
    // The header sorted before this ran, with the role as it was: with the same role nothing is
    // left to do. Qt 5.15 sorts again when the role changes; earlier versions do not without
    // dynamic sorting, so the page asks for it then.
    if (m_pProxyModel->sortRole() == iRole)
        return;
    m_pProxyModel->setSortRole(iRole);
    const QHeaderView* pHeader = ui.m_pTableViewCorvaneDevice->header();
    m_pProxyModel->sort(pHeader->sortIndicatorSection(), pHeader->sortIndicatorOrder());
}

void CCorvaneDeviceMgrFrame::OnRowInserted(const QModelIndex& /*miParent*/, int /*iStart*/, int /*iEnd*/)
{
    SetCurrentProxyRow(m_pProxyModel->rowCount() - 1);
    ShowTitle();
}

void CCorvaneDeviceMgrFrame::OnRowRemoved(const QModelIndex& /*miParent*/, int /*iStart*/, int /*iEnd*/)
{
    SetCurrentProxyRow(m_pProxyModel->rowCount() - 1);
    ShowTitle();
    ApplyCurrentRowAfterDelete();
}

void CCorvaneDeviceMgrFrame::OnSlotDataChanged(const QModelIndex& /*miIndexBegin*/,
                                               const QModelIndex& /*miIndexEnd*/)
{
    ShowTitle();
}

void CCorvaneDeviceMgrFrame::OnConnecBtnClicked()
{
    if (!HasManageRight(1))
        return;
    std::vector<CCorvaneDeviceManager::DeviceRef> vecPanels;
    CCorvaneDeviceManager::Instance()->GetDevices(vecPanels);
    const bool bWasArming = SystemModeSession::Query() == kArmingMode;
    // A mode that could not be stored is not switched: the button keeps naming the mode in force.
    if (!SystemModeSession::Update(bWasArming ? kOperatingMode : kArmingMode))
    {
        CInformationMgr::ShowLastErrorInfo(CPublicClientController::GetErrorInfo(), QString(),
                                           QObject::tr("Switching the mode failed!"), this);
        return;
    }
    ui.m_pBtn_Connect->setText(bWasArming ? tr("Operating Mode") : tr("Arming Mode"));
    for (const auto& srPanel : vecPanels)
        srPanel->Reconnect(!bWasArming);
    ui.m_pBtn_Connect->setIcon(QIcon(QPixmap(QLatin1String(kModeIcon))));
}

void CCorvaneDeviceMgrFrame::OnSignalOnlineDeviceDrop()
{
    // A device dragged here from another view of the host is already one of the host's: there is
    // nothing to add.
}

} // namespace CorvaneDevicePlugin

#pragma once
// CCorvaneDeviceMgrFrame is the page on which the user manages panels: a titled table of every
// panel (nickname, type, panel ID, network state) with a search field, and buttons to add, modify
// and remove panels (and the operating-mode switch, kept hidden). The host embeds it through
// CAbstractManagerUI.
//
//   auto* pPage = new CCorvaneDeviceMgrFrame(nullptr); // no Qt parent: the host embeds it
//
// Adding and modifying go through CAddCorvaneDialog and the table's model. Deleting the selected
// panels runs as a job on a thread of its own behind a "Processing..." box; the job carries each
// deletion (SignalDeleteDevice, emitted on this thread) back here and waits for it, served by the
// box's event loop, and ends the box the same way. Rows leave the table later, when the registry's
// notifications arrive; the row made current after a delete is chosen once the last of them has gone. Every
// failure is shown with the host's text for the last error; the page never shows success for a failure.
// Without the user's right 312 the four buttons are disabled and their handlers do nothing.
//
// Thread rules: the user-interface thread only, except DeleteDeviceJob (the job's thread; it reads
// m_vecDeleteID, which stays unchanged while the job runs, and carries each emission of
// SignalDeleteDevice to the user-interface thread).

#include "DeviceLoginInfo.h"

#include "CorvaneDeviceMgrForm.h"

#include <nolvek/ID.h>

#include <QFrame>
#include <QItemSelection>
#include <QModelIndexList>

#include <set>
#include <vector>

class QStandardItemModel;

namespace NolvekGUIToolkit
{
class CMutilColumnFilterProxyModel;
}

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceMgrModel;

class CCorvaneDeviceMgrFrame : public QFrame
{
    Q_OBJECT
public:
    // The permission that adding, modifying, deleting panels and switching the mode need.
    static constexpr int kManagePermission = 312;
    static constexpr int kMaxDeviceNum = 256;
    static constexpr const char* kModeIcon = ":/Nolvek/AlarmHost/Images/AlarmHost/ArmingMode.png";
    static constexpr const char* kDeviceTypeIcon = ":/Nolvek/AlarmHost/Images/AlarmHost/corvane-16px.png";
    static constexpr const char* kChaseAnimation = ":/Nolvek/Dialog/Images/Public/Control/Dialog/Loading.gif";

    // The argument is not used: the page is made without a Qt parent for the host to embed.
    explicit CCorvaneDeviceMgrFrame(QWidget* pParent = nullptr);
    ~CCorvaneDeviceMgrFrame() override;

    // Handed to the host and kept for the page's lifetime; never freed by the page.
    QStandardItemModel* GetTypeModel() const { return m_pTypeModel; }
    CCorvaneDeviceMgrModel* GetModel() const { return m_pModel; }
    const CCorvaneDeviceMgrForm& Form() const { return ui; }

signals:
    void SignalDeleteDevice(int iID);

public slots:
    void OnBtnAddMoreClicked();
    void OnSlotDataChanged(const QModelIndex& miIndexBegin, const QModelIndex& miIndexEnd);
    void OnModifyBtnClicked();
    void OnDeleteBtnClicked();
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnDoubleClicked(const QModelIndex& miIndex);
    void OnSortTable(int iColumn);
    void OnSearchDev(const QString& text);
    void OnRowInserted(const QModelIndex& miParent, int iStart, int iEnd);
    void OnRowRemoved(const QModelIndex& miParent, int iStart, int iEnd);
    void OnSignalDeleteDevice(int iID);
    void OnConnecBtnClicked();
    void OnSignalOnlineDeviceDrop();

private:
    void DeleteDeviceJob();
    void ApplyButtonRules();
    void ShowTitle();
    void SetCurrentProxyRow(int iRow);
    // After a delete: the row the selection rule names, once every deleted panel's row has gone.
    void ApplyCurrentRowAfterDelete();
    bool HasManageRight(int iDisplayWay);

    CCorvaneDeviceMgrForm ui;
    CCorvaneDeviceMgrModel* m_pModel = nullptr;
    QStandardItemModel* m_pTypeModel = nullptr;
    NolvekGUIToolkit::CMutilColumnFilterProxyModel* m_pProxyModel = nullptr;
    QList<QModelIndex> m_listSelectedRows;
    std::vector<nolvek::ID> m_vecDeleteID;
    int m_nMaxDeviceNum = kMaxDeviceNum;

    // The delete in progress, on this thread: the IDs deleted whose rows have not gone yet, and
    // the failures to tell when the job ends.
    std::set<nolvek::ID> m_setAwaitedRemovals;
    bool m_bCurrentRowPending = false;
    int m_iCurrentRowAfterDelete = 0;
    QStringList m_listDeleteFailures;
};

} // namespace CorvaneDevicePlugin

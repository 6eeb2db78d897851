#pragma once
// CCorvaneDeviceMgrModel is the management page's table model: one row per registered panel, four
// columns ("Nick Name", "Device Type", "Panel ID", "Net State"), made of one CCorvaneDeviceModel per
// panel. It observes the registry, so rows come and go as panels are created and deleted, and it
// carries the page's data operations: a dialog's texts become a new panel (AddDevice) or a change
// of one (ModifyDevice), a stored panel fills the dialog (GetDeviceLoginInfo), and panels are
// deleted (DeleteDevice).
//
//   auto* pModel = new CCorvaneDeviceMgrModel(pTableView); // rows for the panels stored now
//   if (!pModel->AddDevice(info))
//       show(CPublicClientController::GetErrorInfo());      // (0, 108): panel ID already used
//
// A new panel's row is built when the registry's notification reaches the model (after AddDevice
// returned); that row alone starts "new": its first failed connection is announced. Destroying
// the model disconnects every registered panel: closing the page ends every panel's connection.
//
// Thread rules: the user-interface thread only; the registry's notifications are queued onto it by
// the base.

#include "DeviceLoginInfo.h"

#include <UiDataController/AbstractCorvaneDeviceMgrModel.h>

#include <map>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceMgrModel : public UiDataController::CAbstractCorvaneDeviceMgrModel
{
    Q_OBJECT
public:
    explicit CCorvaneDeviceMgrModel(QObject* pParent);
    ~CCorvaneDeviceMgrModel() override;

    QAbstractItemModel* CreateExtraModel(int32_t iKind) override;
    QAbstractItemModel* CreateDeviceModel(nolvek::ID id) override;

    // Creates and connects the panel. False with the last error when the registry refuses it
    // (nothing is stored then) or when the created panel's connection cannot start.
    bool AddDevice(const DEVICE_LOGIN_INFO& info);
    // The row's panel into out (bNewGroup left as it is); false when the row's panel is gone.
    bool GetDeviceLoginInfo(DEVICE_LOGIN_INFO& out, const QModelIndex& miIndex);
    // Changes the row's panel; a change of its credentials reconnects it. False with the panel's
    // last error when it refuses the change.
    bool ModifyDevice(const DEVICE_LOGIN_INFO& info, QModelIndex miIndex);
    // Disconnects and deletes the panel. False for an ID not registered (nothing changes) and when
    // the registry could not delete it (the panel stays, connected again).
    bool DeleteDevice(int iID);

    // Whether the ID's row is still to be built as "new".
    bool IsPendingNew(nolvek::ID id) const { return m_setNewDeviceID.count(id) != 0; }

private:
    // Panels created by AddDevice whose row has not been built yet.
    std::map<nolvek::ID, nolvek::ID> m_setNewDeviceID;
};

} // namespace CorvaneDevicePlugin

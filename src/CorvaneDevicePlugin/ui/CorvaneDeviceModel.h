#pragma once
// CCorvaneDeviceModel is one panel's row in the management page's table: four items (nickname,
// the panel text its data carry, the panel ID, the network state) filled from the panel when the
// row is built and kept in step with the panel's notifications afterwards: the state icon with
// its sort key ("1" offline, "2" online), the reason of the last failed connection as the state's
// tooltip, and the texts a modification changes. For a panel just added or modified through the
// page, the next failed connection attempt (an error, not a plain drop) is also announced once by
// a notice at the bottom right of the screen.
//
//   new CCorvaneDeviceModel(srPanel, pMgrModel, bJustAdded); // made by CCorvaneDeviceMgrModel
//
// The model holds one counted reference to its panel and is the panel's observer for its whole
// life; the destructor leaves the panel's observer list with RemoveObserverAndWait, so it must not
// run inside a notification of the same panel.
//
// Thread rules: the user-interface thread (the thread of its parent model). Notifications arrive
// on the notification loop and reach OnCorvaneDeviceEvent queued onto this thread.

#include "logical/panel/CorvaneDevice.h"

#include <Base/ScopedRefptr.h>
#include <UiDataController/AbstractCorvaneDeviceModel.h>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceModel : public UiDataController::CAbstractCorvaneDeviceModel
{
    Q_OBJECT
public:
    enum EColumn
    {
        kColumnNickName = 0,
        kColumnDeviceType = 1,
        kColumnPanelID = 2,
        kColumnNetState = 3,
        kColumnCount = 4
    };

    static constexpr const char* kIconOffline = ":/Nolvek/Icon/Images/Public/Icon/NetworkOffline.png";
    // This image marks the online state; there is no other online icon.
    static constexpr const char* kIconOnline = ":/Nolvek/Icon/Images/Public/Icon/NetworkAbnormal.png";

    CCorvaneDeviceModel(Base::CScopedRefptr<CCorvaneDevice> srDevice, QObject* pParent, bool bNew);
    ~CCorvaneDeviceModel() override;

    std::string GetModelText() const override;

    // Whether the next failed connection attempt is announced.
    bool IsNewDevice() const { return m_bNewDevice; }
    const QString& GetOfflineInfo() const { return m_strOfflineInfo; }

public slots:
    void OnCorvaneDeviceEvent(const UiDataController::CCorvaneDeviceEvent& eventDevice);

private:
    static QIcon StateIcon(bool bOnline);
    QStandardItem* Cell(int iColumn) const { return item(0, iColumn); }
    // The icon and sort key, and the tooltip when one is given.
    void ShowNetState(bool bOnline, const QString* pToolTip = nullptr);

    Base::CScopedRefptr<CCorvaneDevice> m_srDevice;
    QString m_strOfflineInfo;
    bool m_bNewDevice;
};

} // namespace CorvaneDevicePlugin

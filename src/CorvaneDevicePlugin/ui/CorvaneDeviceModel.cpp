#include "CorvaneDeviceModel.h"

#include "ItemRoles.h"

#include <NolvekGUIToolkit/ParentWindow.h>
#include <NolvekGUIToolkit/StringConvert.h>
#include <UiDataController/InformationMgr.h>
#include <UiDataController/PublicClientController.h>

namespace CorvaneDevicePlugin
{

namespace
{

// The panel's event types as the model base raises them (the notification's kind + 1).
enum EEventType
{
    kEventPanelData = 1,
    kEventConnectionError = 2,
    kEventDisconnected = 3,
    kEventModified = 8,
};

QString Unicode(const std::string& strText)
{
    return NolvekGUIToolkit::ConvertToUnicode(strText);
}

} // namespace

QIcon CCorvaneDeviceModel::StateIcon(bool bOnline)
{
    // The paths as texts once: every row of every panel asks for one of the two.
    static const QString s_strOffline = QLatin1String(kIconOffline);
    static const QString s_strOnline = QLatin1String(kIconOnline);
    return DeviceIcon(bOnline ? s_strOnline : s_strOffline);
}

CCorvaneDeviceModel::CCorvaneDeviceModel(Base::CScopedRefptr<CCorvaneDevice> srDevice, QObject* pParent,
                                         bool bNew)
    : UiDataController::CAbstractCorvaneDeviceModel(srDevice->GetID(), pParent),
      m_srDevice(std::move(srDevice)), m_bNewDevice(bNew)
{
    m_srDevice->AddObserver(this);

    // The row's items are made whole before they join the model: one insertion, no per-field
    // change signals.
    QList<QStandardItem*> listRow;
    for (int iColumn = 0; iColumn < kColumnCount; ++iColumn)
    {
        auto* pItem = new QStandardItem;
        pItem->setEditable(false);
        listRow.append(pItem);
    }
    const DeviceLoginSettings settings = m_srDevice->GetLoginSettings();
    listRow[kColumnNickName]->setData(Unicode(m_srDevice->GetName()), Qt::EditRole);
    listRow[kColumnNickName]->setData(static_cast<uint>(m_srDevice->GetID()), kRoleDeviceID);
    listRow[kColumnNickName]->setData(m_srDevice->GetReservedNo(), kRoleReservedNo);
    listRow[kColumnDeviceType]->setData(Unicode(m_srDevice->GetPanelText()), Qt::EditRole);
    listRow[kColumnPanelID]->setData(Unicode(settings.LoginAddress), Qt::EditRole);
    listRow[kColumnNetState]->setData(StateIcon(false), Qt::DecorationRole);
    listRow[kColumnNetState]->setData(QStringLiteral("1"), kRoleNetStateSortKey);
    // The row brings its four columns.
    appendRow(listRow);

    connect(this, &UiDataController::CAbstractCorvaneDeviceModel::SignalCorvaneDeviceEvent, this,
            &CCorvaneDeviceModel::OnCorvaneDeviceEvent);
}

CCorvaneDeviceModel::~CCorvaneDeviceModel()
{
    // No notification of the panel runs into this model once this returns; events already queued
    // for it die with the object.
    m_srDevice->RemoveObserverAndWait(this);
}

std::string CCorvaneDeviceModel::GetModelText() const
{
    return std::string();
}

void CCorvaneDeviceModel::ShowNetState(bool bOnline, const QString* pToolTip)
{
    // The state's roles in one change: one dataChanged for the table, not one per role (hundreds of
    // panels come online together).
    QMap<int, QVariant> mapRoles;
    mapRoles.insert(Qt::DecorationRole, StateIcon(bOnline));
    mapRoles.insert(kRoleNetStateSortKey, bOnline ? QStringLiteral("2") : QStringLiteral("1"));
    if (pToolTip)
        mapRoles.insert(Qt::ToolTipRole, *pToolTip);
    setItemData(index(0, kColumnNetState), mapRoles);
}

void CCorvaneDeviceModel::OnCorvaneDeviceEvent(const UiDataController::CCorvaneDeviceEvent& eventDevice)
{
    switch (eventDevice.GetEventType())
    {
    case kEventPanelData:
    {
        Cell(kColumnDeviceType)->setData(Unicode(m_srDevice->GetPanelText()), Qt::EditRole);
        Cell(kColumnNickName)->setData(m_srDevice->GetReservedNo(), kRoleReservedNo);
        Cell(kColumnPanelID)->setData(Unicode(m_srDevice->GetLoginSettings().LoginAddress), Qt::EditRole);
        const QString strNoToolTip;
        ShowNetState(true, &strNoToolTip);
        break;
    }
    case kEventConnectionError:
    {
        m_strOfflineInfo = UiDataController::CPublicClientController::GetErrorInfoForOffLineByCode(
            eventDevice.GetFirstValue(), eventDevice.GetSecondValue());
        ShowNetState(false, &m_strOfflineInfo);
        // A plain drop (second value 0) is no failure of what the user just entered.
        if (m_bNewDevice && eventDevice.GetSecondValue() != 0)
        {
            m_bNewDevice = false;
            UiDataController::CInformationMgr::ShowInformationAtScreenRightBottom(
                Unicode(m_srDevice->GetName()) + m_strOfflineInfo, NolvekGUIToolkit::GetParentWindow(this),
                false, false, false);
        }
        break;
    }
    case kEventDisconnected:
        ShowNetState(false);
        break;
    case kEventModified:
        Cell(kColumnNickName)->setData(Unicode(m_srDevice->GetName()), Qt::EditRole);
        Cell(kColumnPanelID)->setData(Unicode(m_srDevice->GetLoginSettings().LoginAddress), Qt::EditRole);
        m_bNewDevice = true;
        break;
    default:
        break;
    }
}

} // namespace CorvaneDevicePlugin

#include "CorvaneDeviceMgrModel.h"

#include "CorvaneDeviceModel.h"
#include "logical/CorvaneDeviceManager.h"

#include <Base/Error.h>
#include <NolvekGUIToolkit/StringConvert.h>

namespace CorvaneDevicePlugin
{

namespace
{

using DeviceRef = CCorvaneDeviceManager::DeviceRef;

constexpr int kOnline = 7;

CCorvaneDeviceManager* Registry()
{
    return CCorvaneDeviceManager::Instance();
}

std::string Bytes(const QString& strText)
{
    return NolvekGUIToolkit::ConvertFromUnicode(strText);
}

QString Unicode(const std::string& strText)
{
    return NolvekGUIToolkit::ConvertToUnicode(strText);
}

} // namespace

CCorvaneDeviceMgrModel::CCorvaneDeviceMgrModel(QObject* pParent)
    : UiDataController::CAbstractCorvaneDeviceMgrModel(pParent)
{
    insertColumns(0, CCorvaneDeviceModel::kColumnCount);
    const QString listHeaders[] = {tr("Nick Name"), tr("Device Type"), tr("Panel ID"), tr("Net State")};
    for (int iColumn = 0; iColumn < CCorvaneDeviceModel::kColumnCount; ++iColumn)
    {
        setHeaderData(iColumn, Qt::Horizontal, listHeaders[iColumn], Qt::DisplayRole);
        setHeaderData(iColumn, Qt::Horizontal, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter),
                      Qt::TextAlignmentRole);
    }

    // Registered first, so that no panel created meanwhile is missed; one created between the two
    // steps is added once (the base ignores an ID it shows already).
    Registry()->AddObserver(this);
    std::vector<DeviceRef> vecPanels;
    Registry()->GetDevices(vecPanels);
    std::vector<unsigned int> vecIDs;
    vecIDs.reserve(vecPanels.size());
    for (const DeviceRef& srPanel : vecPanels)
        vecIDs.push_back(srPanel->GetID());
    vecPanels.clear();
    AddDeviceModels(vecIDs);
}

CCorvaneDeviceMgrModel::~CCorvaneDeviceMgrModel()
{
    // And wait: a notification may be running into this model on the notification loop.
    Registry()->RemoveObserverAndWait(this);
    std::vector<DeviceRef> vecPanels;
    Registry()->GetDevices(vecPanels);
    for (const DeviceRef& srPanel : vecPanels)
        srPanel->Disconnect();
}

QAbstractItemModel* CCorvaneDeviceMgrModel::CreateExtraModel(int32_t /*iKind*/)
{
    return nullptr;
}

QAbstractItemModel* CCorvaneDeviceMgrModel::CreateDeviceModel(nolvek::ID id)
{
    DeviceRef srPanel;
    Registry()->GetDevice(srPanel, id);
    if (!srPanel)
        return nullptr;
    const bool bNew = m_setNewDeviceID.erase(id) != 0;
    return new CCorvaneDeviceModel(std::move(srPanel), this, bNew);
}

bool CCorvaneDeviceMgrModel::AddDevice(const DEVICE_LOGIN_INFO& info)
{
    DeviceLoginSettings settings;
    settings.LoginMode = 0;
    settings.LoginPort = 0;
    settings.LoginAddress = Bytes(info.strPanelID);
    settings.UserName = Bytes(info.strUserName);
    settings.UserPwd = Bytes(info.strUserCode);
    settings.LoginServerID = Bytes(info.strAppPassword);

    DeviceRef srPanel;
    if (!Registry()->CreateDevice(srPanel, Bytes(info.strNickName), settings) || !srPanel)
        return false;
    m_setNewDeviceID.emplace(srPanel->GetID(), srPanel->GetID());
    return srPanel->Connect(info.bNewGroup);
}

bool CCorvaneDeviceMgrModel::GetDeviceLoginInfo(DEVICE_LOGIN_INFO& out, const QModelIndex& miIndex)
{
    const auto* pRow = qobject_cast<const CCorvaneDeviceModel*>(GetModel(miIndex));
    if (!pRow)
        return false;
    DeviceRef srPanel;
    Registry()->GetDevice(srPanel, pRow->GetID());
    if (!srPanel)
        return false;
    const DeviceLoginSettings settings = srPanel->GetLoginSettings();
    out.strNickName = Unicode(srPanel->GetName());
    out.strUserName = Unicode(settings.UserName);
    out.strPanelID = Unicode(settings.LoginAddress);
    out.strAppPassword = Unicode(settings.LoginServerID);
    out.strUserCode = Unicode(settings.UserPwd);
    return true;
}

bool CCorvaneDeviceMgrModel::ModifyDevice(const DEVICE_LOGIN_INFO& info, QModelIndex miIndex)
{
    const auto* pRow = qobject_cast<const CCorvaneDeviceModel*>(GetModel(miIndex));
    if (!pRow)
        return false;
    DeviceRef srPanel;
    Registry()->GetDevice(srPanel, pRow->GetID());
    if (!srPanel)
        return false;

    DeviceLoginSettings settings = srPanel->GetLoginSettings();
    const std::string strPanelID = Bytes(info.strPanelID);
    const std::string strUserName = Bytes(info.strUserName);
    const std::string strUserCode = Bytes(info.strUserCode);
    const std::string strAppPassword = Bytes(info.strAppPassword);
    const bool bCredentialsChanged = settings.LoginAddress != strPanelID ||
                                     settings.UserName != strUserName || settings.UserPwd != strUserCode ||
                                     settings.LoginServerID != strAppPassword;
    settings.LoginAddress = strPanelID;
    settings.UserName = strUserName;
    settings.UserPwd = strUserCode;
    settings.LoginServerID = strAppPassword;

    // Stored first: a change the panel refuses (another panel has the panel ID) leaves it as it
    // was, connection and all. Nothing runs on this thread between the two.
    if (!srPanel->Modify(Bytes(info.strNickName), settings))
        return false;
    if (bCredentialsChanged)
        srPanel->Disconnect();
    // A group import asked for at the add and not done yet (the panel's data never arrived) is
    // still wanted after the change.
    if (bCredentialsChanged || srPanel->GetProgressState() != kOnline)
        srPanel->Connect(srPanel->IsImportToGroup());
    return true;
}

bool CCorvaneDeviceMgrModel::DeleteDevice(int iID)
{
    const auto id = static_cast<nolvek::ID>(iID);
    DeviceRef srPanel;
    Registry()->GetDevice(srPanel, id);
    if (!srPanel)
        return false;
    srPanel->Disconnect();
    if (Registry()->DeleteDevice(id))
        return true;
    // The registry kept the panel (its rows could not be deleted): it stays in the table and goes
    // on reporting its alarms. The registry's last error is what the page shows; connecting again
    // must not replace it.
    const Base::Error::ErrorCode error = Base::Error::GetLastError();
    srPanel->Connect(srPanel->IsImportToGroup());
    Base::Error::SetLastError(error);
    return false;
}

} // namespace CorvaneDevicePlugin

#include <UiDataController/AbstractDeviceMgrModel.h>

#include <QThread>

#include <unordered_set>
#include <utility>

namespace UiDataController
{

CAbstractDeviceMgrModel::CAbstractDeviceMgrModel(QObject* pParent)
    : NolvekGUIToolkit::CCombinationModel(pParent)
{
    // CreateDeviceModel is the subclass's: nothing may be added before the subclass exists.
}

CAbstractDeviceMgrModel::~CAbstractDeviceMgrModel() = default;

void CAbstractDeviceMgrModel::AddDeviceModel(unsigned int uID)
{
    AddDeviceModels({uID});
}

void CAbstractDeviceMgrModel::AddDeviceModels(const std::vector<unsigned int>& vecIDs)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "CAbstractDeviceMgrModel::AddDeviceModels",
               "called outside the model's thread");
    std::vector<std::pair<unsigned int, QAbstractItemModel*>> vecModels;
    std::unordered_set<unsigned int> setSeen;
    for (unsigned int uID : vecIDs)
    {
        // A known ID makes no second model: CreateDeviceModel may have effects of its own.
        if (HasKey(uID) || !setSeen.insert(uID).second)
            continue;
        QAbstractItemModel* pModel = CreateDeviceModel(uID);
        if (!pModel)
            continue;
        if (pModel->parent() != this)
            pModel->setParent(this);
        vecModels.emplace_back(uID, pModel);
    }
    if (vecModels.empty())
        return;
    AddModels(vecModels);
    // A model the combined model refused (one made for another thread, or one already shown under
    // another ID) is ours now but shows nowhere: only an unregistered one goes.
    const std::vector<QAbstractItemModel*> vecShown = GetModels();
    const std::unordered_set<QAbstractItemModel*> setShown(vecShown.begin(), vecShown.end());
    for (const auto& entry : vecModels)
    {
        if (setShown.count(entry.second))
            continue;
        if (entry.second->thread() == thread())
            delete entry.second;
        else
            entry.second->deleteLater();
    }
}

bool CAbstractDeviceMgrModel::RemoveDeviceModel(unsigned int uID)
{
    return RemoveModel(uID);
}

} // namespace UiDataController

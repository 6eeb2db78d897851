#include <UiDataController/AbstractCorvaneDeviceMgrModel.h>

#include "ThreadWake.h"

#include <QThread>

namespace UiDataController
{

CAbstractCorvaneDeviceMgrModel::CAbstractCorvaneDeviceMgrModel(QObject* pParent)
    : CAbstractDeviceMgrModel(pParent),
      m_upWake(std::make_unique<CThreadWake>(this, [this] { ApplyPendingChanges(); }))
{
}

// The subclass has left the device manager's list (RemoveObserverAndWait) before this runs, so
// nothing queues into m_vecPending or wakes the thread any more; a wake-up still pending is dropped.
CAbstractCorvaneDeviceMgrModel::~CAbstractCorvaneDeviceMgrModel() = default;

void CAbstractCorvaneDeviceMgrModel::UpdateCorvaneDeviceMgrState(const Param& param)
{
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first change of a batch wakes the model's thread: that one wake-up applies all
        // that came meanwhile, so a storm of additions costs one wake-up and one insertion.
        bWake = m_vecPending.empty();
        m_vecPending.push_back(param);
    }
    if (bWake)
        m_upWake->Wake();
}

void CAbstractCorvaneDeviceMgrModel::ApplyPendingChanges()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "CAbstractCorvaneDeviceMgrModel::ApplyPendingChanges",
               "called outside the model's thread");
    // A nested call would apply later changes before the earlier ones of the running batch: the
    // outer call takes them when its batch is done.
    if (m_bApplying)
        return;
    m_bApplying = true;
    for (;;)
    {
        std::vector<Param> vecChanges;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            vecChanges.swap(m_vecPending);
        }
        if (vecChanges.empty())
            break;
        ApplyChanges(vecChanges);
    }
    m_bApplying = false;
}

void CAbstractCorvaneDeviceMgrModel::ApplyChanges(const std::vector<Param>& vecChanges)
{
    std::vector<unsigned int> vecAdds;
    const auto addNow = [&]
    {
        if (vecAdds.empty())
            return;
        AddDeviceModels(vecAdds);
        vecAdds.clear();
    };
    // In order: a removal ends the run of additions before it, so that an ID added and removed in
    // one batch ends without a row, and one removed and added again ends with one.
    for (const Param& param : vecChanges)
    {
        if (param.iKind == 0)
        {
            vecAdds.push_back(param.idDevice);
        }
        else if (param.iKind == 1)
        {
            addNow();
            RemoveDeviceModel(param.idDevice);
        }
    }
    addNow();
}

} // namespace UiDataController

#pragma once
// CAbstractCorvaneDeviceMgrModel is the base of the panel table's model: it observes a plug-in's
// device manager and keeps the rows in step with it. A notification {kind 0, ID} adds that
// device's model (AddDeviceModel), {kind 1, ID} removes it (RemoveDeviceModel); both are applied on
// the model's own thread, never on the notification loop. Notifications that arrive together are
// applied together, in their order, with consecutive additions told as one insertion: a storm of
// additions (a page opened while hundreds of panels load) does not move the view row by row.
//
// The subclass registers the model with the device manager (AddObserver) and, in its destructor,
// removes it with RemoveObserverAndWait before anything of the model goes.
//
// Thread rules: a model: the thread that owns it; UpdateCorvaneDeviceMgrState on any thread (it
// queues the change under a small lock and wakes the model's thread).

#include <UiDataController/AbstractDeviceMgrModel.h>
#include <UiDataController/UiDataControllerExport.h>

#include <nolvek/IAbstractCorvaneDeviceManagerObserver.h>

#include <memory>
#include <mutex>
#include <vector>

namespace UiDataController
{

class CThreadWake;

class UIDATACONTROLLER_EXPORT CAbstractCorvaneDeviceMgrModel
    : public CAbstractDeviceMgrModel,
      public nolvek::IAbstractCorvaneDeviceManagerObserver
{
    Q_OBJECT
public:
    explicit CAbstractCorvaneDeviceMgrModel(QObject* pParent = nullptr);
    ~CAbstractCorvaneDeviceMgrModel() override;

    // nolvek::IAbstractCorvaneDeviceManagerObserver
    void UpdateCorvaneDeviceMgrState(const Param& param) override;

    // Applies every change queued so far, now (on the model's thread). Tests and a host that must
    // see the rows before its next step call it; otherwise the queued wake-up does.
    void ApplyPendingChanges();

private:
    // Applies one batch taken from m_vecPending.
    void ApplyChanges(const std::vector<Param>& vecChanges);

    // Wakes the model's thread for the queued changes (not through Qt's posted events).
    std::unique_ptr<CThreadWake> m_upWake;

    std::mutex m_mutex;
    // Under m_mutex.
    std::vector<Param> m_vecPending;
    // Model thread only: an ApplyPendingChanges is running further up the stack (a device model's
    // construction may spin an event loop, which runs the next wake-up).
    bool m_bApplying = false;
};

} // namespace UiDataController

#pragma once
// CAbstractCorvaneDeviceModel is the base of a panel's item model: it is the panel's observer and
// turns each notification into a CCorvaneDeviceEvent raised through SignalCorvaneDeviceEvent.
// Notifications arrive on the host's notification loop; the base queues each event there under a
// small lock and raises the signal on the model's own thread, in the order the panel told them, so
// that a subclass connecting it to its own slot with an automatic connection gets every event on
// the model's thread.
//
//   connect(this, &CAbstractCorvaneDeviceModel::SignalCorvaneDeviceEvent,
//           this, &CMyPanelModel::OnCorvaneDeviceEvent);
//
// Why not emit on the notification loop and let Qt queue it: Qt hands a queued signal's event and
// arguments over under its own futex-based lock, which a thread sanitizer cannot see in an
// uninstrumented Qt, so every panel event would read as a race and hide real ones.
//
// The subclass registers the model with its panel (AddObserver) and, in its destructor, removes it
// with RemoveObserverAndWait before anything of the model goes: a notification may be running into
// it on the notification loop until then. Events still queued when the model is destroyed are
// dropped with it.
//
// Thread rules: a model: the thread that owns it; UpdateCorvaneDeviceState on any thread, usually
// the notification loop (it touches no item, only queues the event and wakes the model's thread).

#include <UiDataController/AbstractDeviceModel.h>
#include <UiDataController/CorvaneDeviceEvent.h>
#include <UiDataController/UiDataControllerExport.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>

#include <memory>
#include <mutex>
#include <vector>

namespace UiDataController
{

class CThreadWake;

class UIDATACONTROLLER_EXPORT CAbstractCorvaneDeviceModel : public CAbstractDeviceModel,
                                                            public nolvek::IAbstractCorvaneDeviceObserver
{
    Q_OBJECT
public:
    CAbstractCorvaneDeviceModel(nolvek::ID idDevice, QObject* pParent = nullptr);
    ~CAbstractCorvaneDeviceModel() override;

    // nolvek::IAbstractCorvaneDeviceObserver
    void UpdateCorvaneDeviceState(const Param& param) override;

signals:
    void SignalCorvaneDeviceEvent(const UiDataController::CCorvaneDeviceEvent& eventDevice);

private:
    // On the model's thread: raises the queued events, oldest first.
    void RaisePendingEvents();

    std::unique_ptr<CThreadWake> m_upWake;
    std::mutex m_mutex;
    // Under m_mutex.
    std::vector<CCorvaneDeviceEvent> m_vecPending;
    // Model thread only: RaisePendingEvents is running further up the stack (a slot that spins an
    // event loop must not see later events before the earlier ones are raised).
    bool m_bRaising = false;
};

} // namespace UiDataController

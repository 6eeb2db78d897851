#pragma once
// CAbstractCorvaneDeviceModel is the base of a panel's item model: it is the panel's observer and
// turns each notification into a CCorvaneDeviceEvent raised through SignalCorvaneDeviceEvent.
// Notifications arrive on the host's notification loop; the signal is emitted there, so that a
// subclass connecting it to its own slot with an automatic connection gets every event queued onto
// the model's thread, in the order the panel told them.
//
//   connect(this, &CAbstractCorvaneDeviceModel::SignalCorvaneDeviceEvent,
//           this, &CMyPanelModel::OnCorvaneDeviceEvent);
//
// The subclass registers the model with its panel (AddObserver) and, in its destructor, removes it
// with RemoveObserverAndWait before anything of the model goes: a notification may be running into
// it on the notification loop until then. Events still queued when the model is destroyed are
// dropped with it.
//
// Thread rules: a model: the thread that owns it; UpdateCorvaneDeviceState on the notification
// loop (it touches no item, only emits).

#include <UiDataController/AbstractDeviceModel.h>
#include <UiDataController/CorvaneDeviceEvent.h>
#include <UiDataController/UiDataControllerExport.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>

namespace UiDataController
{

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
};

} // namespace UiDataController

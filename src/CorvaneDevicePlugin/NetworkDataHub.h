#pragma once
// CNetworkDataHub carries the worker thread's results to the panels, which live on the
// user-interface thread: a worker task emits one of its signals, Qt queues the call, and the hub's
// own slot runs on the user-interface thread, looks the panel up in the registry and hands the
// result over. Its one sender is the alarm guard's task.
//
//   // Init, before the worker starts:
//   m_pNetworkDataHub.reset(new CNetworkDataHub(this));
//   CPluginContext::Instance()->SetNetworkDataHub(m_pNetworkDataHub.get());
//   // a worker task:
//   CPluginContext::Instance()->GetNetworkDataHub()->SignalDeviceGuard(idDevice, result);
//
// The hub is made as a Qt child of the root object, so it lives on the user-interface thread, and
// is deleted by Uninit once the worker has stopped (no task can emit into a deleted hub then).
//
// Thread rules: the signals may be emitted from any thread; the slots run on the hub's thread (the
// user-interface thread), one at a time, in emission order, with their arguments copied. Made and
// destroyed on the user-interface thread.

#include "DeviceGuard.h"
#include "INetworkDataHub.h"

#include <nolvek/ID.h>

#include <QObject>

namespace CorvaneDevicePlugin
{

class CNetworkDataHub : public QObject, public INetworkDataHub
{
    Q_OBJECT
public:
    explicit CNetworkDataHub(QObject* pParent = nullptr);
    ~CNetworkDataHub() override;

signals:
    void SignalDeviceGuard(nolvek::ID idDevice, const CorvaneDevicePlugin::DeviceGuard& struGuard) override;

private slots:
    // The panel's OnGuard, when the registry still has the panel.
    void OnDeviceGuard(nolvek::ID idDevice, const CorvaneDevicePlugin::DeviceGuard& struGuard);
};

} // namespace CorvaneDevicePlugin

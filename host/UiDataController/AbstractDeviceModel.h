#pragma once
// CAbstractDeviceModel is the base of a device's item model: the rows one device shows in the
// host's device tables (usually one), under the combined table model (CAbstractDeviceMgrModel)
// that registers it by the device's ID.
//
// Subclasses fill their own rows (QStandardItemModel items) and answer GetModelText.
//
// Thread rules: a model: the thread that owns it (the user-interface thread).

#include <UiDataController/DeviceIcon.h>
#include <UiDataController/UiDataControllerExport.h>

#include <NolvekGUIToolkit/CombinationModel.h>

#include <nolvek/ID.h>

#include <string>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CAbstractDeviceModel : public NolvekGUIToolkit::CCombinationModel,
                                                     public CDeviceIcon
{
    Q_OBJECT
public:
    CAbstractDeviceModel(nolvek::ID idDevice, QObject* pParent = nullptr);
    ~CAbstractDeviceModel() override;

    // The ID given at construction.
    virtual nolvek::ID GetID() const;
    // The device family the host files the device under (kDeviceCategory for every model here).
    virtual int GetDeviceCategoty() const;
    // A text the host may show for the device beside its rows.
    virtual std::string GetModelText() const = 0;

    static constexpr int kDeviceCategory = 2;

private:
    nolvek::ID m_idDevice;
};

} // namespace UiDataController

#pragma once
// CAbstractDeviceMgrModel is the base of the host's device table: one combined model showing the
// rows of one device model per device, in the order the devices were added. A subclass makes the
// device models (CreateDeviceModel) and decides which devices to add; the base keeps them by ID,
// shows and removes their rows, and owns them (they become its Qt children).
//
//   AddDeviceModel(id);      // CreateDeviceModel(id) and its rows shown; nothing for a known ID
//   RemoveDeviceModel(id);   // its rows go and the device model is deleted
//
// Thread rules: a model: the thread that owns it (the user-interface thread); CreateDeviceModel
// is called there.

#include <UiDataController/UiDataControllerExport.h>

#include <NolvekGUIToolkit/CombinationModel.h>

#include <nolvek/ID.h>

#include <cstdint>
#include <vector>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CAbstractDeviceMgrModel : public NolvekGUIToolkit::CCombinationModel
{
    Q_OBJECT
public:
    explicit CAbstractDeviceMgrModel(QObject* pParent = nullptr);
    ~CAbstractDeviceMgrModel() override;

    // Registers the model CreateDeviceModel makes for the ID, its rows after all others. Nothing
    // when the ID is registered already or no model is made for it.
    void AddDeviceModel(unsigned int uID);
    // The same for many IDs, their rows told as one insertion.
    void AddDeviceModels(const std::vector<unsigned int>& vecIDs);
    // Removes the ID's rows and deletes its model. False for an ID not registered.
    bool RemoveDeviceModel(unsigned int uID);

    // A model for rows that belong to no device (host-specific); null when there is none.
    virtual QAbstractItemModel* CreateExtraModel(int32_t iKind) = 0;
    // A new model for the device with that ID, or null when there is no such device. The base
    // takes ownership.
    virtual QAbstractItemModel* CreateDeviceModel(nolvek::ID id) = 0;
};

} // namespace UiDataController

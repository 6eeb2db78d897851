#pragma once
// IAbstractManagerUI is a plug-in's management page as the host sees it: the host embeds the page
// widget in its own window and shows the plug-in's device types from the type model.
//
// The host takes it from IClientManagerPluginAPI::GetManagerUI and never deletes it: the plug-in
// does in DestroyManagerUI. Deleting the wrapper leaves the page widget alone; once embedded, the
// widget belongs to the host's widget tree.
//
// The order of the operations is the host's virtual table and must not change.
//
// Thread rules: the user-interface thread only (it hands out widgets).

#include <cstdint>

class QAbstractItemModel;
class QWidget;

namespace nolvek
{

class IAbstractManagerUI
{
public:
    virtual ~IAbstractManagerUI() = default;

    virtual QWidget* GetWidget() = 0;
    // One row per device type the plug-in manages; the plug-in keeps it for the page's lifetime.
    virtual QAbstractItemModel* GetDeviceTypeModel() = 0;
    virtual bool AcceptUiRequest(int32_t iRequest) = 0;
    // The user's rights may have changed: the page updates what it enables.
    virtual void RefreshRights() = 0;
    virtual bool IsUiReady() = 0;
    virtual void NotifyUi() = 0;
    virtual bool CheckUiRequest(int32_t iRequest) = 0;
};

} // namespace nolvek

#pragma once
// CAbstractManagerUI hands the management page to the host: the page widget to embed, the
// one-row device-type model, and the page's answers to the host's requests. It does not own the
// page: once embedded, the page belongs to the host's widget tree and outlives the wrapper.
//
// Thread rules: the user-interface thread only.

#include <nolvek/IAbstractManagerUI.h>

namespace CorvaneDevicePlugin
{

class CCorvaneDeviceMgrFrame;

class CAbstractManagerUI : public nolvek::IAbstractManagerUI
{
public:
    static constexpr const char* kStyleSheet = ":/Nolvek/Style/DeviceManagerPage.qss";

    // Sets the host's style sheet for device pages on the page.
    explicit CAbstractManagerUI(CCorvaneDeviceMgrFrame* pPage);
    ~CAbstractManagerUI() override;

    QWidget* GetWidget() override;
    QAbstractItemModel* GetDeviceTypeModel() override;
    bool AcceptUiRequest(int32_t iRequest) override;
    void RefreshRights() override;
    bool IsUiReady() override;
    void NotifyUi() override;
    bool CheckUiRequest(int32_t iRequest) override;

private:
    CCorvaneDeviceMgrFrame* m_pPage;
};

} // namespace CorvaneDevicePlugin

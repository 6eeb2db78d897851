/*
 * Adapts the management page to the host: the widget, model and rights calls go to the page, the
 * others get fixed answers. The page pointer is used unchecked and must not be null.
 */
#include "AbstractManagerUI.h"

#include "CorvaneDeviceMgrFrame.h"

#include <NolvekGUIToolkit/File.h>

#include <QStandardItemModel>

namespace CorvaneDevicePlugin
{

CAbstractManagerUI::CAbstractManagerUI(CCorvaneDeviceMgrFrame* pPage) : m_pPage(pPage)
{
    m_pPage->setStyleSheet(QString::fromUtf8(NolvekGUIToolkit::CFile::ReadAll(QLatin1String(kStyleSheet))));
}

CAbstractManagerUI::~CAbstractManagerUI() = default;

QWidget* CAbstractManagerUI::GetWidget()
{
    return m_pPage;
}

QAbstractItemModel* CAbstractManagerUI::GetDeviceTypeModel()
{
    return m_pPage->GetTypeModel();
}

bool CAbstractManagerUI::AcceptUiRequest(int32_t /*iRequest*/)
{
    return true;
}

void CAbstractManagerUI::RefreshRights()
{
    // The slot ignores both selections and reads the table's own, so two empty ones are enough to
    // apply the button rules again.
    m_pPage->OnSelectionChanged(QItemSelection(), QItemSelection());
}

bool CAbstractManagerUI::IsUiReady()
{
    return true;
}

void CAbstractManagerUI::NotifyUi() {}

bool CAbstractManagerUI::CheckUiRequest(int32_t /*iRequest*/)
{
    return false;
}

} // namespace CorvaneDevicePlugin

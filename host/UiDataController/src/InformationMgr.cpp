#include <UiDataController/InformationMgr.h>

// PLACEHOLDER: to be written.
namespace UiDataController
{
CInformationMgr* CInformationMgr::Instance()
{
    static CInformationMgr* s_p = new CInformationMgr;
    return s_p;
}
void CInformationMgr::ShowInformationAtScreenRightBottom(const QString&, QWidget*, bool, bool, bool) {}
void CInformationMgr::ShowLastErrorInfo(const QString&, const QString&, const QString&, QWidget*) {}
} // namespace UiDataController

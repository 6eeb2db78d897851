#include <NolvekGUIToolkit/BaseDialogWithBottom.h>

// PLACEHOLDER: to be written.
namespace NolvekGUIToolkit
{
CBaseDialogWithBottom::CBaseDialogWithBottom(QWidget* pParent) : CBaseDialog(pParent) {}
CBaseDialogWithBottom::~CBaseDialogWithBottom() = default;
void CBaseDialogWithBottom::SetConfirmBtnText(const QString&) {}
void CBaseDialogWithBottom::SetCancelBtnText(const QString&) {}
bool CBaseDialogWithBottom::ReConnect(const QObject*, const char*, const QObject*, const char*,
                                      Qt::ConnectionType)
{
    return false;
}
} // namespace NolvekGUIToolkit

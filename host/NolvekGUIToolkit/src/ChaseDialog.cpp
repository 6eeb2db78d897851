#include <NolvekGUIToolkit/ChaseDialog.h>

// PLACEHOLDER: to be written.
namespace NolvekGUIToolkit
{
CChaseDialog::CChaseDialog(QWidget* pParent, const QString&, const QString&, bool bCancelable)
    : QDialog(pParent), m_bCancelable(bCancelable)
{
}
CChaseDialog::~CChaseDialog() = default;
QString CChaseDialog::GetText() const
{
    return QString();
}
void CChaseDialog::OnStopChaseByAccept()
{
    accept();
}
void CChaseDialog::reject()
{
    QDialog::reject();
}
void CChaseDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
}
} // namespace NolvekGUIToolkit

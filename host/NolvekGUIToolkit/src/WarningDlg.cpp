#include <NolvekGUIToolkit/WarningDlg.h>

// PLACEHOLDER: to be written.
namespace NolvekGUIToolkit
{
CWarningDlg::CWarningDlg(const QString&, const QString&, QWidget* pParent, const QPixmap&)
    : CBaseDialogWithBottom(pParent)
{
}
CWarningDlg::~CWarningDlg() = default;
QString CWarningDlg::GetText() const
{
    return QString();
}
int CWarningDlg::CheckMessageInfo(const QString&, const QString&, QWidget*, const QPixmap&)
{
    return 0;
}
} // namespace NolvekGUIToolkit

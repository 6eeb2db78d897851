#include <NolvekGUIToolkit/BaseDialog.h>

// PLACEHOLDER: to be written.
namespace NolvekGUIToolkit
{
CBaseDialog::CBaseDialog(QWidget* pParent) : QDialog(pParent) {}
CBaseDialog::~CBaseDialog() = default;
void CBaseDialog::SetTitle(const QString&) {}
QString CBaseDialog::GetTitle() const
{
    return QString();
}
void CBaseDialog::SetCloseBtnVisible(bool) {}
} // namespace NolvekGUIToolkit

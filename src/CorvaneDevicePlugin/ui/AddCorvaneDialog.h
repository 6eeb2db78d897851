#pragma once
// CAddCorvaneDialog asks the user for what reaching one panel through the cloud takes: a nickname,
// the client user name, the panel ID, the app password and the user code, and, when adding,
// whether the host makes a new group named after the panel. It only checks and fills the caller's
// record; the page creates or changes the panel once the dialog was accepted.
//
//   DEVICE_LOGIN_INFO info;
//   CAddCorvaneDialog dialog(this, false, &info);
//   dialog.SetTitle(tr("Add"));
//   dialog.SetConfirmBtnText(tr("Add"));
//   if (dialog.exec() == QDialog::Accepted) ...info holds the trimmed texts...
//
// Entry rules: nickname at most 32 characters; client user name at most 32 letters or digits;
// panel ID at most 8 letters or digits; app password at most 16 characters, hidden; user code at
// most 6 digits, hidden. Confirming checks the fields in that order and stops at the first empty
// one with a hint beside it. The last confirmed client user name is remembered for the next
// dialog (the toolkit's temporary store, key "Corvane/UserName").
//
// Thread rules: the user-interface thread only; the record must outlive the dialog.

#include "AddCorvaneDeviceDialogForm.h"
#include "DeviceLoginInfo.h"

#include <NolvekGUIToolkit/BaseDialogWithBottom.h>

namespace CorvaneDevicePlugin
{

class CAddCorvaneDialog : public NolvekGUIToolkit::CBaseDialogWithBottom
{
    Q_OBJECT
public:
    static constexpr const char* kUserNameKey = "Corvane/UserName";

    CAddCorvaneDialog(QWidget* pParent, bool bModify, DEVICE_LOGIN_INFO* pInfo);
    ~CAddCorvaneDialog() override;

    const CAddCorvaneDeviceDialogForm& Form() const { return ui; }

protected slots:
    void OnAddDevice();

private:
    // Focus to the field and the hint at its top-left corner.
    void Refuse(QWidget* pField, const QString& strMessage);

    CAddCorvaneDeviceDialogForm ui;
    DEVICE_LOGIN_INFO* m_pInfo;
};

} // namespace CorvaneDevicePlugin

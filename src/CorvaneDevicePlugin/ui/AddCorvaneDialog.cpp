/*
 * Fills the form, limits what can be typed, and on confirming copies the trimmed entries into the
 * caller's record before checking them. A refused entry leaves the dialog open with the record
 * already changed, so the caller may rely on the record only after acceptance. The client user
 * name passes from one dialog to the next through the temporary store: read in the constructor,
 * written just before accept.
 */
#include "AddCorvaneDialog.h"

#include <NolvekGUIToolkit/RegExpValidator.h>
#include <NolvekGUIToolkit/TemporaryDataManager.h>
#include <NolvekGUIToolkit/ToolTip.h>

#include <QPushButton>

namespace CorvaneDevicePlugin
{

namespace
{

// szRefused is a pattern for the characters to keep out, not for valid text: with "[^0-9]" the
// letter a matches and is refused, 7 does not. Null leaves only the length limit. setValidator
// takes no ownership, so the field is made the validator's parent.
void SetEntryRule(QLineEdit* pEdit, int iMaxLength, const char* szRefused)
{
    auto* pValidator = new NolvekGUIToolkit::CRegExpValidator(iMaxLength, pEdit);
    if (szRefused)
        pValidator->SetRegExp(QRegExp(QLatin1String(szRefused), Qt::CaseSensitive, QRegExp::RegExp));
    pEdit->setValidator(pValidator);
}

} // namespace

CAddCorvaneDialog::CAddCorvaneDialog(QWidget* pParent, bool bModify, DEVICE_LOGIN_INFO* pInfo)
    : NolvekGUIToolkit::CBaseDialogWithBottom(pParent), m_pInfo(pInfo)
{
    SetCloseBtnVisible(true);
    ui.setupUi(GetSetUpUiWidget());
    resize(500, 350);

    ui.m_pCheckBoxNewGroup->setChecked(true);
    ui.m_pUserNameLEdit->setText(NolvekGUIToolkit::CTemporaryDataManager::Instance()
                                     ->GetValue(QLatin1String(kUserNameKey), QVariant())
                                     .toString());

    SetEntryRule(ui.m_pLineEditDevName, 32, nullptr);
    SetEntryRule(ui.m_pUserNameLEdit, 32, "[^0-9a-zA-Z]");
    SetEntryRule(ui.m_pEdit_PanelID, 8, "[^0-9a-zA-Z]");
    ui.m_pLineEdit_Pwd->setMaxLength(16);
    SetEntryRule(ui.m_pLineEdit_UserCode, 6, "[^0-9]");

    // Runs after the remembered user name was set, so the panel's own name replaces it. Hiding the
    // check box also makes OnAddDevice leave bNewGroup as the caller had it.
    if (bModify)
    {
        ui.m_pCheckBoxNewGroup->hide();
        ui.m_pLineEditDevName->setText(m_pInfo->strNickName);
        ui.m_pUserNameLEdit->setText(m_pInfo->strUserName);
        ui.m_pEdit_PanelID->setText(m_pInfo->strPanelID);
        ui.m_pLineEdit_Pwd->setText(m_pInfo->strAppPassword);
        ui.m_pLineEdit_UserCode->setText(m_pInfo->strUserCode);
    }

    // Confirming checks the entries first; the button no longer closes the dialog by itself.
    ReConnect(GetConfirmBtn(), SIGNAL(clicked()), this, SLOT(OnAddDevice()), Qt::AutoConnection);
}

CAddCorvaneDialog::~CAddCorvaneDialog() = default;

void CAddCorvaneDialog::Refuse(QWidget* pField, const QString& strMessage)
{
    pField->setFocus();
    NolvekGUIToolkit::CToolTip::ShowText(pField->mapToGlobal(QPoint(0, 0)), strMessage);
}

void CAddCorvaneDialog::OnAddDevice()
{
    // isHidden, not isVisible: the dialog itself may not be shown (a script fills it offscreen).
    if (!ui.m_pCheckBoxNewGroup->isHidden())
        m_pInfo->bNewGroup = ui.m_pCheckBoxNewGroup->isChecked();
    m_pInfo->strNickName = ui.m_pLineEditDevName->text().trimmed();
    m_pInfo->strUserName = ui.m_pUserNameLEdit->text().trimmed();
    m_pInfo->strPanelID = ui.m_pEdit_PanelID->text().trimmed();
    m_pInfo->strAppPassword = ui.m_pLineEdit_Pwd->text().trimmed();
    m_pInfo->strUserCode = ui.m_pLineEdit_UserCode->text().trimmed();

    // strText refers to the record's strings, already trimmed, so an entry of blanks only counts
    // as empty. The array order is the order of refusal.
    const struct
    {
        QWidget* pField;
        const QString& strText;
        QString strMessage;
    } checks[] = {
        {ui.m_pLineEditDevName, m_pInfo->strNickName, tr("Nickname cannot be empty.")},
        {ui.m_pUserNameLEdit, m_pInfo->strUserName, tr("User name cannot be empty.")},
        {ui.m_pEdit_PanelID, m_pInfo->strPanelID, tr("Panel ID cannot be empty.")},
        {ui.m_pLineEdit_Pwd, m_pInfo->strAppPassword, tr("App password cannot be empty.")},
        {ui.m_pLineEdit_UserCode, m_pInfo->strUserCode, tr("User code cannot be empty.")},
    };
    for (const auto& check : checks)
    {
        if (check.strText.isEmpty())
        {
            Refuse(check.pField, check.strMessage);
            return;
        }
    }

    // Reached only with all five entries filled, so a refused or cancelled dialog does not change
    // the remembered name.
    NolvekGUIToolkit::CTemporaryDataManager::Instance()->SetValue(QLatin1String(kUserNameKey),
                                                                  m_pInfo->strUserName);
    accept();
}

} // namespace CorvaneDevicePlugin

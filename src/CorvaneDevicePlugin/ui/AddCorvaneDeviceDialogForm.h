/*
 * Builds a two-column grid, labels left and entry fields right, one row per entry, with a check
 * box and a stretching spacer below. setupUi must run once before any member is used, as the
 * pointers are null until then; it ends by calling retranslateUi for the texts. Qt's parent tree
 * owns what is created here, so the form deletes nothing and its pointers are valid only as long
 * as the content widget lives. Entry rules and initial values are the dialog's work, done after
 * setupUi.
 */
#pragma once
// The add / modify dialog's form: the labels and entry fields laid out on the dialog's content
// widget, and their texts (translation context "CAddCorvaneDeviceDialog").
//
// Thread rules: widgets: the user-interface thread only.

#include <NolvekGUIToolkit/CheckBox.h>
#include <NolvekGUIToolkit/LineEdit.h>
#include <NolvekGUIToolkit/ValidateLineEdit.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QWidget>

namespace CorvaneDevicePlugin
{

class CAddCorvaneDeviceDialogForm
{
public:
    QWidget* layoutWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* m_pLabelDevName = nullptr;
    NolvekGUIToolkit::CValidateLineEdit* m_pLineEditDevName = nullptr;
    QLabel* m_pLabelUserName = nullptr;
    NolvekGUIToolkit::CLineEdit* m_pUserNameLEdit = nullptr;
    QLabel* m_pLabel_ID = nullptr;
    NolvekGUIToolkit::CLineEdit* m_pEdit_PanelID = nullptr;
    // Despite their names, this label reads "App Password:" and m_pLabelSerial reads "User Code:";
    // they stand beside the password and user code fields in rows 3 and 4.
    QLabel* m_pLabelPort = nullptr;
    NolvekGUIToolkit::CLineEdit* m_pLineEdit_Pwd = nullptr;
    QLabel* m_pLabelSerial = nullptr;
    NolvekGUIToolkit::CLineEdit* m_pLineEdit_UserCode = nullptr;
    NolvekGUIToolkit::CCheckBox* m_pCheckBoxNewGroup = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(QWidget* pForm)
    {
        if (pForm->objectName().isEmpty())
            pForm->setObjectName(QStringLiteral("CAddCorvaneDeviceDialog"));
        pForm->resize(483, 334);
        layoutWidget = new QWidget(pForm);
        layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
        // A fixed rectangle, not a layout on pForm: the grid keeps its 411 by 266 pixels when the
        // dialog is resized.
        layoutWidget->setGeometry(QRect(10, 20, 411, 266));
        gridLayout = new QGridLayout(layoutWidget);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(6);
        gridLayout->setContentsMargins(0, 0, 0, 0);

        QSizePolicy policyPreferred(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QSizePolicy policyFixed(QSizePolicy::Preferred, QSizePolicy::Fixed);

        // Reads layoutWidget and gridLayout, so both must exist before the first call. The pointer
        // comes by reference so that the member itself is set.
        auto label = [&](QLabel*& pLabel, const char* szName, int iRow, int iMaxWidth, int iMaxHeight)
        {
            pLabel = new QLabel(layoutWidget);
            pLabel->setObjectName(QLatin1String(szName));
            pLabel->setSizePolicy(policyPreferred);
            pLabel->setMinimumSize(QSize(130, 0));
            pLabel->setMaximumSize(QSize(iMaxWidth, iMaxHeight));
            gridLayout->addWidget(pLabel, iRow, 0, 1, 1);
        };
        // auto*& takes the widget class from the member passed in, so one lambda makes a
        // CValidateLineEdit for the nickname and a CLineEdit for the others. Equal minimum and
        // maximum heights pin each field at 26 pixels, whatever its policy says.
        auto field = [&](auto*& pEdit, const char* szName, int iRow, const QSizePolicy& policy)
        {
            using Edit = std::remove_pointer_t<std::remove_reference_t<decltype(pEdit)>>;
            pEdit = new Edit(layoutWidget);
            pEdit->setObjectName(QLatin1String(szName));
            pEdit->setSizePolicy(policy);
            pEdit->setMinimumSize(QSize(0, 26));
            pEdit->setMaximumSize(QSize(220, 26));
            gridLayout->addWidget(pEdit, iRow, 1, 1, 1);
        };
        label(m_pLabelDevName, "m_pLabelDevName", 0, 130, 20);
        field(m_pLineEditDevName, "m_pLineEditDevName", 0, policyPreferred);
        label(m_pLabelUserName, "m_pLabelUserName", 1, 130, 20);
        field(m_pUserNameLEdit, "m_pUserNameLEdit", 1, policyFixed);
        label(m_pLabel_ID, "m_pLabel_ID", 2, 130, 20);
        field(m_pEdit_PanelID, "m_pEdit_PanelID", 2, policyFixed);
        label(m_pLabelPort, "m_pLabelPort", 3, 150, 20);
        field(m_pLineEdit_Pwd, "m_pLineEdit_Pwd", 3, policyFixed);
        m_pLineEdit_Pwd->setEchoMode(QLineEdit::Password);
        m_pLineEdit_Pwd->setText(QString());
        label(m_pLabelSerial, "m_pLabelSerial", 4, 150, 26);
        field(m_pLineEdit_UserCode, "m_pLineEdit_UserCode", 4, policyFixed);
        m_pLineEdit_UserCode->setEchoMode(QLineEdit::Password);

        m_pCheckBoxNewGroup = new NolvekGUIToolkit::CCheckBox(layoutWidget);
        m_pCheckBoxNewGroup->setObjectName(QStringLiteral("m_pCheckBoxNewGroup"));
        gridLayout->addWidget(m_pCheckBoxNewGroup, 5, 0, 1, 1);
        // Takes up the height left over, keeping rows 0 to 5 together at the top.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 6, 0, 1, 1);

        // Each call puts its second widget right after its first, so the chain has to run from top
        // to bottom.
        QWidget::setTabOrder(m_pLineEditDevName, m_pUserNameLEdit);
        QWidget::setTabOrder(m_pUserNameLEdit, m_pEdit_PanelID);
        QWidget::setTabOrder(m_pEdit_PanelID, m_pLineEdit_Pwd);
        QWidget::setTabOrder(m_pLineEdit_Pwd, m_pLineEdit_UserCode);

        retranslateUi(pForm);
    }

    // Also empties the nickname, user name and panel ID, so it has to run before those are filled;
    // the dialog's constructor fills them after setupUi.
    void retranslateUi(QWidget* pForm)
    {
        pForm->setWindowTitle(QCoreApplication::translate("CAddCorvaneDeviceDialog", "Panel"));
        m_pLabelDevName->setText(QCoreApplication::translate("CAddCorvaneDeviceDialog", "Nickname:"));
        m_pLineEditDevName->setText(QString());
        m_pLabelUserName->setText(
            QCoreApplication::translate("CAddCorvaneDeviceDialog", "Client User Name:"));
        m_pUserNameLEdit->setText(QString());
        m_pLabel_ID->setText(QCoreApplication::translate("CAddCorvaneDeviceDialog", "Panel ID:"));
        m_pEdit_PanelID->setText(QString());
        m_pLabelPort->setText(QCoreApplication::translate("CAddCorvaneDeviceDialog", "App Password:"));
        m_pLabelSerial->setText(QCoreApplication::translate("CAddCorvaneDeviceDialog", "User Code:"));
        m_pCheckBoxNewGroup->setText(
            QCoreApplication::translate("CAddCorvaneDeviceDialog", "New group by name"));
    }
};

} // namespace CorvaneDevicePlugin

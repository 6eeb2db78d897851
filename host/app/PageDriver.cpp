#include "PageDriver.h"

#include <Base/Error.h>
#include <NolvekGUIToolkit/BaseDialogWithBottom.h>
#include <NolvekGUIToolkit/ToolTip.h>
#include <NolvekGUIToolkit/WarningDlg.h>
#include <UiDataController/InformationMgr.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace NolvekHost
{

namespace
{

// Object names of the page and of its panel dialog.
const char kTable[] = "m_pTableViewCorvaneDevice";
const char kSearch[] = "m_pLineEditSearch";
const char kAddButton[] = "m_pBtnAdd";
const char kModifyButton[] = "m_pBtnModify";
const char kDeleteButton[] = "m_pBtnDel";
const char kNicknameField[] = "m_pLineEditDevName";

// Answers the modal dialogs that open while it lives: each dialog that is shown is handed to the
// handler once its own event loop runs (a dialog's exec shows it, then loops).
class CModalAnswerer : public QObject
{
public:
    using Handler = std::function<void(QDialog* pDialog)>;

    explicit CModalAnswerer(Handler fnHandle) : m_fnHandle(std::move(fnHandle))
    {
        qApp->installEventFilter(this);
    }
    ~CModalAnswerer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show)
        {
            auto* pDialog = qobject_cast<QDialog*>(pWatched);
            if (pDialog && pDialog->isModal())
            {
                QPointer<QDialog> pShown(pDialog);
                QTimer::singleShot(0, this,
                                   [this, pShown]
                                   {
                                       if (pShown && pShown->isVisible())
                                           m_fnHandle(pShown);
                                   });
            }
        }
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    const Handler m_fnHandle;
};

// The label's text without its colon, to name the field in an answer.
QString FieldName(const QDialog* pDialog, const char* szLabel)
{
    const auto* pLabel = pDialog->findChild<QLabel*>(QLatin1String(szLabel));
    QString strName = pLabel ? pLabel->text().trimmed() : QLatin1String(szLabel);
    if (strName.endsWith(QLatin1Char(':')))
        strName.chop(1);
    return strName;
}

// Types the text into the field as a user does, character by character after selecting what is
// there: the field's validator and length limit refuse what they refuse. True when the field
// holds the text afterwards.
bool Type(QLineEdit* pEdit, const QString& strText)
{
    pEdit->setFocus();
    pEdit->selectAll();
    pEdit->del();
    for (const uint uCharacter : strText.toUcs4())
        pEdit->insert(QString::fromUcs4(&uCharacter, 1));
    return pEdit->text() == strText;
}

// Fills the panel dialog and confirms it; empty when the dialog took it, else the refusal.
QString FillAndConfirm(QDialog* pDialog, const SPageCommand& command)
{
    const struct
    {
        const char* szField;
        const char* szLabel;
        const QString& strText;
    } fields[] = {
        {kNicknameField, "m_pLabelDevName", command.strNickname},
        {"m_pUserNameLEdit", "m_pLabelUserName", command.strUserName},
        {"m_pEdit_PanelID", "m_pLabel_ID", command.strPanelId},
        {"m_pLineEdit_Pwd", "m_pLabelPort", command.strAppPassword},
        {"m_pLineEdit_UserCode", "m_pLabelSerial", command.strUserCode},
    };
    for (const auto& field : fields)
    {
        auto* pEdit = pDialog->findChild<QLineEdit*>(QLatin1String(field.szField));
        if (!pEdit)
            return QStringLiteral("the dialog has no field %1").arg(QLatin1String(field.szField));
        if (Type(pEdit, field.strText))
            continue;
        // What was typed into a hidden field is not repeated: it is a secret.
        if (pEdit->echoMode() != QLineEdit::Normal)
            return QStringLiteral("the field \"%1\" does not take what was typed")
                .arg(FieldName(pDialog, field.szLabel));
        return QStringLiteral("the field \"%1\" does not take \"%2\" (it took \"%3\")")
            .arg(FieldName(pDialog, field.szLabel), field.strText, pEdit->text());
    }
    auto* pNewGroup = pDialog->findChild<QCheckBox*>(QStringLiteral("m_pCheckBoxNewGroup"));
    if (command.eKind == SPageCommand::EKind::kAdd && pNewGroup && !pNewGroup->isHidden() &&
        pNewGroup->isChecked() != command.bNewGroup)
        pNewGroup->click();

    auto* pWithBottom = qobject_cast<NolvekGUIToolkit::CBaseDialogWithBottom*>(pDialog);
    if (!pWithBottom)
        return QStringLiteral("the dialog has no confirm button");
    QPointer<QDialog> pAlive(pDialog);
    pWithBottom->GetConfirmBtn()->click();
    if (!pAlive || !pAlive->isVisible())
        return QString();
    // Still open: it refused a field and shows why beside it.
    const QString strHint = NolvekGUIToolkit::CToolTip::Text();
    return strHint.isEmpty() ? QStringLiteral("the dialog did not take its fields") : strHint;
}

} // namespace

CPageDriver::CPageDriver(QWidget* pPage) : m_pPage(pPage) {}

QString CPageDriver::Execute(const SPageCommand& command)
{
    if (!m_pPage)
        return QStringLiteral("error page the management page is gone");
    switch (command.eKind)
    {
    case SPageCommand::EKind::kAdd:
        return Add(command);
    case SPageCommand::EKind::kModify:
        return Modify(command);
    case SPageCommand::EKind::kDelete:
        return Delete(command);
    }
    return QStringLiteral("error page unknown operation");
}

QString CPageDriver::Add(const SPageCommand& command)
{
    return ClickAndAnswer(kAddButton, &command);
}

QString CPageDriver::Modify(const SPageCommand& command)
{
    if (!SelectPanelRow(command.strTargetPanelId))
        return QStringLiteral("error page the page shows no row for %1").arg(command.strTargetPanelId);
    return ClickAndAnswer(kModifyButton, &command);
}

QString CPageDriver::Delete(const SPageCommand& command)
{
    if (!SelectPanelRow(command.strTargetPanelId))
        return QStringLiteral("error page the page shows no row for %1").arg(command.strTargetPanelId);
    return ClickAndAnswer(kDeleteButton, nullptr);
}

bool CPageDriver::SelectPanelRow(const QString& strPanelId)
{
    auto* pTable = m_pPage->findChild<QAbstractItemView*>(QLatin1String(kTable));
    if (!pTable || !pTable->model())
        return false;
    const auto findRow = [&]() -> QModelIndex
    {
        const QAbstractItemModel* pModel = pTable->model();
        for (int iRow = 0; iRow < pModel->rowCount(); ++iRow)
        {
            const QModelIndex miIndex = pModel->index(iRow, kPanelIdColumn);
            if (miIndex.data().toString() == strPanelId)
                return miIndex;
        }
        return {};
    };
    QModelIndex miIndex = findRow();
    // A search the user typed may hide the row: the user clears it first.
    auto* pSearch = m_pPage->findChild<QLineEdit*>(QLatin1String(kSearch));
    if (!miIndex.isValid() && pSearch && !pSearch->text().isEmpty())
    {
        pSearch->clear();
        miIndex = findRow();
    }
    if (!miIndex.isValid())
        return false;
    const QModelIndex miFirst = miIndex.sibling(miIndex.row(), 0);
    pTable->setCurrentIndex(miFirst);
    pTable->selectionModel()->select(miFirst,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

QString CPageDriver::ClickAndAnswer(const char* szButton, const SPageCommand* pFields)
{
    // Watched: the dialogs' loops may run the page's deletion.
    QPointer<QAbstractButton> pButton = m_pPage->findChild<QAbstractButton*>(QLatin1String(szButton));
    if (!pButton)
        return QStringLiteral("error page the page has no button %1").arg(QLatin1String(szButton));
    const QString strButton = pButton->text();
    if (!pButton->isEnabled())
        return QStringLiteral("error page the button \"%1\" is disabled").arg(strButton);

    bool bDialogSeen = false;
    QString strDialogRefusal;
    QStringList listNotices;
    QStringList listFailures;
    CModalAnswerer answerer(
        [&](QDialog* pDialog)
        {
            if (pFields && pDialog->findChild<QLineEdit*>(QLatin1String(kNicknameField)))
            {
                if (bDialogSeen)
                    return;
                bDialogSeen = true;
                QPointer<QDialog> pAlive(pDialog);
                strDialogRefusal = FillAndConfirm(pDialog, *pFields);
                if (!strDialogRefusal.isEmpty() && pAlive)
                    pAlive->reject();
                return;
            }
            // The question before a delete; the "Processing..." box that follows ends by itself.
            if (!pFields && !bDialogSeen)
            {
                if (auto* pQuestion = qobject_cast<NolvekGUIToolkit::CWarningDlg*>(pDialog))
                {
                    bDialogSeen = true;
                    pQuestion->GetConfirmBtn()->click();
                }
            }
        });
    UiDataController::CInformationMgr* pInformation = UiDataController::CInformationMgr::Instance();
    const QMetaObject::Connection noticeConnection =
        QObject::connect(pInformation, &UiDataController::CInformationMgr::SignalInformationShown,
                         [&](const QString& strText) { listNotices << strText; });
    const QMetaObject::Connection failureConnection = QObject::connect(
        pInformation, &UiDataController::CInformationMgr::SignalLastErrorShown,
        [&](const QString& strErrorInfo, const QString&, const QString&) { listFailures << strErrorInfo; });

    Base::Error::SetLastError({0, 0});
    pButton->click();
    // This thread's last error as the page left it, before anything else runs here.
    const Base::Error::ErrorCode error = Base::Error::GetLastError();
    QObject::disconnect(noticeConnection);
    QObject::disconnect(failureConnection);

    if (!strDialogRefusal.isEmpty())
        return QStringLiteral("error dialog %1").arg(strDialogRefusal);
    if (!listFailures.isEmpty())
        return QStringLiteral("error %1 %2 %3")
            .arg(error.first)
            .arg(error.second)
            .arg(listFailures.join(QStringLiteral("; ")).replace(QLatin1Char('\n'), QStringLiteral("; ")));
    if (!m_pPage)
        return QStringLiteral("error page the management page is gone");
    // A notice in place of the dialog is the page's refusal (its panel limit, a missing right);
    // one that shows while the dialog is open is some panel's news (a new panel that failed).
    if (!bDialogSeen && !listNotices.isEmpty())
        return QStringLiteral("error page %1").arg(listNotices.join(QStringLiteral("; ")));
    if (!bDialogSeen)
        return QStringLiteral("error page the button \"%1\" opened no dialog").arg(strButton);
    return QStringLiteral("ok");
}

} // namespace NolvekHost

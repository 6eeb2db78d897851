#include <NolvekGUIToolkit/WarningDlg.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace NolvekGUIToolkit
{

CWarningDlg::CWarningDlg(const QString& strTitle, const QString& strText, QWidget* pParent,
                         const QPixmap& pixmap)
    : CBaseDialogWithBottom(pParent)
{
    setObjectName(QStringLiteral("CWarningDlg"));
    SetTitle(strTitle);

    QWidget* pContent = GetSetUpUiWidget();
    auto* pLayout = new QHBoxLayout(pContent);
    pLayout->setContentsMargins(20, 18, 20, 8);
    pLayout->setSpacing(14);

    auto* pLabelPixmap = new QLabel(pContent);
    pLabelPixmap->setObjectName(QStringLiteral("m_pLabelPixmap"));
    // A question without a picture of its own still shows that it is one.
    pLabelPixmap->setPixmap(
        !pixmap.isNull()
            ? pixmap
            : style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(32, 32));
    pLabelPixmap->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    pLayout->addWidget(pLabelPixmap);

    m_pLabelText = new QLabel(strText, pContent);
    m_pLabelText->setObjectName(QStringLiteral("m_pLabelText"));
    // Texts carry names the user typed: never read them as markup.
    m_pLabelText->setTextFormat(Qt::PlainText);
    m_pLabelText->setWordWrap(true);
    m_pLabelText->setMinimumWidth(280);
    m_pLabelText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pLayout->addWidget(m_pLabelText, 1);

    setMinimumWidth(380);
}

CWarningDlg::~CWarningDlg() = default;

QString CWarningDlg::GetText() const
{
    return m_pLabelText->text();
}

int CWarningDlg::CheckMessageInfo(const QString& strTitle, const QString& strText, QWidget* pParent,
                                  const QPixmap& pixmap)
{
    // exec() deletes the dialog when it returns and copes with the dialog going away while it
    // runs (its parent window closed underneath it), which a dialog on this stack frame would not.
    auto* pDialog = new CWarningDlg(strTitle, strText, pParent, pixmap);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    return pDialog->exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace NolvekGUIToolkit

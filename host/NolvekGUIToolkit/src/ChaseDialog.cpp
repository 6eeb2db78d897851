#include <NolvekGUIToolkit/ChaseDialog.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace NolvekGUIToolkit
{

CChaseDialog::CChaseDialog(QWidget* pParent, const QString& strAnimation, const QString& strText,
                           bool bCancelable)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint), m_bCancelable(bCancelable)
{
    setObjectName(QStringLiteral("CChaseDialog"));
    setModal(true);
    setWindowTitle(strText);

    auto* pOuterLayout = new QVBoxLayout(this);
    pOuterLayout->setContentsMargins(0, 0, 0, 0);
    // No minimum-size hints for the window, as in CBaseDialog: it is sized to its content on show.
    pOuterLayout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* pFrame = new QFrame(this);
    pFrame->setObjectName(QStringLiteral("m_pFrameChase"));
    pFrame->setStyleSheet(
        QStringLiteral("QFrame#m_pFrameChase { background: #ffffff; border: 1px solid #8c9aae; }"));
    pOuterLayout->addWidget(pFrame);

    auto* pLayout = new QVBoxLayout(pFrame);
    pLayout->setContentsMargins(20, 16, 20, 16);
    pLayout->setSpacing(10);
    auto* pRow = new QHBoxLayout;
    pRow->setSpacing(12);
    pLayout->addLayout(pRow);

    auto* pLabelMovie = new QLabel(pFrame);
    pLabelMovie->setObjectName(QStringLiteral("m_pLabelMovie"));
    pLabelMovie->setFixedSize(32, 32);
    pLabelMovie->setAlignment(Qt::AlignCenter);
    m_pMovie = new QMovie(strAnimation, QByteArray(), this);
    m_pMovie->setCacheMode(QMovie::CacheAll);
    pLabelMovie->setMovie(m_pMovie);
    pRow->addWidget(pLabelMovie);

    m_pLabelText = new QLabel(strText, pFrame);
    m_pLabelText->setObjectName(QStringLiteral("m_pLabelText"));
    m_pLabelText->setTextFormat(Qt::PlainText);
    m_pLabelText->setMinimumWidth(140);
    pRow->addWidget(m_pLabelText, 1);

    if (m_bCancelable)
    {
        auto* pBtnCancel = new QPushButton(QCoreApplication::translate("NolvekGUIToolkit", "Cancel"), pFrame);
        pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
        pBtnCancel->setMinimumSize(80, 26);
        pLayout->addWidget(pBtnCancel, 0, Qt::AlignRight);
        connect(pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    // The animation only runs while someone can see it.
    connect(this, &QDialog::finished, m_pMovie, &QMovie::stop);
}

CChaseDialog::~CChaseDialog() = default;

QString CChaseDialog::GetText() const
{
    return m_pLabelText->text();
}

void CChaseDialog::OnStopChaseByAccept()
{
    m_bStopped = true;
    // When the dialog is not up yet this only records the result; showEvent ends it once it is.
    accept();
}

void CChaseDialog::reject()
{
    // Escape, closing the window and the Cancel button all come here.
    if (!m_bCancelable)
        return;
    QDialog::reject();
}

void CChaseDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    if (m_bStopped)
    {
        // The work ended before the dialog was shown. exec() shows the dialog before it starts its
        // event loop, and ending the dialog now would hide it while no loop is there to leave:
        // exec() would then wait for ever on a hidden dialog. The first turn of that loop ends it.
        QTimer::singleShot(0, this,
                           [this]
                           {
                               if (isVisible())
                                   accept();
                           });
        return;
    }
    m_pMovie->start();
}

} // namespace NolvekGUIToolkit

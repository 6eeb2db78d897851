#include <NolvekGUIToolkit/BaseDialog.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace NolvekGUIToolkit
{

namespace
{

// The dialog has no window-manager frame, so its title bar moves the window itself: a press with
// the left button remembers where the window was grabbed, each move keeps that point under the
// pointer. Nothing here depends on the platform, so it works the same without a window manager.
class CTitleBar : public QFrame
{
public:
    explicit CTitleBar(QWidget* pParent) : QFrame(pParent) {}

protected:
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        if (pEvent->button() != Qt::LeftButton)
            return QFrame::mousePressEvent(pEvent);
        m_bDragging = true;
        m_ptGrab = pEvent->globalPos() - window()->pos();
        pEvent->accept();
    }
    void mouseMoveEvent(QMouseEvent* pEvent) override
    {
        if (!m_bDragging || !(pEvent->buttons() & Qt::LeftButton))
            return QFrame::mouseMoveEvent(pEvent);
        window()->move(pEvent->globalPos() - m_ptGrab);
        pEvent->accept();
    }
    void mouseReleaseEvent(QMouseEvent* pEvent) override
    {
        if (pEvent->button() == Qt::LeftButton)
            m_bDragging = false;
        QFrame::mouseReleaseEvent(pEvent);
    }

private:
    bool m_bDragging = false;
    QPoint m_ptGrab;
};

// Scoped by object name so that nothing leaks into the forms built on the content widget.
const char kFrameStyle[] = "QFrame#m_pFrameDialog { background: #ffffff; border: 1px solid #8c9aae; }"
                           "QFrame#m_pWidgetTitle { background: #34465e; border: none; }"
                           "QLabel#m_pLabelTitle { color: #ffffff; font-weight: bold; }"
                           "QPushButton#m_pBtnClose { color: #dfe6ef; background: transparent; border: none;"
                           " font-size: 15px; }"
                           "QPushButton#m_pBtnClose:hover { color: #ffffff; background: #c8483c; }";

} // namespace

CBaseDialog::CBaseDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)
{
    // The dialog itself only holds the bordered frame; everything else lives on that frame.
    auto* pOuterLayout = new QVBoxLayout(this);
    pOuterLayout->setContentsMargins(0, 0, 0, 0);
    pOuterLayout->setSpacing(0);
    // The window's size still follows its content when shown; the layout just does not give the
    // window minimum-size hints, which a frameless window cannot use and some platforms (the
    // offscreen one of the tests) answer with a warning.
    pOuterLayout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* pFrame = new QFrame(this);
    pFrame->setObjectName(QStringLiteral("m_pFrameDialog"));
    pFrame->setStyleSheet(QLatin1String(kFrameStyle));
    pOuterLayout->addWidget(pFrame);

    m_pFrameLayout = new QVBoxLayout(pFrame);
    m_pFrameLayout->setContentsMargins(1, 1, 1, 1);
    m_pFrameLayout->setSpacing(0);

    auto* pTitleBar = new CTitleBar(pFrame);
    pTitleBar->setObjectName(QStringLiteral("m_pWidgetTitle"));
    pTitleBar->setFixedHeight(32);
    auto* pTitleLayout = new QHBoxLayout(pTitleBar);
    pTitleLayout->setContentsMargins(10, 0, 4, 0);
    pTitleLayout->setSpacing(4);
    m_pLabelTitle = new QLabel(pTitleBar);
    m_pLabelTitle->setObjectName(QStringLiteral("m_pLabelTitle"));
    m_pLabelTitle->setTextFormat(Qt::PlainText);
    pTitleLayout->addWidget(m_pLabelTitle, 1);
    m_pBtnClose = new QPushButton(QString(QChar(0x00D7)), pTitleBar);
    m_pBtnClose->setObjectName(QStringLiteral("m_pBtnClose"));
    m_pBtnClose->setFixedSize(26, 26);
    m_pBtnClose->setFocusPolicy(Qt::NoFocus);
    m_pBtnClose->setAutoDefault(false);
    m_pBtnClose->setToolTip(QCoreApplication::translate("NolvekGUIToolkit", "Close"));
    pTitleLayout->addWidget(m_pBtnClose);
    connect(m_pBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    m_pFrameLayout->addWidget(pTitleBar);

    m_pWidgetSetUpUi = new QWidget(pFrame);
    m_pWidgetSetUpUi->setObjectName(QStringLiteral("m_pWidgetSetUpUi"));
    m_pFrameLayout->addWidget(m_pWidgetSetUpUi, 1);
}

CBaseDialog::~CBaseDialog() = default;

void CBaseDialog::SetTitle(const QString& strTitle)
{
    m_pLabelTitle->setText(strTitle);
    // Task bars and accessibility tools read the window title, not the label.
    setWindowTitle(strTitle);
}

QString CBaseDialog::GetTitle() const
{
    return m_pLabelTitle->text();
}

void CBaseDialog::SetCloseBtnVisible(bool bVisible)
{
    m_pBtnClose->setVisible(bVisible);
}

} // namespace NolvekGUIToolkit

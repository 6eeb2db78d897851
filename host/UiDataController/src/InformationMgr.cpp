/*
 * Shows short notices at the lower right of the screen and non-modal error windows, and announces
 * both by signals. The static entry points may be called from another thread: they queue the same
 * call to the thread of the single manager object and return at once. On that thread they make the
 * window, if the application has widgets, and then emit the signal, so listeners are told even
 * where nothing can be drawn. The windows delete themselves on closing; the manager only remembers
 * the notices, to stack new ones above them.
 */
#include <UiDataController/InformationMgr.h>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace UiDataController
{

namespace
{

constexpr int kNoticeWidth = 320;
// Between a notice and the screen's edges, and between stacked notices.
constexpr int kNoticeMargin = 12;

// The cast gives null without an application and for one that is not a QApplication; Qt aborts
// when a QWidget is made without a QApplication.
bool HasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

CInformationMgr::CInformationMgr()
{
    // Made by whichever thread asks first; it must live where its windows do.
    if (QCoreApplication* pApp = QCoreApplication::instance())
        moveToThread(pApp->thread());
}

// The object is made on the first call, and its constructor picks the thread then; the application
// object should exist by that time.
CInformationMgr* CInformationMgr::Instance()
{
    static CInformationMgr s_instance;
    return &s_instance;
}

void CInformationMgr::ShowInformationAtScreenRightBottom(const QString& strText, QWidget* pWidget,
                                                         bool bSound, bool bStay, bool bIcon)
{
    CInformationMgr* pMgr = Instance();
    if (QThread::currentThread() != pMgr->thread())
    {
        // The widget may be deleted before the queued call runs; the QPointer is then null and the
        // notice is placed without it. The other values are captured by copy because the caller
        // has long returned.
        const QPointer<QWidget> ptrWidget(pWidget);
        QMetaObject::invokeMethod(
            pMgr,
            [strText, ptrWidget, bSound, bStay, bIcon]
            { ShowInformationAtScreenRightBottom(strText, ptrWidget.data(), bSound, bStay, bIcon); },
            Qt::QueuedConnection);
        return;
    }
    if (HasWidgets())
        pMgr->ShowNotice(strText, pWidget);
    emit pMgr->SignalInformationShown(strText);
}

void CInformationMgr::ShowLastErrorInfo(const QString& strErrorInfo, const QString& strDetail,
                                        const QString& strTitle, QWidget* pParent)
{
    CInformationMgr* pMgr = Instance();
    if (QThread::currentThread() != pMgr->thread())
    {
        // If the parent goes before the queued call runs, this turns null and the window opens
        // without a parent.
        const QPointer<QWidget> ptrParent(pParent);
        QMetaObject::invokeMethod(
            pMgr,
            [strErrorInfo, strDetail, strTitle, ptrParent]
            { ShowLastErrorInfo(strErrorInfo, strDetail, strTitle, ptrParent.data()); },
            Qt::QueuedConnection);
        return;
    }
    if (HasWidgets())
        pMgr->ShowErrorWindow(strErrorInfo, strDetail, strTitle, pParent);
    emit pMgr->SignalLastErrorShown(strErrorInfo, strDetail, strTitle);
}

void CInformationMgr::ShowNotice(const QString& strText, QWidget* pWidget)
{
    // Owned by itself: WA_DeleteOnClose deletes it when its timer (or the user) closes it.
    auto* pNotice = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    pNotice->setObjectName(QStringLiteral("CInformationNotice"));
    pNotice->setAttribute(Qt::WA_DeleteOnClose);
    // A notice must not take the focus from what the user is typing into.
    pNotice->setAttribute(Qt::WA_ShowWithoutActivating);
    pNotice->setFrameShape(QFrame::StyledPanel);
    auto* pLayout = new QHBoxLayout(pNotice);
    auto* pLabel = new QLabel(strText, pNotice);
    pLabel->setObjectName(QStringLiteral("m_pLabelText"));
    pLabel->setWordWrap(true);
    pLayout->addWidget(pLabel);
    pNotice->setFixedWidth(kNoticeWidth);
    // The height must be settled here: the placement below reads it before the notice is shown.
    pNotice->adjustSize();

    // A child of the notice, so it goes with it when the user closes the notice early.
    auto* pTimer = new QTimer(pNotice);
    pTimer->setSingleShot(true);
    pTimer->setInterval(kNoticeMs);
    connect(pTimer, &QTimer::timeout, pNotice, &QWidget::close);

    QScreen* pScreen = pWidget ? pWidget->screen() : nullptr;
    // No widget, or a widget without a screen, means the primary screen; without any screen a
    // fixed area keeps the arithmetic going.
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    const QRect rcAvailable = pScreen ? pScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Above the notices still shown on that screen; when the column is full, from the bottom again
    // (the oldest go first, so the overlap is short).
    int iBottom = rcAvailable.bottom() - kNoticeMargin;
    // Closed notices have turned into null pointers. They must go first, as the loop dereferences
    // each entry.
    m_listNotices.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& ptrShown : qAsConst(m_listNotices))
    {
        // The centre decides which screen a notice belongs to. With its top at 696, the next one
        // may reach down to 696 - 12 = 684.
        if (ptrShown->isVisible() && rcAvailable.contains(ptrShown->geometry().center()))
            iBottom = std::min(iBottom, ptrShown->geometry().top() - kNoticeMargin);
    }
    if (iBottom - pNotice->height() + 1 < rcAvailable.top())
        iBottom = rcAvailable.bottom() - kNoticeMargin;
    // QRect's right() and bottom() are the last pixels inside, hence the + 1. In an area 1024
    // wide, right() is 1023 and x is 1023 - 12 - 320 + 1 = 692, so the notice covers 692 to 1011
    // and leaves 12 pixels free.
    pNotice->move(rcAvailable.right() - kNoticeMargin - pNotice->width() + 1,
                  iBottom - pNotice->height() + 1);
    m_listNotices.append(pNotice);
    pNotice->show();
    pTimer->start();
}

void CInformationMgr::ShowErrorWindow(const QString& strErrorInfo, const QString& strDetail,
                                      const QString& strTitle, QWidget* pParent)
{
    // Owned by the parent window while that lives, and by itself (WA_DeleteOnClose) when the user
    // closes it. Never modal: the failure is told, the work goes on.
    auto* pWindow = new QDialog(pParent ? pParent->window() : nullptr);
    pWindow->setObjectName(QStringLiteral("CLastErrorInfo"));
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    pWindow->setModal(false);
    // Only the window's title falls back to "Error"; the bold label below shows strTitle as given,
    // even when empty.
    pWindow->setWindowTitle(strTitle.isEmpty() ? QCoreApplication::translate("CInformationMgr", "Error")
                                               : strTitle);

    auto* pLayout = new QVBoxLayout(pWindow);
    auto* pLabelTitle = new QLabel(strTitle, pWindow);
    pLabelTitle->setObjectName(QStringLiteral("m_pLabelTitle"));
    QFont fontTitle = pLabelTitle->font();
    fontTitle.setBold(true);
    pLabelTitle->setFont(fontTitle);
    auto* pLabelError = new QLabel(strErrorInfo, pWindow);
    pLabelError->setObjectName(QStringLiteral("m_pLabelError"));
    pLabelError->setWordWrap(true);
    pLabelError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* pLabelDetail = new QLabel(strDetail, pWindow);
    pLabelDetail->setObjectName(QStringLiteral("m_pLabelDetail"));
    pLabelDetail->setWordWrap(true);
    pLabelDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A hidden label takes no room in the layout, so an empty detail leaves no gap.
    pLabelDetail->setVisible(!strDetail.isEmpty());
    auto* pBtnClose = new QPushButton(QCoreApplication::translate("CInformationMgr", "Close"), pWindow);
    pBtnClose->setObjectName(QStringLiteral("m_pBtnClose"));
    connect(pBtnClose, &QPushButton::clicked, pWindow, &QWidget::close);

    pLayout->addWidget(pLabelTitle);
    pLayout->addWidget(pLabelError);
    pLayout->addWidget(pLabelDetail);
    pLayout->addWidget(pBtnClose, 0, Qt::AlignRight);
    pWindow->show();
}

} // namespace UiDataController

// The frame every host dialog is built on, driven with the mouse and the keyboard: the title bar
// (title, close button, moving the window), the bottom bar's confirm and cancel, taking the confirm
// button over with ReConnect, and the confirmation question that CWarningDlg asks modally.

#include <NolvekGUIToolkit/BaseDialogWithBottom.h>
#include <NolvekGUIToolkit/WarningDlg.h>

#include <QtMessageRecorder.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

using NolvekGUIToolkit::CBaseDialog;
using NolvekGUIToolkit::CBaseDialogWithBottom;
using NolvekGUIToolkit::CWarningDlg;

namespace
{

// Runs fnStep on the modal dialog once it is up, from inside its own event loop; looks again on
// each turn of that loop until one is there.
void OnModal(std::function<void(QWidget*)> fnStep)
{
    // The zero timer fires only when an event loop runs, so this returns at once and has to be
    // called before the call that opens the dialog and blocks. The step is copied into the lambda,
    // but whatever it captured by reference must still exist when it runs.
    QTimer::singleShot(0, qApp,
                       [fnStep]
                       {
                           if (QWidget* pModal = QApplication::activeModalWidget())
                               fnStep(pModal);
                           else
                               OnModal(fnStep);
                       });
}

// Target for the string-based SLOT() connections, which look slots up by name and so need
// Q_OBJECT. Both slots raise the same counter, so zero means that neither ran.
class CReceiver : public QObject
{
    Q_OBJECT
public:
    int iCalls = 0;
public slots:
    void OnConfirm() { ++iCalls; }
    void OnConfirmWithArgument(const QString&) { ++iCalls; }
};

} // namespace

// Drives real dialogs and reads the outcome from signal spies, visibility and return values. Child
// widgets are found by object name, so the names in the dialogs' UI are part of what these tests
// rely on.
class tst_BaseDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QtMessageRecorder::Install(); }
    void cleanupTestCase() { QtMessageRecorder::Uninstall(); }
    // The host's suites fail on any Qt warning: showing a dialog must give none.
    void cleanup()
    {
        // Runs after each test function and each data row, so a warning is reported against the
        // row that caused it.
        const QStringList listWarnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(listWarnings.isEmpty(), qPrintable(listWarnings.join(QLatin1Char('\n'))));
    }

    void titleBar()
    {
        CBaseDialog dialog;
        dialog.SetTitle(QStringLiteral("Add"));
        QCOMPARE(dialog.GetTitle(), QStringLiteral("Add"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("m_pLabelTitle"))->text(), QStringLiteral("Add"));
        QVERIFY(dialog.GetSetUpUiWidget());
        QCOMPARE(dialog.GetSetUpUiWidget()->objectName(), QStringLiteral("m_pWidgetSetUpUi"));

        dialog.SetCloseBtnVisible(false);
        // The dialog is not shown yet, so isVisible() would be false in either case. isHidden()
        // reflects the button's own hide and show.
        QVERIFY(dialog.GetCloseBtn()->isHidden());
        dialog.SetCloseBtnVisible(true);
        QVERIFY(!dialog.GetCloseBtn()->isHidden());

        QSignalSpy spyRejected(&dialog, &QDialog::rejected);
        // open() returns at once, unlike exec(), so the test can go on to click.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.GetCloseBtn(), Qt::LeftButton);
        QCOMPARE(spyRejected.size(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // Without a window manager's frame, the title bar is where the user grabs the dialog.
    void titleBarMovesTheDialog()
    {
        CBaseDialog dialog;
        dialog.resize(300, 200);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* pTitleBar = dialog.findChild<QLabel*>(QStringLiteral("m_pLabelTitle"))->parentWidget();
        // The grab point is given in title bar coordinates, but the events below go to the window,
        // which expects its own.
        const QPoint ptGrab = pTitleBar->mapTo(&dialog, QPoint(20, 10));
        // Read after the window is exposed, since a window system may place it elsewhere than
        // move() asked.
        const QPoint ptBefore = dialog.pos();

        QWindow* pWindow = dialog.windowHandle();
        // Sending to the QWindow lets Qt pick the widget under the pointer, as with real input.
        // windowHandle() is available because the dialog has been shown.
        QTest::mousePress(pWindow, Qt::LeftButton, Qt::NoModifier, ptGrab);
        QTest::mouseMove(pWindow, ptGrab + QPoint(40, 25));
        // The pointer is still over the point it grabbed, which moved with the window.
        QTest::mouseRelease(pWindow, Qt::LeftButton, Qt::NoModifier, ptGrab);
        // Retries, because the window system may apply a move later. A dialog that was at (100,
        // 100) ends at (140, 125).
        QTRY_COMPARE(dialog.pos(), ptBefore + QPoint(40, 25));

        // A move without a button held, after the release, leaves it where it is.
        QTest::mouseMove(pWindow, ptGrab + QPoint(90, 90));
        QCOMPARE(dialog.pos(), ptBefore + QPoint(40, 25));
    }

    void bottomBar_data()
    {
        // Holds the object name of the button to click, which the test passes to findChild.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm accepts") << "m_pBtnConfirm" << int(QDialog::Accepted);
        QTest::newRow("cancel rejects") << "m_pBtnCancel" << int(QDialog::Rejected);
    }
    void bottomBar()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        CBaseDialogWithBottom dialog;
        QCOMPARE(dialog.GetConfirmBtn()->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.GetCancelBtn()->text(), QStringLiteral("Cancel"));
        dialog.SetConfirmBtnText(QStringLiteral("Add"));
        QCOMPARE(dialog.GetConfirmBtn()->text(), QStringLiteral("Add"));

        QSignalSpy spyFinished(&dialog, &QDialog::finished);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(spyFinished.size(), 1);
        // The first emission's first argument is the result code, 1 for Accepted and 0 for
        // Rejected.
        QCOMPARE(spyFinished.at(0).at(0).toInt(), result);
    }

    void reConnectTakesTheConfirmButtonOver()
    {
        CBaseDialogWithBottom dialog;
        CReceiver receiver;
        int iLambdaCalls = 0;
        // An extra connection made beforehand, to show that ReConnect drops what was connected to
        // the signal, lambdas included, and not just the dialog's own handler.
        connect(dialog.GetConfirmBtn(), &QPushButton::clicked, &dialog, [&] { ++iLambdaCalls; });
        QVERIFY(CBaseDialogWithBottom::ReConnect(dialog.GetConfirmBtn(), SIGNAL(clicked()), &receiver,
                                                 SLOT(OnConfirm()), Qt::AutoConnection));

        QSignalSpy spyFinished(&dialog, &QDialog::finished);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
        QCOMPARE(receiver.iCalls, 1);
        QCOMPARE(iLambdaCalls, 0);
        // No finished signal means that the click no longer reaches the dialog's accept, so
        // closing is now up to the new receiver.
        QCOMPARE(spyFinished.size(), 0);
        QVERIFY(dialog.isVisible());

        // Enter in the dialog goes to the same handler (confirm is the default button).
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(receiver.iCalls, 2);
        QVERIFY(dialog.isVisible());
        // Cancel is untouched.
        QTest::mouseClick(dialog.GetCancelBtn(), Qt::LeftButton);
        QCOMPARE(spyFinished.size(), 1);
    }

    // A connection that cannot be made leaves the button as it was.
    void reConnectRefusals_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QByteArray>("slot");
        // SIGNAL() and SLOT() produce plain strings, so a wrong name or signature compiles and
        // shows up only when the connection is attempted at run time.
        QTest::newRow("no such slot") << QByteArray(SIGNAL(clicked())) << QByteArray(SLOT(OnNothing()));
        QTest::newRow("no such signal") << QByteArray(SIGNAL(tapped())) << QByteArray(SLOT(OnConfirm()));
        QTest::newRow("slot wants more than the signal gives")
            << QByteArray(SIGNAL(clicked())) << QByteArray(SLOT(OnConfirmWithArgument(QString)));
        // click() does exist on the button, but SLOT() marks the string as a slot, so it must not
        // pass as a signal.
        QTest::newRow("a slot given as the signal")
            << QByteArray(SLOT(click())) << QByteArray(SLOT(OnConfirm()));
    }
    void reConnectRefusals()
    {
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, slot);
        CBaseDialogWithBottom dialog;
        CReceiver receiver;
        // Refusal must be quiet as well as return false: a warning from a failed connect would
        // make cleanup() fail the row.
        QVERIFY(!CBaseDialogWithBottom::ReConnect(dialog.GetConfirmBtn(), signal.constData(), &receiver,
                                                  slot.constData()));

        QSignalSpy spyAccepted(&dialog, &QDialog::accepted);
        dialog.open();
        QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
        // One accept shows that the original connection survived. Dropping it before knowing that
        // the new one can be made would leave a dead button and give 0 here.
        QCOMPARE(spyAccepted.size(), 1);
        QCOMPARE(receiver.iCalls, 0);
    }

    void checkMessageInfo_data()
    {
        // Either a key name, "delete parent", or else the object name of a button to click. Only
        // confirming, by button or by Enter, is answered with 1.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::newRow("confirmed") << "m_pBtnConfirm" << 1;
        QTest::newRow("cancelled") << "m_pBtnCancel" << 0;
        QTest::newRow("closed") << "m_pBtnClose" << 0;
        QTest::newRow("Escape") << "Escape" << 0;
        QTest::newRow("Enter") << "Return" << 1;
        // The parent takes the dialog with it while the question is still waiting in its event
        // loop, so CheckMessageInfo must return 0 without touching the destroyed dialog.
        QTest::newRow("its window closed underneath it") << "delete parent" << 0;
    }
    void checkMessageInfo()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        auto* pParent = new QWidget;
        // Becomes null when the "delete parent" row destroys the widget, which lets the end of the
        // test tell the two cases apart.
        QPointer<QWidget> pGuard = pParent;
        pParent->show();
        QVERIFY(QTest::qWaitForWindowExposed(pParent));

        QString strSeenName, strSeenTitle, strSeenText;
        // Queued before the question is asked, because CheckMessageInfo blocks until it is
        // answered. That same blocking keeps the locals captured by reference alive while the step
        // runs.
        OnModal(
            [&](QWidget* pModal)
            {
                // The step only records what it sees, and the comparisons follow after the answer:
                // a failing QCOMPARE in here would return from the lambda alone and leave the
                // dialog open. If the cast fails, title and text stay empty and those comparisons
                // fail.
                strSeenName = pModal->objectName();
                if (auto* pDialog = qobject_cast<CWarningDlg*>(pModal))
                {
                    strSeenTitle = pDialog->GetTitle();
                    strSeenText = pDialog->GetText();
                }
                if (action == QLatin1String("Escape"))
                    QTest::keyClick(pModal, Qt::Key_Escape);
                else if (action == QLatin1String("Return"))
                    QTest::keyClick(pModal, Qt::Key_Return);
                else if (action == QLatin1String("delete parent"))
                    delete pParent;
                else
                    QTest::mouseClick(pModal->findChild<QPushButton*>(action), Qt::LeftButton);
            });
        const int iAnswer = CWarningDlg::CheckMessageInfo(
            QStringLiteral("Information"), QStringLiteral("Delete the selected panel?"), pParent, QPixmap());
        QCOMPARE(iAnswer, answer);
        QCOMPARE(strSeenName, QStringLiteral("CWarningDlg"));
        QCOMPARE(strSeenTitle, QStringLiteral("Information"));
        QCOMPARE(strSeenText, QStringLiteral("Delete the selected panel?"));
        // The question is gone with its answer.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
        // With the parent still alive, no warning dialog may remain among its children, otherwise
        // one would pile up with each question asked.
        QVERIFY(!pGuard || pGuard->findChildren<CWarningDlg*>().isEmpty());
        // Deletes the parent in the rows that kept it, and does nothing when the pointer is
        // already null.
        delete pGuard.data();
    }

    void warningShowsTheGivenPicture()
    {
        QPixmap pixmap(24, 24);
        pixmap.fill(Qt::red);
        CWarningDlg dialog(QStringLiteral("Information"), QStringLiteral("Sure?"), nullptr, pixmap);
        // The argument selects the overload that returns the pixmap itself instead of a pointer to
        // it.
        const QPixmap shown =
            dialog.findChild<QLabel*>(QStringLiteral("m_pLabelPixmap"))->pixmap(Qt::ReturnByValue);
        // An unchanged size shows that the picture was not scaled, and the pixel inside it that
        // its content was kept.
        QCOMPARE(shown.size(), QSize(24, 24));
        QCOMPARE(shown.toImage().pixelColor(5, 5), QColor(Qt::red));
    }
};

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(tst_BaseDialogs)
#include "tst_basedialogs.moc"

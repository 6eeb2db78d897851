// CChaseDialog as the page uses it: shown modally while a job runs on a thread of its own and closed
// once the job has ended; closed before it was even shown (a job quicker than the dialog) without
// hanging exec(); and kept open against Escape and closing unless it is cancelable.

#include <NolvekGUIToolkit/ChaseDialog.h>

#include <QtMessageRecorder.h>

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using NolvekGUIToolkit::CChaseDialog;

namespace
{

const QString kAnimation = QStringLiteral(":/Nolvek/Dialog/Images/Public/Control/Dialog/Loading.gif");

QMovie* MovieOf(const CChaseDialog& dialog)
{
    auto* pLabel = dialog.findChild<QLabel*>(QStringLiteral("m_pLabelMovie"));
    return pLabel ? pLabel->movie() : nullptr;
}

// Ends a dialog that a broken stop would leave open, so that the test fails instead of hanging.
void EndLater(QDialog& dialog)
{
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); });
}

} // namespace

class tst_ChaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QtMessageRecorder::Install(); }
    void cleanupTestCase() { QtMessageRecorder::Uninstall(); }
    // The host's suites fail on any Qt warning: showing a dialog must give none.
    void cleanup()
    {
        const QStringList listWarnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(listWarnings.isEmpty(), qPrintable(listWarnings.join(QLatin1Char('\n'))));
    }

    void closedWhenTheJobEnds()
    {
        CChaseDialog dialog(nullptr, kAnimation, QStringLiteral("Processing..."), false);
        QCOMPARE(dialog.objectName(), QStringLiteral("CChaseDialog"));
        QCOMPARE(dialog.GetText(), QStringLiteral("Processing..."));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("m_pLabelText"))->text(), dialog.GetText());

        // The job only ends once the dialog is up and animating, so it surely ends inside exec().
        std::atomic<bool> bShown{false};
        bool bAnimating = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &dialog,
                [&]
                {
                    if (QApplication::activeModalWidget() != &dialog)
                        return;
                    bAnimating = MovieOf(dialog) && MovieOf(dialog)->state() == QMovie::Running;
                    bShown = true;
                    poll.stop();
                });
        poll.start(1);
        // The job's end is watched through a flag: a future watcher would tell it through Qt's
        // queue between threads, which the thread checker cannot follow in an uninstrumented Qt.
        std::atomic<bool> bJobDone{false};
        std::thread job(
            [&bShown, &bJobDone]
            {
                while (!bShown)
                    QThread::yieldCurrentThread();
                bJobDone = true;
            });
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, &dialog,
                [&]
                {
                    if (!bJobDone)
                        return;
                    watcher.stop();
                    dialog.OnStopChaseByAccept();
                });
        watcher.start(1);
        EndLater(dialog);

        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        job.join();
        QVERIFY(bJobDone);
        QVERIFY(bAnimating);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(MovieOf(dialog)->state(), QMovie::NotRunning);
    }

    void stoppedBeforeExecReturnsAtOnce()
    {
        CChaseDialog dialog(nullptr, kAnimation, QStringLiteral("Processing..."), false);
        dialog.OnStopChaseByAccept();
        EndLater(dialog);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void userClosing_data()
    {
        QTest::addColumn<bool>("cancelable");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("finishedAs");
        const int iStillOpen = -2;
        QTest::newRow("not cancelable: Escape") << false << "Escape" << iStillOpen;
        QTest::newRow("not cancelable: close") << false << "close" << iStillOpen;
        QTest::newRow("cancelable: Escape") << true << "Escape" << int(QDialog::Rejected);
        QTest::newRow("cancelable: close") << true << "close" << int(QDialog::Rejected);
        QTest::newRow("cancelable: Cancel") << true << "m_pBtnCancel" << int(QDialog::Rejected);
    }
    void userClosing()
    {
        QFETCH(bool, cancelable);
        QFETCH(QString, how);
        QFETCH(int, finishedAs);
        CChaseDialog dialog(nullptr, kAnimation, QStringLiteral("Processing..."), cancelable);
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("m_pBtnCancel")) != nullptr, cancelable);

        int iFinished = -2;
        connect(&dialog, &QDialog::finished, &dialog, [&](int iResult) { iFinished = iResult; });
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (how == QLatin1String("Escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            dialog.close();
        else
            QTest::mouseClick(dialog.findChild<QPushButton*>(how), Qt::LeftButton);
        QCOMPARE(iFinished, finishedAs);
        QCOMPARE(dialog.isVisible(), finishedAs == -2);

        // Whatever the user could do, the work's end still closes it as accepted.
        if (dialog.isVisible())
        {
            dialog.OnStopChaseByAccept();
            QCOMPARE(iFinished, int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
        }
    }
};

QTEST_MAIN(tst_ChaseDialog)
#include "tst_chasedialog.moc"

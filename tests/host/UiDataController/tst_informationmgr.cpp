// The host's notices: a bottom-right notice shows at once without blocking, stacks above the ones
// still shown, goes when its timer ends, and may be asked for from any thread; the failure display
// shows its texts in a window that does not block either.

#include <UiDataController/InformationMgr.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <thread>

using UiDataController::CInformationMgr;

namespace
{

// Matches on objectName because the calls under test hand back no window. The returned pointers
// are raw and dangle once a notice deletes itself, so a test that waits for that keeps a QPointer
// instead.
QList<QWidget*> Windows(const QString& strName)
{
    QList<QWidget*> listFound;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        if (pWidget->objectName() == strName)
            listFound << pWidget;
    }
    return listFound;
}

// Gives a marker text when the label is missing, so that a missing label cannot pass for an empty
// one where a test expects empty text.
QString Text(QWidget* pWindow, const char* szLabel)
{
    const QLabel* pLabel = pWindow->findChild<QLabel*>(QLatin1String(szLabel));
    return pLabel ? pLabel->text() : QStringLiteral("<no label>");
}

} // namespace

class tst_InformationMgr : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early. The tests count windows by name, so one left over would spoil the next
    // count.
    void cleanup()
    {
        qDeleteAll(Windows("CInformationNotice"));
        qDeleteAll(Windows("CLastErrorInfo"));
    }

    void noticeAtTheBottomRightGoesWithItsTimer()
    {
        // The spy must exist before the call, since it records only signals emitted after its
        // creation.
        QSignalSpy spyShown(CInformationMgr::Instance(), &CInformationMgr::SignalInformationShown);
        CInformationMgr::ShowInformationAtScreenRightBottom("Panel 7 went offline", nullptr, false, false,
                                                            false);

        // No event loop runs between the call and this look, so the notice must already be up when
        // the call returns.
        const QList<QWidget*> listNotices = Windows("CInformationNotice");
        QCOMPARE(listNotices.size(), 1);
        // Becomes null when the widget is destroyed, which is how the last check sees the notice
        // go.
        QPointer<QWidget> ptrNotice = listNotices.first();
        QVERIFY(ptrNotice->isVisible());
        QCOMPARE(Text(ptrNotice, "m_pLabelText"), QStringLiteral("Panel 7 went offline"));
        QVERIFY(ptrNotice->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(ptrNotice->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(ptrNotice->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(spyShown.count(), 1);
        QCOMPARE(spyShown.at(0).at(0).toString(), QStringLiteral("Panel 7 went offline"));

        const QRect rcAvailable = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect rcNotice = ptrNotice->geometry();
        QVERIFY2(rcAvailable.contains(rcNotice), "the notice lies inside the available screen");
        // Together with the containment check this bounds the gap to the screen edge at 0 to 39
        // pixels.
        QVERIFY(rcAvailable.right() - rcNotice.right() < 40);
        QVERIFY(rcAvailable.bottom() - rcNotice.bottom() < 40);

        QTimer* pTimer = ptrNotice->findChild<QTimer*>();
        QVERIFY(pTimer);
        QVERIFY(pTimer->isActive());
        QVERIFY(pTimer->isSingleShot());
        QCOMPARE(pTimer->interval(), CInformationMgr::kNoticeMs);
        // Restarting with 0 overwrites the interval, so this must follow the interval check. The
        // timer's connections stay, and it fires as soon as QTRY_VERIFY runs the event loop, so
        // the test need not wait kNoticeMs.
        pTimer->start(0);
        QTRY_VERIFY(ptrNotice.isNull());
    }

    void noticesStackUpwards()
    {
        for (const char* szText : {"first", "second", "third"})
            CInformationMgr::ShowInformationAtScreenRightBottom(szText, nullptr, false, false, false);
        const QList<QWidget*> listNotices = Windows("CInformationNotice");
        QCOMPARE(listNotices.size(), 3);
        // Keeps the rectangles by text, because they are still needed after one of the notices is
        // deleted.
        QMap<QString, QRect> mapGeometry;
        for (QWidget* pNotice : listNotices)
            mapGeometry.insert(Text(pNotice, "m_pLabelText"), pNotice->geometry());
        // Screen y grows downwards, so a smaller bottom means higher up. The strict comparison
        // also rules out overlap: if "first" starts at y 900, "second" may end at 899 at the
        // latest.
        QVERIFY(mapGeometry["second"].bottom() < mapGeometry["first"].top());
        QVERIFY(mapGeometry["third"].bottom() < mapGeometry["second"].top());
        QCOMPARE(mapGeometry["third"].right(), mapGeometry["first"].right());

        // A closed notice leaves its place to the next one.
        for (QWidget* pNotice : listNotices)
        {
            // The text is read before the delete, and a direct delete removes the widget from the
            // top-level list at once, before "fourth" is asked for. "third" is the topmost, so the
            // two below it keep their places.
            if (Text(pNotice, "m_pLabelText") == "third")
                delete pNotice;
        }
        CInformationMgr::ShowInformationAtScreenRightBottom("fourth", nullptr, false, false, false);
        for (QWidget* pNotice : Windows("CInformationNotice"))
        {
            if (Text(pNotice, "m_pLabelText") == "fourth")
                QCOMPARE(pNotice->geometry().bottom(), mapGeometry["third"].bottom());
        }
    }

    void noticeAskedForFromAnotherThread()
    {
        QSignalSpy spyShown(CInformationMgr::Instance(), &CInformationMgr::SignalInformationShown);
        // Joined before anything is checked, so the notice has to appear even though the asking
        // thread has already ended.
        std::thread(
            [] {
                CInformationMgr::ShowInformationAtScreenRightBottom("from the loop", nullptr, false, false,
                                                                    false);
            })
            .join();
        // Widgets belong to the user-interface thread, so the request has to reach it first;
        // QTRY_COMPARE keeps running the event loop until the notice is there or the wait times
        // out.
        QTRY_COMPARE(Windows("CInformationNotice").size(), 1);
        QCOMPARE(Text(Windows("CInformationNotice").first(), "m_pLabelText"),
                 QStringLiteral("from the loop"));
        QCOMPARE(spyShown.count(), 1);
    }

    void lastErrorShownWithoutBlocking_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("withParent");
        QTest::newRow("no detail, no parent") << QString() << false;
        QTest::newRow("detail, over the parent's window") << "Panel ID 1234" << true;
    }
    void lastErrorShownWithoutBlocking()
    {
        QFETCH(QString, detail);
        QFETCH(bool, withParent);
        // Declared before the window is made and living on the stack: in the row with a parent,
        // the page would also destroy a window still open when the test leaves early.
        QWidget page;
        auto* pButton = new QPushButton("add", &page);
        page.show();
        QSignalSpy spyShown(CInformationMgr::Instance(), &CInformationMgr::SignalLastErrorShown);

        CInformationMgr::ShowLastErrorInfo("A panel with this panel ID exists already.", detail,
                                           "create device failed!", withParent ? pButton : nullptr);

        const QList<QWidget*> listWindows = Windows("CLastErrorInfo");
        QCOMPARE(listWindows.size(), 1);
        QPointer<QWidget> ptrWindow = listWindows.first();
        QVERIFY(ptrWindow->isVisible());
        QVERIFY(!ptrWindow->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The button is passed, but the parent expected is the page, the window that holds the
        // button.
        QCOMPARE(ptrWindow->parentWidget(), withParent ? &page : nullptr);
        QCOMPARE(Text(ptrWindow, "m_pLabelTitle"), QStringLiteral("create device failed!"));
        QCOMPARE(Text(ptrWindow, "m_pLabelError"),
                 QStringLiteral("A panel with this panel ID exists already."));
        // In the first row detail is a null QString, which Qt compares equal to empty text, so the
        // label must exist and be empty.
        QCOMPARE(Text(ptrWindow, "m_pLabelDetail"), detail);
        QCOMPARE(ptrWindow->findChild<QLabel*>("m_pLabelDetail")->isVisible(), !detail.isEmpty());
        QCOMPARE(spyShown.count(), 1);
        // The signal carries its texts in the order of the call: error, detail, title.
        QCOMPARE(spyShown.at(0), QList<QVariant>({"A panel with this panel ID exists already.", detail,
                                                  "create device failed!"}));

        QPushButton* pClose = ptrWindow->findChild<QPushButton*>("m_pBtnClose");
        QVERIFY(pClose);
        QTest::mouseClick(pClose, Qt::LeftButton);
        // The page is still alive here, so it is the click that destroys the window and not its
        // parent. The wait allows for a deletion that is carried out later by the event loop.
        QTRY_VERIFY(ptrWindow.isNull());
    }
};

QTEST_MAIN(tst_InformationMgr)
#include "tst_informationmgr.moc"

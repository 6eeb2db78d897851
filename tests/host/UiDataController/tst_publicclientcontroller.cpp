// The host's texts for last-error pairs: each known pair gets its own words, the cloud client's
// refusals are named, an unknown pair still names itself, and GetErrorInfo reads the calling
// thread's error only. Rights: the host's policy answers, none grants all, and display way 1 tells
// a refusal with a notice on the user-interface thread only.

#include <Base/Error.h>
#include <UiDataController/InformationMgr.h>
#include <UiDataController/PublicClientController.h>

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

// Counts by object name over all top-level widgets, hidden ones included, so a notice counts until
// it is destroyed.
int NoticeCount()
{
    int iCount = 0;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        iCount += pWidget->objectName() == QLatin1String("CInformationNotice") ? 1 : 0;
    return iCount;
}

} // namespace

using UiDataController::CPublicClientController;

class tst_PublicClientController : public QObject
{
    Q_OBJECT

private slots:
    // The policy is static and outlives a test object or data row, so it is emptied after each
    // one; the row without a policy relies on that. topLevelWidgets returns a list of its own,
    // which makes deleting inside the loop sound.
    void cleanup()
    {
        CPublicClientController::SetRightPolicy({});
        for (QWidget* pWidget : QApplication::topLevelWidgets())
        {
            if (pWidget->objectName() == QLatin1String("CInformationNotice"))
                delete pWidget;
        }
    }

    // Each row is a pair of kind and code with the exact text expected. The text depends on both:
    // code 1 has its own words under kind 0 but falls to the general text under kind 5.
    void texts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("store failed") << 0 << 1 << "The change could not be stored in the database.";
        QTest::newRow("object gone") << 0 << 2
                                     << "The panel or element no longer exists (it was deleted or unloaded).";
        QTest::newRow("duplicate panel ID") << 0 << 108 << "A panel with this panel ID exists already.";
        QTest::newRow("no device login") << 0 << 113 << "The device has no device login.";
        QTest::newRow("panel limit") << 0 << 118 << "The number of panels has reached its limit.";
        QTest::newRow("client refusal, first")
            << 18 << 1001
            << "The panel cloud client refused the call: NotConnected (the panel has no cloud session yet).";
        // 1001 and 1010 are the two ends of the named refusals; 1011 below is one past them and
        // must fall to the general text, which repeats both numbers.
        QTest::newRow("client refusal, last")
            << 18 << 1010
            << "The panel cloud client refused the call: Refused (the cloud refused the command).";
        // Kind 18 also has single small codes with words of their own, 11 and 0, while 7 among
        // them has none.
        QTest::newRow("went offline: not polling") << 18 << 11 << "The panel is not polling the cloud.";
        QTest::newRow("went offline: dropped") << 18 << 0 << "The connection to the panel cloud was closed.";
        QTest::newRow("client error past the known ones")
            << 18 << 1011 << "The operation failed (error 18, 1011).";
        QTest::newRow("progress that is no error") << 18 << 7 << "The operation failed (error 18, 7).";
        QTest::newRow("unknown kind") << 5 << 1 << "The operation failed (error 5, 1).";
        QTest::newRow("unknown code") << 0 << 999 << "The operation failed (error 0, 999).";
    }
    void texts()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(CPublicClientController::GetErrorInfoForOffLineByCode(kind, code), text);
    }

    void errorInfoIsTheCallingThreads()
    {
        Base::Error::SetLastError({0, 118});
        // The join makes sure the other thread's write has happened before the read. Were the
        // error shared, the read would find {0, 1} and give the text about the database instead of
        // the one about the panel limit.
        std::thread([] { Base::Error::SetLastError({0, 1}); }).join();
        QCOMPARE(CPublicClientController::GetErrorInfo(),
                 QStringLiteral("The number of panels has reached its limit."));
    }

    void rights_data()
    {
        QTest::addColumn<bool>("withPolicy");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("displayWay");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("notices");
        // Uses the same permission and display way as the next row, so the missing policy alone
        // makes the difference.
        QTest::newRow("no policy grants all") << false << 312 << 1 << true << 0;
        QTest::newRow("refused, told") << true << 312 << 1 << false << 1;
        QTest::newRow("refused, answer only") << true << 312 << 0 << false << 0;
        QTest::newRow("another permission granted") << true << 311 << 1 << true << 0;
    }
    void rights()
    {
        QFETCH(bool, withPolicy);
        QFETCH(int, permission);
        QFETCH(int, displayWay);
        QFETCH(bool, granted);
        QFETCH(int, notices);
        // Refuses 312 only, so 311 shows that the permission number reaches the policy.
        if (withPolicy)
            CPublicClientController::SetRightPolicy([](int iPermission) { return iPermission != 312; });
        QWidget page;
        QSignalSpy spyShown(UiDataController::CInformationMgr::Instance(),
                            &UiDataController::CInformationMgr::SignalInformationShown);

        QCOMPARE(CPublicClientController::CheckOtherOperRight(permission, &page, displayWay), granted);
        // Counted with no event loop run in between: on this thread the notice must be there when
        // the check returns.
        QCOMPARE(NoticeCount(), notices);
        QCOMPARE(spyShown.count(), notices);
        // Guards the access, since at(0) on an empty spy would be out of range.
        if (notices > 0)
            QCOMPARE(spyShown.at(0).at(0).toString(),
                     QStringLiteral("You have no right to perform this operation."));
    }

    void refusalOffTheUserInterfaceThreadOnlyAnswers()
    {
        CPublicClientController::SetRightPolicy([](int) { return false; });
        QSignalSpy spyShown(UiDataController::CInformationMgr::Instance(),
                            &UiDataController::CInformationMgr::SignalInformationShown);
        // Starts as true so that the false checked below can only come from the call. The thread
        // writes it by reference, and the join ends that before it is read.
        bool bGranted = true;
        std::thread([&bGranted] { bGranted = CPublicClientController::CheckOtherOperRight(312, nullptr, 1); })
            .join();
        QVERIFY(!bGranted);
        // Delivers whatever the other thread may have queued for this one; without it a notice
        // still waiting in the queue would escape the two counts.
        QCoreApplication::processEvents();
        QCOMPARE(spyShown.count(), 0);
        QCOMPARE(NoticeCount(), 0);
    }

    void policyReplacedWhileChecked()
    {
        // The policy's own state goes with it when it is replaced; a check running meanwhile uses
        // its own copy, never one being destroyed.
        std::atomic<bool> bStop{false};
        // Display way 0 keeps this loop to the bare answer. The answers are ignored, as the loop
        // only has to overlap with the replacements.
        std::thread checker(
            [&bStop]
            {
                while (!bStop)
                    CPublicClientController::CheckOtherOperRight(312, nullptr, 0);
            });
        for (int i = 0; i < 200; ++i)
        {
            // Each policy owns a heap value through its capture, and replacing the policy gives up
            // that hold. A check still using a destroyed policy would thus read freed memory,
            // which a memory or thread sanitizer can report.
            auto spState = std::make_shared<int>(i);
            CPublicClientController::SetRightPolicy([spState](int iPermission)
                                                    { return *spState != iPermission; });
        }
        // Must come before the join, or the checker would loop on and the join would never return.
        bStop = true;
        checker.join();
        // Shows that the latest policy is the one in force. The last one from the loop holds 199
        // and would grant 2, since 199 differs from 2, so the refusal of 2 proves the replacement.
        CPublicClientController::SetRightPolicy([](int iPermission) { return iPermission == 1; });
        QVERIFY(CPublicClientController::CheckOtherOperRight(1, nullptr, 0));
        QVERIFY(!CPublicClientController::CheckOtherOperRight(2, nullptr, 0));
    }
};

QTEST_MAIN(tst_PublicClientController)
#include "tst_publicclientcontroller.moc"

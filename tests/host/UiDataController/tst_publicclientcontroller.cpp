// The host's texts for last-error pairs: each known pair gets its own words, the cloud client's
// refusals are named, an unknown pair still names itself, and GetErrorInfo reads the calling
// thread's error only.

#include <Base/Error.h>
#include <UiDataController/PublicClientController.h>

#include <QtTest>

#include <thread>

using UiDataController::CPublicClientController;

class tst_PublicClientController : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("client refusal, last")
            << 18 << 1010
            << "The panel cloud client refused the call: Refused (the cloud refused the command).";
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
        std::thread([] { Base::Error::SetLastError({0, 1}); }).join();
        QCOMPARE(CPublicClientController::GetErrorInfo(),
                 QStringLiteral("The number of panels has reached its limit."));
    }
};

QTEST_GUILESS_MAIN(tst_PublicClientController)
#include "tst_publicclientcontroller.moc"

// The device network library's alarm-channel calls: a login it never made (a cloud panel's -1
// among them) opens no channel and says "not logged in"; a handle that names no channel does not
// close; and the last error is the calling thread's own, also while other threads fail at once.

#include <VexNetSDK/VexNetSDK.h>

#include <QtTest>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{

std::array<uint8_t, 20> SetupRecord()
{
    std::array<uint8_t, 20> record{};
    record[4] = 3;
    return record;
}

} // namespace

class tst_VexNetSDK : public QObject
{
    Q_OBJECT

private slots:
    void setupWithoutLogin_data()
    {
        QTest::addColumn<int>("iLoginID");
        QTest::newRow("cloud panel (-1)") << -1;
        QTest::newRow("0") << 0;
        QTest::newRow("a positive ID") << 12;
    }
    void setupWithoutLogin()
    {
        QFETCH(int, iLoginID);
        std::array<uint8_t, 20> record = SetupRecord();
        QCOMPARE(VexNet_SetupAlarmChan(iLoginID, record.data()), -1);
        QCOMPARE(VexNet_GetLastError(), uint32_t(VEXNET_ERROR_NOT_LOGGED_IN));
        // The record is the caller's and is only read.
        QCOMPARE(record, SetupRecord());
    }

    void closeWithoutChannel_data()
    {
        QTest::addColumn<int>("hChannel");
        QTest::newRow("-1 (none)") << -1;
        QTest::newRow("0") << 0;
        QTest::newRow("never opened") << 4711;
    }
    void closeWithoutChannel()
    {
        QFETCH(int, hChannel);
        std::array<uint8_t, 20> record = SetupRecord();
        QCOMPARE(VexNet_SetupAlarmChan(-1, record.data()), -1); // a different error first
        QVERIFY(!VexNet_CloseAlarmChan(hChannel));
        QCOMPARE(VexNet_GetLastError(), uint32_t(VEXNET_ERROR_INVALID_HANDLE));
    }

    // A thread that has not failed reads no error, whatever failed elsewhere; threads failing at
    // once each read their own reason (the thread sanitizer build reports shared state).
    void lastErrorIsPerThread()
    {
        QVERIFY(!VexNet_CloseAlarmChan(3));
        uint32_t uFresh = 1;
        std::thread([&] { uFresh = VexNet_GetLastError(); }).join();
        QCOMPARE(uFresh, uint32_t(VEXNET_ERROR_NONE));

        constexpr int kThreads = 4;
        std::atomic<int> iWrong{0};
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < kThreads; ++t)
            vecThreads.emplace_back(
                [t, &iWrong]
                {
                    std::array<uint8_t, 20> record = SetupRecord();
                    for (int i = 0; i < 20000; ++i)
                    {
                        const bool bSetup = (i + t) % 2 == 0;
                        if (bSetup)
                            VexNet_SetupAlarmChan(-1, record.data());
                        else
                            VexNet_CloseAlarmChan(i);
                        const uint32_t uExpected =
                            bSetup ? VEXNET_ERROR_NOT_LOGGED_IN : VEXNET_ERROR_INVALID_HANDLE;
                        if (VexNet_GetLastError() != uExpected)
                            ++iWrong;
                    }
                });
        for (std::thread& thread : vecThreads)
            thread.join();
        QCOMPARE(iWrong.load(), 0);
        QCOMPARE(VexNet_GetLastError(), uint32_t(VEXNET_ERROR_INVALID_HANDLE)); // this thread's own
    }
};

QTEST_GUILESS_MAIN(tst_VexNetSDK)
#include "tst_vexnetsdk.moc"

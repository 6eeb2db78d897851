// The last error belongs to the thread that set it: a new thread starts at (0, 0), and threads
// setting it at the same time each read back their own value.

#include <Base/Error.h>

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

class tst_LastError : public QObject
{
    Q_OBJECT

private slots:
    void isPerThread()
    {
        Base::Error::SetLastError({0, 118});
        Base::Error::ErrorCode seenElsewhere{-1, -1};
        std::thread([&] { seenElsewhere = Base::Error::GetLastError(); }).join();
        QCOMPARE(seenElsewhere, Base::Error::ErrorCode(0, 0));
        QCOMPARE(Base::Error::GetLastError(), Base::Error::ErrorCode(0, 118));
    }

    void concurrentSettersKeepTheirOwn()
    {
        std::atomic<int> iMismatches{0};
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < 8; ++t)
            vecThreads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < 10000; ++i)
                    {
                        const Base::Error::ErrorCode code(t, i);
                        Base::Error::SetLastError(code);
                        std::this_thread::yield();
                        if (Base::Error::GetLastError() != code)
                            ++iMismatches;
                    }
                });
        for (auto& thread : vecThreads)
            thread.join();
        QCOMPARE(iMismatches.load(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_LastError)
#include "tst_lasterror.moc"

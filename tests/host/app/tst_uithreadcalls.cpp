// Work handed to the user-interface thread from a script thread: it runs there, in order, also
// from inside a nested loop that an earlier call opened, and a cancel refuses what has not started
// while the call that runs is let finish.

#include "UiThreadCalls.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <future>

using NolvekHost::CUiThreadCalls;

class tst_UiThreadCalls : public QObject
{
    Q_OBJECT

private slots:
    void runsOnTheUserInterfaceThreadInOrder()
    {
        CUiThreadCalls calls;
        QThread* pUiThread = QThread::currentThread();
        std::vector<int> vecOrder;
        auto caller = std::async(std::launch::async,
                                 [&]
                                 {
                                     bool bAllThere = true;
                                     for (int i = 0; i < 3; ++i)
                                         bAllThere &= calls.Call(
                                             [&, i]
                                             {
                                                 if (QThread::currentThread() == pUiThread)
                                                     vecOrder.push_back(i);
                                             });
                                     return bAllThere;
                                 });
        QTRY_VERIFY(caller.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(caller.get());
        QCOMPARE(vecOrder, (std::vector<int>{0, 1, 2}));
        // From the thread itself: at once.
        bool bRan = false;
        QVERIFY(calls.Call([&] { bRan = true; }));
        QVERIFY(bRan);
    }

    // The first call opens a loop of its own (as a modal dialog does) and a second caller's work
    // runs from inside it; the first ends only after.
    void servedFromANestedLoop()
    {
        CUiThreadCalls calls;
        QEventLoop nested;
        std::promise<void> nestedStarts;
        bool bSecondRan = false;
        bool bSecondBeforeFirstEnded = false;
        bool bFirstEnded = false;
        auto first = std::async(std::launch::async,
                                [&]
                                {
                                    return calls.Call(
                                        [&]
                                        {
                                            nestedStarts.set_value();
                                            nested.exec();
                                            bFirstEnded = true;
                                        });
                                });
        auto second = std::async(std::launch::async,
                                 [&]
                                 {
                                     nestedStarts.get_future().wait();
                                     return calls.Call(
                                         [&]
                                         {
                                             bSecondRan = true;
                                             bSecondBeforeFirstEnded = !bFirstEnded;
                                             nested.quit();
                                         });
                                 });
        QTRY_VERIFY(first.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(first.get());
        QVERIFY(second.get());
        QVERIFY(bSecondRan);
        QVERIFY(bSecondBeforeFirstEnded);
    }

    // Cancelled: what waits is refused at once, and every later call too; the one that runs ends.
    void cancelRefusesWhatHasNotStarted()
    {
        CUiThreadCalls calls;
        bool bRan = false;
        auto waiting = std::async(std::launch::async, [&] { return calls.Call([&] { bRan = true; }); });
        // No event loop runs here meanwhile, so the call waits; cancelled from another thread.
        std::async(std::launch::async, [&] { calls.Cancel(); }).get();
        QCOMPARE(waiting.get(), false);
        QCoreApplication::processEvents();
        QVERIFY(!bRan);
        QVERIFY(!calls.Call([&] { bRan = true; }));
        QVERIFY(!std::async(std::launch::async, [&] { return calls.Call([&] { bRan = true; }); }).get());
        QVERIFY(!bRan);
    }
};

QTEST_GUILESS_MAIN(tst_UiThreadCalls)
#include "tst_uithreadcalls.moc"

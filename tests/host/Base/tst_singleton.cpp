// Process-wide objects: concurrent first use constructs one object and everyone gets it; the
// objects that must be one per process (notification loop, log, last-error slot) are the same when
// reached from a separately built module.

#include <Base/Error.h>
#include <Base/Log.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <QLibrary>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <set>
#include <thread>
#include <vector>

namespace
{

std::atomic<int> g_iConstructed{0};

class CSlowToMake
{
public:
    CSlowToMake()
    {
        ++g_iConstructed;
        // Widens the window in which other first callers arrive.
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
    }
};

struct CModuleView
{
    void* pNotifyLoop;
    void* pLog;
    int32_t iErrorKind;
    int32_t iErrorCode;
};

} // namespace

class tst_Singleton : public QObject
{
    Q_OBJECT

private slots:
    void concurrentFirstUseMakesOneObject()
    {
        const int kThreads = 16;
        std::mutex mutex;
        std::condition_variable cv;
        bool bGo = false;
        std::vector<CSlowToMake*> vecSeen(kThreads, nullptr);
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < kThreads; ++t)
            vecThreads.emplace_back(
                [&, t]
                {
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        cv.wait(lock, [&] { return bGo; });
                    }
                    vecSeen[t] = Base::CSingleton<CSlowToMake>::Instance();
                });
        {
            std::lock_guard<std::mutex> lock(mutex);
            bGo = true;
        }
        cv.notify_all();
        for (auto& thread : vecThreads)
            thread.join();

        QCOMPARE(g_iConstructed.load(), 1);
        QVERIFY(vecSeen[0] != nullptr);
        QCOMPARE(int(std::set<CSlowToMake*>(vecSeen.begin(), vecSeen.end()).size()), 1);
        QCOMPARE(Base::CSingleton<CSlowToMake>::Instance(), vecSeen[0]);
    }

    void moduleSeesTheSameProcessWideObjects()
    {
        // The module is built with hidden visibility, as a plug-in may be: it still must reach the
        // objects that live in libBase.so, not copies of its own.
        QLibrary module(QStringLiteral(BASE_TEST_MODULE));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        using ViewFunction = CModuleView (*)(int32_t, int32_t);
        auto pView = reinterpret_cast<ViewFunction>(module.resolve("BaseTestModuleView"));
        QVERIFY(pView);

        Base::Error::SetLastError({3, 4});
        const CModuleView view = pView(7, 8);
        QCOMPARE(view.pNotifyLoop,
                 static_cast<void*>(Base::CSingleton<Base::CMessageLoopForNotify>::Instance()));
        QCOMPARE(view.pLog, static_cast<void*>(Base::CSingleton<Base::details::CLog>::Instance()));
        QCOMPARE(view.iErrorKind, 3);
        QCOMPARE(view.iErrorCode, 4);
        QCOMPARE(Base::Error::GetLastError(), Base::Error::ErrorCode(7, 8)); // set by the module
    }
};

QTEST_GUILESS_MAIN(tst_Singleton)
#include "tst_singleton.moc"

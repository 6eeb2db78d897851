// The host's alarm-callback registration: what a reader gets before, after and between
// registrations, and that a reader on another thread never gets the function of one registration
// with the user pointer of another.

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <QtTest>

#include <atomic>
#include <thread>

namespace
{

int CallBackA(long, void*, char*, unsigned long, void*)
{
    return 1;
}

int CallBackB(long, void*, char*, unsigned long, void*)
{
    return 2;
}

struct SRead
{
    dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
    void* pUser = nullptr;
};

SRead Read()
{
    SRead read;
    // Values that the read must overwrite.
    read.pfnCallBack = &CallBackB;
    read.pUser = &read;
    dal::GetCorvaneAlarmCallBack(read.pfnCallBack, read.pUser);
    return read;
}

} // namespace

class tst_CorvaneAlarmCallBack : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { dal::SetCorvaneAlarmCallBack(nullptr, nullptr); }

    // Nothing registered reads as two nullptrs; a registration reads back as given and replaces
    // the one before; nullptrs clear it.
    void registerReplaceClear()
    {
        QVERIFY(Read().pfnCallBack == nullptr);
        QCOMPARE(Read().pUser, nullptr);

        int iUserA = 0;
        int iUserB = 0;
        dal::SetCorvaneAlarmCallBack(&CallBackA, &iUserA);
        QVERIFY(Read().pfnCallBack == &CallBackA);
        QCOMPARE(Read().pUser, static_cast<void*>(&iUserA));
        char szText[] = "x";
        QCOMPARE(Read().pfnCallBack(100, nullptr, szText, 1, Read().pUser), 1);

        dal::SetCorvaneAlarmCallBack(&CallBackB, &iUserB);
        QVERIFY(Read().pfnCallBack == &CallBackB);
        QCOMPARE(Read().pUser, static_cast<void*>(&iUserB));

        dal::SetCorvaneAlarmCallBack(nullptr, nullptr);
        QVERIFY(Read().pfnCallBack == nullptr);
        QCOMPARE(Read().pUser, nullptr);
    }

    // One thread switches between two registrations while another reads: every read is one of
    // the two pairs as registered (the thread sanitizer build also reports an unguarded write).
    void readerGetsAConsistentPair()
    {
        int iUserA = 0;
        int iUserB = 0;
        dal::SetCorvaneAlarmCallBack(&CallBackA, &iUserA);
        std::atomic<bool> bStop{false};
        std::thread writer(
            [&]
            {
                for (int i = 0; !bStop.load(); ++i)
                {
                    if (i % 2)
                        dal::SetCorvaneAlarmCallBack(&CallBackA, &iUserA);
                    else
                        dal::SetCorvaneAlarmCallBack(&CallBackB, &iUserB);
                }
            });
        int iMixed = 0;
        int iSeenA = 0;
        int iSeenB = 0;
        for (int i = 0; i < 200000; ++i)
        {
            const SRead read = Read();
            if (read.pfnCallBack == &CallBackA && read.pUser == &iUserA)
                ++iSeenA;
            else if (read.pfnCallBack == &CallBackB && read.pUser == &iUserB)
                ++iSeenB;
            else
                ++iMixed;
        }
        bStop.store(true);
        writer.join();
        QCOMPARE(iMixed, 0);
        QVERIFY(iSeenA > 0 || iSeenB > 0);
    }
};

QTEST_GUILESS_MAIN(tst_CorvaneAlarmCallBack)
#include "tst_corvanealarmcallback.moc"

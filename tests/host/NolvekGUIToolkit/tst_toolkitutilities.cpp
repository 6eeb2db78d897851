// The toolkit's small services: the process-wide temporary store (defaults, changes, many threads
// at once), the 8-bit text conversions (non-ASCII texts survive the round trip), and the window
// that holds an object.

#include <NolvekGUIToolkit/ParentWindow.h>
#include <NolvekGUIToolkit/StringConvert.h>
#include <NolvekGUIToolkit/TemporaryDataManager.h>

#include <QStandardItemModel>
#include <QWidget>
#include <QtTest>

#include <string>
#include <thread>
#include <vector>

using NolvekGUIToolkit::CTemporaryDataManager;

class tst_ToolkitUtilities : public QObject
{
    Q_OBJECT

private slots:
    void temporaryStore()
    {
        // Two calls must give the same pointer, since the store is shared by the whole process.
        QCOMPARE(CTemporaryDataManager::Instance(), CTemporaryDataManager::Instance());
        // The remaining checks use a store of their own, so they neither see nor leave keys in the
        // shared one.
        CTemporaryDataManager store;
        const QString strKey = QStringLiteral("Corvane/UserName");
        // An absent key without a default gives an invalid QVariant; with a default, it gives that
        // default.
        QCOMPARE(store.GetValue(strKey), QVariant());
        QCOMPARE(store.GetValue(strKey, QStringLiteral("none")), QVariant(QStringLiteral("none")));
        store.SetValue(strKey, QStringLiteral("ab12"));
        QCOMPARE(store.GetValue(strKey, QStringLiteral("none")).toString(), QStringLiteral("ab12"));
        store.SetValue(strKey, QStringLiteral("cd34"));
        QCOMPARE(store.GetValue(strKey).toString(), QStringLiteral("cd34"));
        store.RemoveValue(strKey);
        // The default comes back after the removal, so the key is really gone and not kept with an
        // empty value. The default may also be of another type than the removed text.
        QCOMPARE(store.GetValue(strKey, 7), QVariant(7));
    }

    // Each thread writes and reads back keys of its own while all of them rewrite one shared key.
    void temporaryStoreFromManyThreads()
    {
        CTemporaryDataManager store;
        const int iThreads = 8;
        const int iRounds = 2000;
        // Each thread counts only in its own element, so the counters need no lock. The
        // comparisons wait until the threads have been joined, because Qt Test's macros belong in
        // the test's own thread.
        std::vector<int> vecMismatches(iThreads, 0);
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < iThreads; ++t)
        {
            // The thread's number is captured by value because the loop goes on changing it. The
            // rest is captured by reference and outlives the threads, which are joined below.
            vecThreads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < iRounds; ++i)
                    {
                        // Sixteen keys per thread are each written 125 times in 2000 rounds, which
                        // mixes inserting new keys with overwriting old ones.
                        const QString strOwn = QStringLiteral("t%1/k%2").arg(t).arg(i % 16);
                        store.SetValue(strOwn, i);
                        if (store.GetValue(strOwn).toInt() != i)
                            ++vecMismatches[t];
                        // Another thread may overwrite the shared key before it is read back, so
                        // the check below only asks for a whole value from some thread, not for
                        // this thread's own.
                        store.SetValue(QStringLiteral("shared"), QStringLiteral("from %1").arg(t));
                        if (!store.GetValue(QStringLiteral("shared"))
                                 .toString()
                                 .startsWith(QLatin1String("from ")))
                            ++vecMismatches[t];
                    }
                });
        }
        for (auto& thread : vecThreads)
            thread.join();
        for (int t = 0; t < iThreads; ++t)
        {
            QCOMPARE(vecMismatches[t], 0);
            // The last round is 1999, and 1999 % 16 is 15, so key k15 must hold 1999 for every
            // thread.
            QCOMPARE(store.GetValue(QStringLiteral("t%1/k15").arg(t)).toInt(), iRounds - 1);
        }
    }

    void utf8RoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ASCII") << QStringLiteral("Garage 2") << QByteArray("Garage 2");
        QTest::newRow("empty") << QString() << QByteArray();
        // The expected bytes are written as two literals because "e" is a hexadecimal digit:
        // directly after \x9F it would be read as part of the escape.
        QTest::newRow("accented Latin") << QStringLiteral("Gr\u00FC\u00DFe")
                                        << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                      "e");
        QTest::newRow("CJK") << QStringLiteral("\u5009\u5EAB") << QByteArray("\xE5\x80\x89\xE5\xBA\xAB");
        // This character takes two UTF-16 units in a QString but four bytes in UTF-8, so a
        // conversion unit by unit would break it.
        QTest::newRow("outside the basic plane")
            << QString::fromUcs4(U"door \U0001F6AA") << QByteArray("door \xF0\x9F\x9A\xAA");
        // The length of 3 is given on both sides because a plain C string would end at the NUL.
        QTest::newRow("embedded NUL") << QString::fromUtf8("a\0b", 3) << QByteArray("a\0b", 3);
    }
    void utf8RoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        const std::string strBytes = NolvekGUIToolkit::ConvertFromUnicode(text);
        // The array is built from pointer and size, so bytes after an embedded NUL are compared
        // too.
        QCOMPARE(QByteArray(strBytes.data(), static_cast<int>(strBytes.size())), utf8);
        QCOMPARE(NolvekGUIToolkit::ConvertToUnicode(strBytes), text);
    }

    void namedCodec()
    {
        const QString strText = QStringLiteral("Gr\u00FC\u00DFe");
        const std::string strLatin1 = NolvekGUIToolkit::ConvertFromUnicode(strText, "ISO-8859-1");
        // Latin-1 takes one byte per letter, five here against seven in UTF-8, so the named codec
        // was really used.
        QCOMPARE(strLatin1, std::string("Gr\xFC\xDF"
                                        "e"));
        QCOMPARE(NolvekGUIToolkit::ConvertToUnicode(strLatin1, "ISO-8859-1"), strText);
        // An unknown name is UTF-8.
        QCOMPARE(NolvekGUIToolkit::ConvertFromUnicode(strText, "no-such-codec"),
                 strText.toUtf8().toStdString());
    }

    void parentWindow()
    {
        QWidget window;
        auto* pInner = new QWidget(&window);
        auto* pInnermost = new QWidget(pInner);
        // A model is no widget, and the helper below it is not one either. From both, the search
        // has to climb through the parents until it meets a widget and then that widget's window.
        auto* pModel = new QStandardItemModel(pInnermost);
        auto* pHelper = new QObject(pModel);
        QObject orphan;

        QCOMPARE(NolvekGUIToolkit::GetParentWindow(&window), &window);
        QCOMPARE(NolvekGUIToolkit::GetParentWindow(pInnermost), &window);
        QCOMPARE(NolvekGUIToolkit::GetParentWindow(pModel), &window);
        QCOMPARE(NolvekGUIToolkit::GetParentWindow(pHelper), &window);
        // An object without a parent has no window to find, and a null object is accepted as
        // input; both give null.
        QCOMPARE(NolvekGUIToolkit::GetParentWindow(&orphan), static_cast<QWidget*>(nullptr));
        QCOMPARE(NolvekGUIToolkit::GetParentWindow(nullptr), static_cast<QWidget*>(nullptr));

        // A widget that is a window of its own inside another (a dialog) holds itself.
        auto* pDialog = new QWidget(&window, Qt::Dialog);
        // The dialog flag makes the inner widget a window although it has a parent, so the search
        // must stop there and not climb on to the outer window. The new object is owned by the
        // dialog and deleted with it.
        QCOMPARE(NolvekGUIToolkit::GetParentWindow(new QObject(pDialog)), pDialog);
    }
};

QTEST_MAIN(tst_ToolkitUtilities)
#include "tst_toolkitutilities.moc"

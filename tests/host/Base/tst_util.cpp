// Text replacement (all occurrences, left to right, no rescanning) and the host's data folder
// (NOLVEK_HOME with a trailing separator, else the executable's folder).

#include "TestHome.h"

#include <Base/FileUtil.h>
#include <Base/StringUtil.h>

#include <QCoreApplication>
#include <QtTest>

// Checks two Base helpers by comparing what they return with expected strings. For the
// table-driven slots, Qt Test first calls the function with the _data suffix, then runs the slot
// of the same name once per row, and QFETCH reads the row's columns by name. Replacement is a pure
// string check, while the folder checks depend on NOLVEK_HOME, which is state of the whole
// process. Both folder slots therefore hold a CTestHome while they ask for the folder.
class tst_Util : public QObject
{
    Q_OBJECT

private slots:
    void stringReplace_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quote doubling") << "O'Brien's"
                                        << "'"
                                        << "''"
                                        << "O''Brien''s";
        QTest::newRow("no occurrence") << "abc"
                                       << "x"
                                       << "y"
                                       << "abc";
        QTest::newRow("empty from keeps source") << "abc"
                                                 << ""
                                                 << "y"
                                                 << "abc";
        QTest::newRow("empty source") << ""
                                      << "a"
                                      << "b"
                                      << "";
        QTest::newRow("to empty removes") << "a-b-c"
                                          << "-"
                                          << ""
                                          << "abc";
        // Each of the two original letters becomes "aa", which gives four. A search that went back
        // over its own output would find "a" again without end.
        QTest::newRow("replacement holds from") << "aa"
                                                << "a"
                                                << "aa"
                                                << "aaaa";
        // The match at 0 and 1 becomes "b" and the search goes on at 2, where a single "a" is
        // left, so "ba". Matching from the right would give "ab".
        QTest::newRow("overlapping, left to right") << "aaa"
                                                    << "aa"
                                                    << "b"
                                                    << "ba";
        QTest::newRow("whole string") << "abc"
                                      << "abc"
                                      << "x"
                                      << "x";
        // In UTF-8 the searched letter takes two bytes and its replacement one, so the string
        // shrinks at the first match, before the second is reached.
        QTest::newRow("multibyte") << "naïve naïve"
                                   << "ï"
                                   << "i"
                                   << "naive naive";
    }
    void stringReplace()
    {
        QFETCH(QString, source);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(Base::StringUtil::StringReplace(
                     source.toStdString(), from.toStdString(), to.toStdString())),
                 expected);
    }

    void dataFolderFollowsNolvekHome_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with separator") << QByteArray("/srv/nolvek/") << "/srv/nolvek/";
        QTest::newRow("without separator") << QByteArray("/srv/nolvek") << "/srv/nolvek/";
        const QString strExeDir = QCoreApplication::applicationDirPath() + "/";
        // An empty but non-null array takes the qputenv branch below, while the null array of the
        // next row removes the variable.
        QTest::newRow("empty means unset") << QByteArray("") << strExeDir;
        QTest::newRow("unset") << QByteArray() << strExeDir;
    }
    void dataFolderFollowsNolvekHome()
    {
        QFETCH(QByteArray, home);
        QFETCH(QString, expected);
        // Declared before the variable is touched, so its destructor also runs when a failing
        // QCOMPARE returns early.
        CTestHome restoresTheVariable;
        if (home.isNull())
            qunsetenv("NOLVEK_HOME");
        else
            qputenv("NOLVEK_HOME", home);
        QCOMPARE(QString::fromStdString(Base::FileUtil::GetCurExeDirUtf8()), expected);
    }

    void testHomeIsTheDataFolder()
    {
        CTestHome home;
        QCOMPARE(QString::fromStdString(Base::FileUtil::GetCurExeDirUtf8()), home.Path());
    }
};

// Creates the QCoreApplication that applicationDirPath() needs, without requiring a display.
QTEST_GUILESS_MAIN(tst_Util)
#include "tst_util.moc"

// A host script line split into words as a shell would, and names quoted so that they split back
// to themselves.

#include "ScriptWords.h"

#include <QtTest>

using NolvekHost::CScriptWords;

// Runs the two functions of CScriptWords, Split and Quote, over tables of rows. One table holds
// lines with the words expected from them, one holds lines that Split must refuse with a given
// reason, and the last compares Quote's result with its exact text and then feeds that text back
// through Split. The C++ escapes add a second layer to the rows: a doubled backslash here is one
// backslash in the script line.
class tst_ScriptWords : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("blanks") << " arm\tDEMO0001  1 0 " << QStringList{"arm", "DEMO0001", "1", "0"};
        QTest::newRow("empty line") << "   " << QStringList{};
        QTest::newRow("single quotes keep all") << "x 'a \"b\" \\c'" << QStringList{"x", "a \"b\" \\c"};
        // Inside double quotes a backslash escapes a quote or another backslash; before the n it
        // is plain text, so both characters stay.
        QTest::newRow("double quotes escape quote and backslash")
            << "x \"a \\\"b\\\" \\\\ \\n\"" << QStringList{"x", "a \"b\" \\ \\n"};
        QTest::newRow("backslash outside quotes") << "a\\ b c\\'d" << QStringList{"a b", "c'd"};
        QTest::newRow("pieces join") << "ab'c d'\"e\"" << QStringList{"abc de"};
        // A pair of quotes makes a word even with nothing between them.
        QTest::newRow("empty words") << "a '' \"\" b" << QStringList{"a", "", "", "b"};
        QTest::newRow("comment at a word's start") << "list # all of them" << QStringList{"list"};
        QTest::newRow("comment line") << "# nothing" << QStringList{};
        QTest::newRow("hash inside a word") << "a#b '#c'" << QStringList{"a#b", "#c"};
        QTest::newRow("UTF-8") << QString::fromUtf8("arm 'T\xc3\xbcr 1'")
                               << QStringList{"arm", QString::fromUtf8("T\xc3\xbcr 1")};
    }
    void split()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        // The leftover word shows that Split replaces the list: the rows without words must come
        // back empty.
        QStringList listWords{"left over"};
        QString strError;
        QVERIFY2(CScriptWords::Split(line, listWords, strError), qPrintable(strError));
        QCOMPARE(listWords, words);
    }

    void splitRefuses_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open single quote") << "arm 'DEMO"
                                           << "a single quote is not closed";
        // The last quote is escaped, so it belongs to the word and the opening quote stays open.
        QTest::newRow("open double quote") << "arm \"DEMO \\\""
                                           << "a double quote is not closed";
        QTest::newRow("trailing backslash") << "arm DEMO\\"
                                            << "a backslash ends the line";
    }
    void splitRefuses()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        QStringList listWords;
        QString strError;
        QVERIFY(!CScriptWords::Split(line, listWords, strError));
        QCOMPARE(strError, reason);
        // The word arm was complete before the fault, yet a refused line hands out no words.
        QVERIFY(listWords.isEmpty());
    }

    // Whatever a name holds, its quoted form is one word that splits back to it; a plain name is
    // left as it is.
    void quoteSplitsBack_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "Hall"
                               << "Hall";
        QTest::newRow("space") << "Front door"
                               << "'Front door'";
        // A single quote cannot stand within single quotes, so the quoted piece closes, an escaped
        // quote follows and a new piece opens; Split joins the three.
        QTest::newRow("single quote") << "Bob's shop"
                                      << "'Bob'\\''s shop'";
        QTest::newRow("double quote and backslash") << "a\"b\\c"
                                                    << "'a\"b\\c'";
        // Unquoted, the hash would start a comment and the name would vanish.
        QTest::newRow("leading hash") << "#1"
                                      << "'#1'";
        QTest::newRow("empty") << ""
                               << "''";
    }
    void quoteSplitsBack()
    {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        QCOMPARE(CScriptWords::Quote(word), quoted);
        QStringList listWords;
        QString strError;
        // The neighbours x and y show that the quoted form neither breaks apart nor swallows what
        // surrounds it.
        QVERIFY(
            CScriptWords::Split(QStringLiteral("x ") + quoted + QStringLiteral(" y"), listWords, strError));
        QCOMPARE(listWords, (QStringList{"x", word, "y"}));
    }
};

QTEST_GUILESS_MAIN(tst_ScriptWords)
#include "tst_scriptwords.moc"

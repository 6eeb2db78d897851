// The toolkit's entry fields as a user types into them: CRegExpValidator keeps a field within its
// length and away from refused characters, also for a pasted text; CFilterLineEdit announces each
// change of its text, its clear button included.

#include <NolvekGUIToolkit/FilterLineEdit.h>
#include <NolvekGUIToolkit/RegExpValidator.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using NolvekGUIToolkit::CFilterLineEdit;
using NolvekGUIToolkit::CRegExpValidator;

namespace
{

// Types each character as a key press, also those that have no key of their own on a US keyboard.
void Type(QWidget* pWidget, const QString& strText)
{
    for (const QChar ch : strText)
    {
        if (ch.unicode() < 0x80)
            QTest::keyClick(pWidget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

} // namespace

class tst_EntryFields : public QObject
{
    Q_OBJECT

private slots:
    void typing_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString strAlnum = QStringLiteral("[^0-9a-zA-Z]");
        const QString strDigits = QStringLiteral("[^0-9]");
        QTest::newRow("no pattern: any character") << 32 << QString() << "a b-c.!"
                                                   << "a b-c.!";
        QTest::newRow("no pattern: non-ASCII")
            << 32 << QString() << QStringLiteral("Zo\u00EB") << QStringLiteral("Zo\u00EB");
        QTest::newRow("no pattern: stops at the length") << 4 << QString() << "abcdef"
                                                         << "abcd";
        QTest::newRow("letters and digits") << 8 << strAlnum << "aZ09"
                                            << "aZ09";
        QTest::newRow("letters and digits: ninth refused") << 8 << strAlnum << "ABCD12345"
                                                           << "ABCD1234";
        QTest::newRow("letters and digits: space, hyphen, dot refused") << 8 << strAlnum << "a b-c.d"
                                                                        << "abcd";
        QTest::newRow("letters and digits: non-ASCII letter refused")
            << 8 << strAlnum << QStringLiteral("a\u00E9b") << "ab";
        QTest::newRow("digits: letters refused") << 6 << strDigits << "1a2B3"
                                                 << "123";
        QTest::newRow("digits: seventh refused") << 6 << strDigits << "1234567"
                                                 << "123456";
    }
    void typing()
    {
        QFETCH(int, maxLength);
        QFETCH(QString, refused);
        QFETCH(QString, typed);
        QFETCH(QString, shown);

        QLineEdit edit;
        auto* pValidator = new CRegExpValidator(maxLength, &edit);
        if (!refused.isEmpty())
            pValidator->SetRegExp(QRegExp(refused));
        edit.setValidator(pValidator);
        Type(&edit, typed);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.hasAcceptableInput(), true);
    }

    // A paste is one change: a text that is too long or holds a refused character is refused whole.
    void pasteIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "ab12"
                              << "xab12";
        QTest::newRow("one too long") << "abcdefgh"
                                      << "x";
        QTest::newRow("refused character inside") << "ab-1"
                                                  << "x";
    }
    void pasteIsRefusedWhole()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);

        QLineEdit edit;
        auto* pValidator = new CRegExpValidator(8, &edit);
        pValidator->SetRegExp(QRegExp(QStringLiteral("[^0-9a-zA-Z]")));
        edit.setValidator(pValidator);
        QTest::keyClicks(&edit, QStringLiteral("x"));
        edit.insert(pasted);
        QCOMPARE(edit.text(), shown);
    }

    void filterFollowsTypingAndClearing()
    {
        CFilterLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy spy(&edit, &CFilterLineEdit::SignalFilterChanged);

        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("ab"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("a"));

        // The clear button appears with a text and empties the field with one click.
        auto* pClear = edit.findChild<QToolButton*>();
        QVERIFY(pClear);
        QTRY_VERIFY(pClear->isVisible());
        QTest::mouseClick(pClear, Qt::LeftButton);
        QCOMPARE(edit.text(), QString());
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.at(3).at(0).toString(), QString());

        // A text set by the program filters too (a page that restores its last search).
        edit.setText(QStringLiteral("garage"));
        QCOMPARE(spy.size(), 5);
        QCOMPARE(spy.at(4).at(0).toString(), QStringLiteral("garage"));
    }
};

QTEST_MAIN(tst_EntryFields)
#include "tst_entryfields.moc"

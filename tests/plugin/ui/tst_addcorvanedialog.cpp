// The add / modify dialog as a user meets it: what each field takes, the order in which empty
// fields are refused and the hint for each, the remembered client user name, and modify mode.

#include "ui/AddCorvaneDialog.h"

#include <NolvekGUIToolkit/TemporaryDataManager.h>
#include <NolvekGUIToolkit/ToolTip.h>

#include <QPushButton>
#include <QtTest>

using namespace CorvaneDevicePlugin;

namespace
{

// One text per input field. The member order is the contract: callers fill it by position with a
// braced list, and the test rows list their five texts in the same order, so a member moved here
// silently sends texts to the wrong fields.
struct SEntries
{
    QString strNickName, strUserName, strPanelID, strAppPassword, strUserCode;
};

// Replaces the content of all five fields by simulated key presses, so that the fields' own input
// rules apply as they would for a user.
void Type(CAddCorvaneDialog& dialog, const SEntries& entries)
{
    const CAddCorvaneDeviceDialogForm& ui = dialog.Form();
    const std::pair<QLineEdit*, QString> fields[] = {{ui.m_pLineEditDevName, entries.strNickName},
                                                     {ui.m_pUserNameLEdit, entries.strUserName},
                                                     {ui.m_pEdit_PanelID, entries.strPanelID},
                                                     {ui.m_pLineEdit_Pwd, entries.strAppPassword},
                                                     {ui.m_pLineEdit_UserCode, entries.strUserCode}};
    for (const auto& field : fields)
    {
        // Clearing comes first because the user name may already be filled in from an earlier
        // confirmed add. An empty entry types nothing, so its field stays empty.
        field.first->clear();
        QTest::keyClicks(field.first, field.second);
    }
}

} // namespace

// QtTest runs each private slot as a test and pairs a slot with the one of the same name plus
// "_data", whose rows it repeats. Each case builds its own dialog around a local record.
class tst_AddCorvaneDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The remembered user name outlives a dialog, so
    // without this a confirmed add would prefill later cases and break the checks that nothing is
    // remembered.
    void init()
    {
        NolvekGUIToolkit::CTemporaryDataManager::Instance()->RemoveValue(QStringLiteral("Corvane/UserName"));
    }

    // Each field takes only what its rule allows, typed key by key.
    void entryRules_data()
    {
        QTest::addColumn<QString>("strField");
        QTest::addColumn<QString>("strTyped");
        QTest::addColumn<QString>("strTaken");
        // The ninth character, X, is dropped because the field is full at eight.
        QTest::newRow("panel ID: eight letters or digits") << "m_pEdit_PanelID"
                                                           << "AB12cd34X"
                                                           << "AB12cd34";
        // A refused key is skipped and typing goes on: the space and the hyphen vanish, while the
        // 1 and 2 after them still arrive.
        QTest::newRow("panel ID: no space, no hyphen") << "m_pEdit_PanelID"
                                                       << "AB 1-2"
                                                       << "AB12";
        // The a is refused without using up a place, so 1 to 6 fill the field and 7, 8 and 9 find
        // it full.
        QTest::newRow("user code: six digits, no letters") << "m_pLineEdit_UserCode"
                                                           << "12a3456789"
                                                           << "123456";
        // Symbols and the space count as characters: "p@ss word-" takes ten places, 123456 the
        // other six, and 7890 is dropped.
        QTest::newRow("app password: any sixteen characters") << "m_pLineEdit_Pwd"
                                                              << "p@ss word-1234567890"
                                                              << "p@ss word-123456";
        QTest::newRow("user name: letters and digits") << "m_pUserNameLEdit"
                                                       << "ab_12 X"
                                                       << "ab12X";
        QTest::newRow("nickname: anything, 32 at most")
            << "m_pLineEditDevName" << QString(40, QLatin1Char('-')) << QString(32, QLatin1Char('-'));
    }
    void entryRules()
    {
        QFETCH(QString, strField);
        QFETCH(QString, strTyped);
        QFETCH(QString, strTaken);
        DEVICE_LOGIN_INFO info;
        CAddCorvaneDialog dialog(nullptr, false, &info);
        // Found by object name, so renaming the widget in the form ends the row at the check below
        // instead of typing into a null pointer.
        auto* pEdit = dialog.findChild<QLineEdit*>(strField);
        QVERIFY(pEdit);
        QTest::keyClicks(pEdit, strTyped);
        QCOMPARE(pEdit->text(), strTaken);
    }

    // The secrets are hidden; in add mode the group box starts checked.
    void secretsHiddenAndGroupCheckedInAddMode()
    {
        DEVICE_LOGIN_INFO info;
        CAddCorvaneDialog dialog(nullptr, false, &info);
        QCOMPARE(dialog.Form().m_pLineEdit_Pwd->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.Form().m_pLineEdit_UserCode->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.Form().m_pCheckBoxNewGroup->isChecked());
        // The dialog is never shown here, so isVisible() would be false for every child;
        // isHidden() tells whether the box itself was hidden.
        QVERIFY(!dialog.Form().m_pCheckBoxNewGroup->isHidden());
    }

    // Confirming stops at the first empty field (white space is empty), in the fixed order, with
    // focus and hint there; the dialog stays open and the record holds the trimmed texts.
    void emptyFieldsRefusedInOrder_data()
    {
        QTest::addColumn<QStringList>("listEntries");
        QTest::addColumn<QString>("strFocus");
        QTest::addColumn<QString>("strHint");
        QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << "m_pLineEditDevName"
                                   << "Nickname cannot be empty.";
        // User name and app password are empty too, so this row also shows that the nickname is
        // reported first.
        QTest::newRow("nickname of spaces") << QStringList{"   ", "", "AB12", "", "1"} << "m_pLineEditDevName"
                                            << "Nickname cannot be empty.";
        QTest::newRow("user name") << QStringList{"Home", "", "AB12", "pw", "1"} << "m_pUserNameLEdit"
                                   << "User name cannot be empty.";
        QTest::newRow("panel ID") << QStringList{"Home", "ab12", "", "pw", "1"} << "m_pEdit_PanelID"
                                  << "Panel ID cannot be empty.";
        // The field accepts typed spaces, so only the trimming on confirm makes this entry empty.
        // The four-character panel ID gets past its own check, which refuses only an empty text.
        QTest::newRow("app password of spaces")
            << QStringList{"Home", "ab12", "AB12", "   ", "1"} << "m_pLineEdit_Pwd"
            << "App password cannot be empty.";
        QTest::newRow("user code") << QStringList{"Home", "ab12", "AB12", "pw", ""} << "m_pLineEdit_UserCode"
                                   << "User code cannot be empty.";
    }
    void emptyFieldsRefusedInOrder()
    {
        QFETCH(QStringList, listEntries);
        QFETCH(QString, strFocus);
        QFETCH(QString, strHint);
        DEVICE_LOGIN_INFO info;
        CAddCorvaneDialog dialog(nullptr, false, &info);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Type(dialog, {listEntries[0], listEntries[1], listEntries[2], listEntries[3], listEntries[4]});
        QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // Rejected is also the result a new dialog starts with, so the visibility check above is
        // what shows that it did not close.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), strFocus);
        // Retried while events are processed, since the hint need not be up when the click
        // returns.
        QTRY_COMPARE(NolvekGUIToolkit::CToolTip::Text(), strHint);
        QCOMPARE(info.strNickName, listEntries[0].trimmed());
        QCOMPARE(info.strAppPassword, listEntries[3].trimmed());
        // Holds also for the rows that typed a user name: a refused confirm must not store it.
        QVERIFY(NolvekGUIToolkit::CTemporaryDataManager::Instance()
                    ->GetValue(QStringLiteral("Corvane/UserName"))
                    .isNull());
    }

    // A confirmed add fills the record and is remembered: the next dialog offers the user name.
    void confirmedAddFillsTheRecordAndRemembersTheUserName()
    {
        DEVICE_LOGIN_INFO info;
        {
            CAddCorvaneDialog dialog(nullptr, false, &info);
            QVERIFY(dialog.Form().m_pUserNameLEdit->text().isEmpty());
            dialog.show();
            Type(dialog, {" Home ", "ab12", "AB12CD34", "app-secret", "123456"});
            // The box starts checked, so a false flag in the record proves that the box was read.
            dialog.Form().m_pCheckBoxNewGroup->setChecked(false);
            QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(info.strNickName, QStringLiteral("Home"));
        QCOMPARE(info.strUserName, QStringLiteral("ab12"));
        QCOMPARE(info.strPanelID, QStringLiteral("AB12CD34"));
        QCOMPARE(info.strAppPassword, QStringLiteral("app-secret"));
        QCOMPARE(info.strUserCode, QStringLiteral("123456"));
        QCOMPARE(info.bNewGroup, false);

        // A fresh record, so the offered user name can only come from the remembered value.
        DEVICE_LOGIN_INFO next;
        CAddCorvaneDialog dialog(nullptr, false, &next);
        QCOMPARE(dialog.Form().m_pUserNameLEdit->text(), QStringLiteral("ab12"));
    }

    // Modify mode shows the panel's values, hides the group box and leaves bNewGroup alone.
    void modifyModeShowsThePanelAndKeepsTheGroupFlag()
    {
        // Filled by position, with the group flag first. The flag starts true so that the
        // unchecking below would show if it were copied.
        DEVICE_LOGIN_INFO info{true, "Cabin", "tester", "CAB00001", "pw", "4321"};
        CAddCorvaneDialog dialog(nullptr, true, &info);
        const CAddCorvaneDeviceDialogForm& ui = dialog.Form();
        QVERIFY(ui.m_pCheckBoxNewGroup->isHidden());
        QCOMPARE(ui.m_pLineEditDevName->text(), QStringLiteral("Cabin"));
        QCOMPARE(ui.m_pUserNameLEdit->text(), QStringLiteral("tester"));
        QCOMPARE(ui.m_pEdit_PanelID->text(), QStringLiteral("CAB00001"));
        QCOMPARE(ui.m_pLineEdit_Pwd->text(), QStringLiteral("pw"));
        QCOMPARE(ui.m_pLineEdit_UserCode->text(), QStringLiteral("4321"));
        ui.m_pCheckBoxNewGroup->setChecked(false); // hidden: does not count
        dialog.show();
        // Nothing is typed: the prefilled values alone must pass the checks.
        QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(info.bNewGroup, true);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(tst_AddCorvaneDialog)
#include "tst_addcorvanedialog.moc"

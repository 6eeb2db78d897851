// The management page driven as a user drives it: the title, the buttons per selection and per
// right, adding through the dialog, the limit, deleting behind the "Processing..." box and the
// row made current afterwards, searching, sorting by network state, and the hidden mode switch.

#include "CloudFixture.h"
#include "ModalDialogs.h"
#include "PageTestSupport.h"
#include "PanelTestSuite.h"
#include "TestGate.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "logical/DatabaseSession/SystemModeSession.h"
#include "ui/AbstractManagerUI.h"
#include "ui/AddCorvaneDialog.h"
#include "ui/CorvaneDeviceMgrFrame.h"
#include "ui/CorvaneDeviceMgrModel.h"
#include "ui/CorvaneDeviceModel.h"
#include "ui/ItemRoles.h"

#include <NolvekGUIToolkit/ChaseDialog.h>
#include <NolvekGUIToolkit/WarningDlg.h>
#include <UiDataController/InformationMgr.h>
#include <UiDataController/PublicClientController.h>

#include <Base/Task.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QThread>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace CorvaneDevicePlugin;
using NolvekGUIToolkit::CChaseDialog;
using NolvekGUIToolkit::CWarningDlg;
using UiDataController::CInformationMgr;
using UiDataController::CPublicClientController;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

CCorvaneDeviceManager& Registry()
{
    return *CCorvaneDeviceManager::Instance();
}

DeviceRef CreatePanel(const QString& strName, const QString& strPanelId)
{
    return PageTest::CreatePanel(strName.toStdString(), strPanelId.toStdString());
}

QString PanelId(int i)
{
    return QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'));
}

class CFunctionTask : public Base::CTask
{
public:
    explicit CFunctionTask(std::function<void()> fn) : m_fn(std::move(fn)) {}
    void Run() override { m_fn(); }

private:
    std::function<void()> m_fn;
};

// Records each deletion the page's job hands over, and what is shown modally while it runs; a
// deletion run anywhere but on the user-interface thread is recorded as such.
class CDeleteWatcher : public QObject
{
    Q_OBJECT
public:
    std::vector<nolvek::ID> vecIDs;
    QStringList listShown;

public slots:
    void OnDelete(int iID)
    {
        vecIDs.push_back(static_cast<nolvek::ID>(iID));
        if (QThread::currentThread() != qApp->thread())
        {
            listShown << QStringLiteral("(off the user-interface thread)");
            return;
        }
        auto* pChase = qobject_cast<CChaseDialog*>(QApplication::activeModalWidget());
        listShown << (pChase ? pChase->GetText() : QStringLiteral("(no box)"));
    }
};

} // namespace

class tst_CorvaneDeviceMgrFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        CPublicClientController::SetRightPolicy(nullptr);
    }
    void cleanup()
    {
        m_pTester.reset();
        m_pPage.reset();
        CPublicClientController::SetRightPolicy(nullptr);
        PageTest::DeleteAllPanels();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            pWidget->close();
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Built with two stored panels: the title counts them at once, the type model's one row, the
    // mode button hidden and naming the stored mode, and the wrapper's answers.
    void constructionAndWrapper()
    {
        QVERIFY(CreatePanel(QStringLiteral("Home"), PanelId(1)));
        QVERIFY(CreatePanel(QStringLiteral("Shop"), PanelId(2)));
        QVERIFY(SystemModeSession::Update(1));
        MakePage();
        QCOMPARE(Ui().label->text(), QStringLiteral("Management device (2)"));
        QVERIFY(Ui().m_pBtn_Connect->isHidden());
        QCOMPARE(Ui().m_pBtn_Connect->text(), QStringLiteral("Arming Mode"));

        QStandardItemModel* pTypes = m_pPage->GetTypeModel();
        QCOMPARE(pTypes->rowCount(), 1);
        QCOMPARE(pTypes->item(0)->text(), QStringLiteral("Corvane Control Panel"));
        QCOMPARE(pTypes->item(0)->data(657).toInt(), 2);
        QVERIFY(!pTypes->item(0)->isEditable());

        CAbstractManagerUI wrapper(m_pPage.get());
        QCOMPARE(wrapper.GetWidget(), static_cast<QWidget*>(m_pPage.get()));
        QCOMPARE(wrapper.GetDeviceTypeModel(), static_cast<QAbstractItemModel*>(pTypes));
        QVERIFY(wrapper.AcceptUiRequest(5));
        QVERIFY(!wrapper.CheckUiRequest(5));
        QVERIFY(wrapper.IsUiReady());
        QVERIFY(!m_pPage->styleSheet().isEmpty());
        delete pTypes; // the host's to free
    }

    // The hidden mode switch: from mode 1 its click stores 2 and switches every panel to its
    // stream (nothing for panels not synchronised); the next stores 1 and logs every panel in.
    void modeSwitch()
    {
        const DeviceRef srPanel = CreatePanel(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel));
        QVERIFY(SystemModeSession::Update(1));
        MakePage();
        Ui().m_pBtn_Connect->click();
        QCOMPARE(SystemModeSession::Query(), 2);
        QCOMPARE(Ui().m_pBtn_Connect->text(), QStringLiteral("Operating Mode"));
        QVERIFY(!srPanel->IsLoginRunning());
        Ui().m_pBtn_Connect->click();
        QCOMPARE(SystemModeSession::Query(), 1);
        QCOMPARE(Ui().m_pBtn_Connect->text(), QStringLiteral("Arming Mode"));
        QVERIFY(srPanel->IsLoginRunning());
    }

    // Remove for any selection, Modify for exactly one; without right 312 all four are off and
    // neither the add handler nor a double click opens the dialog.
    void buttonsFollowSelectionAndRight()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(CreatePanel(QStringLiteral("Panel %1").arg(i), PanelId(i)));
        MakePage();
        Table()->clearSelection();
        QVERIFY(Ui().m_pBtnAdd->isEnabled());
        QVERIFY(!Ui().m_pBtnModify->isEnabled());
        QVERIFY(!Ui().m_pBtnDel->isEnabled());
        ClickRow(0);
        QVERIFY(Ui().m_pBtnModify->isEnabled());
        QVERIFY(Ui().m_pBtnDel->isEnabled());
        ClickRow(2, Qt::ControlModifier);
        QVERIFY(!Ui().m_pBtnModify->isEnabled());
        QVERIFY(Ui().m_pBtnDel->isEnabled());

        CPublicClientController::SetRightPolicy([](int iPermission) { return iPermission != 312; });
        CAbstractManagerUI(m_pPage.get()).RefreshRights();
        for (QPushButton* pButton :
             {static_cast<QPushButton*>(Ui().m_pBtnAdd), static_cast<QPushButton*>(Ui().m_pBtnModify),
              static_cast<QPushButton*>(Ui().m_pBtnDel), static_cast<QPushButton*>(Ui().m_pBtn_Connect)})
            QVERIFY2(!pButton->isEnabled(), qPrintable(pButton->objectName()));
        CNextModal<CAddCorvaneDialog> dialog([](CAddCorvaneDialog* pDialog) { pDialog->reject(); });
        CNextModal<CWarningDlg> question([](CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); });
        m_pPage->OnBtnAddMoreClicked();
        m_pPage->OnDeleteBtnClicked();
        QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, RowCenter(0));
        QTest::qWait(20); // lets the watch look once more: no dialog may have come
        QVERIFY(!dialog.Ran());
        QVERIFY(!question.Ran());
        QCOMPARE(Registry().Count(), size_t(3));
    }

    // Adding through the dialog as a user does; a used panel ID then shows the host's failure
    // display with the registry's reason.
    void addThroughTheDialog()
    {
        MakePage();
        const auto fnFill = [](const QString& strName)
        {
            return [strName](CAddCorvaneDialog* pDialog)
            {
                QCOMPARE(pDialog->GetTitle(), QStringLiteral("Add"));
                QCOMPARE(pDialog->GetConfirmBtn()->text(), QStringLiteral("Add"));
                const CAddCorvaneDeviceDialogForm& ui = pDialog->Form();
                QTest::keyClicks(ui.m_pLineEditDevName, strName);
                ui.m_pUserNameLEdit->clear();
                QTest::keyClicks(ui.m_pUserNameLEdit, QStringLiteral("tester"));
                QTest::keyClicks(ui.m_pEdit_PanelID, QLatin1String(CloudFixture::kPanel));
                QTest::keyClicks(ui.m_pLineEdit_Pwd, QLatin1String(CloudFixture::kAppPassword));
                QTest::keyClicks(ui.m_pLineEdit_UserCode, QLatin1String(CloudFixture::kUserCode));
                QTest::mouseClick(pDialog->GetConfirmBtn(), Qt::LeftButton);
            };
        };
        {
            CNextModal<CAddCorvaneDialog> dialog(fnFill(QStringLiteral("Home")));
            QTest::mouseClick(Ui().m_pBtnAdd, Qt::LeftButton);
            QVERIFY(dialog.Ran());
        }
        QCOMPARE(Registry().Count(), size_t(1));
        QTRY_COMPARE(Ui().label->text(), QStringLiteral("Management device (1)"));
        QCOMPARE(Proxy()->index(0, 0).data().toString(), QStringLiteral("Home"));

        QSignalSpy spyError(CInformationMgr::Instance(), &CInformationMgr::SignalLastErrorShown);
        CNextModal<CAddCorvaneDialog> dialog(fnFill(QStringLiteral("Again")));
        QTest::mouseClick(Ui().m_pBtnAdd, Qt::LeftButton);
        QVERIFY(dialog.Ran());
        QCOMPARE(spyError.count(), 1);
        QCOMPARE(spyError.at(0).at(0).toString(),
                 CPublicClientController::GetErrorInfoForOffLineByCode(0, 108));
        QCOMPARE(spyError.at(0).at(2).toString(), QStringLiteral("create device failed!"));
        QCOMPARE(Registry().Count(), size_t(1));
    }

    // At 256 panels "Add device" only tells the limit; at 255 it opens the dialog.
    void limitOfPanels()
    {
        for (int i = 1; i <= 255; ++i)
            QVERIFY(CreatePanel(QStringLiteral("Panel %1").arg(i), PanelId(i)));
        MakePage();
        {
            CNextModal<CAddCorvaneDialog> dialog([](CAddCorvaneDialog* pDialog) { pDialog->reject(); });
            QTest::mouseClick(Ui().m_pBtnAdd, Qt::LeftButton);
            QVERIFY(dialog.Ran());
        }

        QVERIFY(CreatePanel(QStringLiteral("Panel 256"), PanelId(256)));
        QTRY_COMPARE(m_pPage->GetModel()->rowCount(), 256);
        QSignalSpy spyNotice(CInformationMgr::Instance(), &CInformationMgr::SignalInformationShown);
        QTest::mouseClick(Ui().m_pBtnAdd, Qt::LeftButton);
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
        QCOMPARE(spyNotice.count(), 1);
        QCOMPARE(spyNotice.at(0).at(0).toString(),
                 QStringLiteral("Devices number already achieved maximum."));
    }

    // Three rows selected: deleted one after the other in the reverse order of the selection,
    // each while "Processing..." is shown; then row 0 is current.
    void deleteThreeSelectedRows()
    {
        for (int i = 1; i <= 5; ++i)
            QVERIFY(CreatePanel(QStringLiteral("Panel %1").arg(i), PanelId(i)));
        MakePage();
        ClickRow(1);
        ClickRow(3, Qt::ControlModifier);
        ClickRow(0, Qt::ControlModifier);
        const std::vector<nolvek::ID> vecSelected{IdOfRow(1), IdOfRow(3), IdOfRow(0)};

        CDeleteWatcher watcher;
        connect(m_pPage.get(), &CCorvaneDeviceMgrFrame::SignalDeleteDevice, &watcher,
                &CDeleteWatcher::OnDelete);
        QString strQuestion;
        CNextModal<CWarningDlg> confirm(
            [&](CWarningDlg* pDialog)
            {
                strQuestion = pDialog->GetText();
                pDialog->GetConfirmBtn()->click();
            });
        QTest::mouseClick(Ui().m_pBtnDel, Qt::LeftButton);
        QCOMPARE(strQuestion, QStringLiteral("Are you sure you want to delete selected device?"));

        QCOMPARE(watcher.vecIDs, (std::vector<nolvek::ID>{vecSelected[2], vecSelected[1], vecSelected[0]}));
        QCOMPARE(watcher.listShown, (QStringList{"Processing...", "Processing...", "Processing..."}));
        QCOMPARE(Registry().Count(), size_t(2));
        QTRY_COMPARE(Proxy()->rowCount(), 2);
        QCOMPARE(Table()->currentIndex().row(), 0);
        QCOMPARE(Ui().label->text(), QStringLiteral("Management device (2)"));
    }

    // One row deleted: the row above becomes current, or row 0 stays when it was row 0. A delete
    // not confirmed changes nothing.
    void currentRowAfterDeletingOne_data()
    {
        QTest::addColumn<int>("iRow");
        QTest::addColumn<int>("iCurrent");
        QTest::newRow("row 4") << 4 << 3;
        QTest::newRow("row 0") << 0 << 0;
    }
    void currentRowAfterDeletingOne()
    {
        QFETCH(int, iRow);
        QFETCH(int, iCurrent);
        for (int i = 1; i <= 6; ++i)
            QVERIFY(CreatePanel(QStringLiteral("Panel %1").arg(i), PanelId(i)));
        MakePage();
        ClickRow(iRow);

        {
            CNextModal<CWarningDlg> cancel([](CWarningDlg* pDialog) { pDialog->GetCancelBtn()->click(); });
            QTest::mouseClick(Ui().m_pBtnDel, Qt::LeftButton);
            QVERIFY(cancel.Ran());
        }
        QCOMPARE(Registry().Count(), size_t(6));

        // The registry's notification of the removal is held until the delete has ended, as it is
        // when the notification loop is busy: the rule must wait for the row to go.
        CTestGate gate;
        QVERIFY(CPanelTestSuite::NotifyLoop().PostTask(new CFunctionTask([&gate] { gate.Pass(); })));
        QVERIFY(gate.WaitForArrival());
        CNextModal<CWarningDlg> confirm([](CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); });
        QTest::mouseClick(Ui().m_pBtnDel, Qt::LeftButton);
        QVERIFY(confirm.Ran());
        QCOMPARE(Registry().Count(), size_t(5));
        QCOMPARE(Proxy()->rowCount(), 6);
        gate.Open();
        QTRY_COMPARE(Proxy()->rowCount(), 5);
        QCOMPARE(Table()->currentIndex().row(), iCurrent);
    }

    // A panel the registry keeps (its rows could not be deleted) stays in the table, and the
    // failure is shown with the registry's reason: never as a success.
    void deleteThatFailsIsShown()
    {
        QVERIFY(CreatePanel(QStringLiteral("Home"), PanelId(1)));
        MakePage();
        ClickRow(0);
        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER refuse BEFORE DELETE ON CorvaneDevice BEGIN "
                                                "SELECT RAISE(ABORT, 'refused'); END"));
        QSignalSpy spyError(CInformationMgr::Instance(), &CInformationMgr::SignalLastErrorShown);
        {
            CNextModal<CWarningDlg> confirm([](CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); });
            QTest::mouseClick(Ui().m_pBtnDel, Qt::LeftButton);
        }
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER refuse"));
        QCOMPARE(spyError.count(), 1);
        QCOMPARE(spyError.at(0).at(0).toString(),
                 CPublicClientController::GetErrorInfoForOffLineByCode(0, 1));
        QCOMPARE(spyError.at(0).at(2).toString(), QStringLiteral("Delete device failed!"));
        QCOMPARE(Registry().Count(), size_t(1));
        QVERIFY(Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop()));
        QCoreApplication::processEvents();
        QCOMPARE(Proxy()->rowCount(), 1);
    }

    // The search is trimmed, case-insensitive and literal, across the columns.
    void search_data()
    {
        QTest::addColumn<QString>("strTyped");
        QTest::addColumn<QStringList>("listShown");
        QTest::newRow("trimmed, any case") << " abc " << QStringList{"abc home", "ABC shop"};
        QTest::newRow("a full stop is a full stop") << "." << QStringList{"x.y"};
        QTest::newRow("a panel ID column") << "p0000005" << QStringList{"xzy"};
        QTest::newRow("nothing typed") << "" << QStringList{"abc home", "ABC shop", "Cabin", "x.y", "xzy"};
    }
    void search()
    {
        QFETCH(QString, strTyped);
        QFETCH(QStringList, listShown);
        int i = 0;
        for (const char* szName : {"abc home", "ABC shop", "Cabin", "x.y", "xzy"})
            QVERIFY(CreatePanel(QString::fromLatin1(szName), PanelId(++i)));
        MakePage();
        QTest::keyClicks(Ui().m_pLineEditSearch, strTyped);
        QStringList listNames;
        for (int iRow = 0; iRow < Proxy()->rowCount(); ++iRow)
            listNames << Proxy()->index(iRow, 0).data().toString();
        listNames.sort(Qt::CaseInsensitive);
        QCOMPARE(listNames, listShown);
        QCOMPARE(Table()->currentIndex(), Proxy()->index(0, 0));
    }

    // A click on "Net State" sorts by the state key: offline ("1") before online ("2") ascending,
    // though the online panels have the lower IDs (and the column shows no text to sort by).
    void netStateSortsByTheKey()
    {
        for (int i = 1; i <= 4; ++i)
            QVERIFY(CreatePanel(QStringLiteral("Panel %1").arg(i), PanelId(i)));
        MakePage();
        UiDataController::CCorvaneDeviceEvent online;
        online.iEventType = 1;
        for (int iRow : {0, 1})
            qobject_cast<CCorvaneDeviceModel*>(
                m_pPage->GetModel()->GetModel(m_pPage->GetModel()->index(iRow, 0)))
                ->OnCorvaneDeviceEvent(online);
        QHeaderView* pHeader = Table()->header();
        const QPoint ptSection(pHeader->sectionViewportPosition(3) + 5, pHeader->height() / 2);
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, ptSection);
        if (pHeader->sortIndicatorOrder() != Qt::AscendingOrder)
            QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, ptSection);
        QCOMPARE(pHeader->sortIndicatorSection(), 3);
        QCOMPARE(pHeader->sortIndicatorOrder(), Qt::AscendingOrder);
        QStringList listKeys;
        for (int iRow = 0; iRow < 4; ++iRow)
            listKeys << Proxy()->index(iRow, 3).data(kRoleNetStateSortKey).toString();
        QCOMPARE(listKeys, (QStringList{"1", "1", "2", "2"}));

        // Back to a text column: the display text again.
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                          QPoint(pHeader->sectionViewportPosition(0) + 5, pHeader->height() / 2));
        QCOMPARE(Proxy()->sortRole(), int(Qt::DisplayRole));
    }

    // A host that deletes the page from inside the add dialog's loop: the dialog goes with the page
    // and the handler touches nothing of either afterwards.
    void pageDeletedWhileItsDialogIsOpen()
    {
        MakePage();
        m_pTester.reset();
        QPushButton* pAdd = Ui().m_pBtnAdd;
        CNextModal<CAddCorvaneDialog> dialog([this](CAddCorvaneDialog*) { m_pPage.reset(); });
        QTest::mouseClick(pAdd, Qt::LeftButton);
        QVERIFY(dialog.Ran());
        QVERIFY(!m_pPage);
        QCOMPARE(Registry().Count(), size_t(0));
    }

    // With the German catalogue the page, its table and its dialog speak German.
    void pageInGerman()
    {
        QTranslator translator, toolkitTranslator, hostTranslator;
        const QString strFolder = QStringLiteral(CORVANE_TRANSLATIONS_DIR);
        QVERIFY(translator.load(QStringLiteral("CorvaneDevicePlugin_de"), strFolder));
        QVERIFY(toolkitTranslator.load(QStringLiteral("NolvekGUIToolkit_de"), strFolder));
        QVERIFY(hostTranslator.load(QStringLiteral("UiDataController_de"), strFolder));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QVERIFY(QCoreApplication::installTranslator(&toolkitTranslator));
        QVERIFY(QCoreApplication::installTranslator(&hostTranslator));
        MakePage();
        QCOMPARE(Ui().m_pBtnAdd->text(), QStringLiteral("Gerät hinzufügen"));
        QCOMPARE(Ui().m_pBtnDel->text(), QStringLiteral("Entfernen"));
        QCOMPARE(Ui().label->text(), QStringLiteral("Geräte verwalten (0)"));
        QCOMPARE(m_pPage->GetModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Netzstatus"));
        QString strLabel;
        CNextModal<CAddCorvaneDialog> dialog(
            [&](CAddCorvaneDialog* pDialog)
            {
                strLabel = pDialog->Form().m_pLabel_ID->text() + QLatin1Char('|') + pDialog->GetTitle() +
                           QLatin1Char('|') + pDialog->GetCancelBtn()->text();
                pDialog->reject();
            });
        QTest::mouseClick(Ui().m_pBtnAdd, Qt::LeftButton);
        // The host's reason for a refused panel, as the page shows it.
        const QString strReason = CPublicClientController::GetErrorInfoForOffLineByCode(0, 108);
        QCoreApplication::removeTranslator(&hostTranslator);
        QCoreApplication::removeTranslator(&toolkitTranslator);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(strLabel, QStringLiteral("Zentralen-ID:|Hinzufügen|Abbrechen"));
        QCOMPARE(strReason, QStringLiteral("Eine Zentrale mit dieser Zentralen-ID gibt es bereits."));
    }

private:
    void MakePage()
    {
        m_pPage = std::make_unique<CCorvaneDeviceMgrFrame>(nullptr);
        m_pTester = std::make_unique<QAbstractItemModelTester>(
            m_pPage->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_pPage->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pPage.get()));
    }
    const CCorvaneDeviceMgrForm& Ui() const { return m_pPage->Form(); }
    CTableViewWithStatus* Table() const { return Ui().m_pTableViewCorvaneDevice; }
    QSortFilterProxyModel* Proxy() const { return qobject_cast<QSortFilterProxyModel*>(Table()->model()); }
    QPoint RowCenter(int iRow) const { return Table()->visualRect(Proxy()->index(iRow, 0)).center(); }
    void ClickRow(int iRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, modifiers, RowCenter(iRow));
    }
    nolvek::ID IdOfRow(int iRow) const { return Proxy()->index(iRow, 0).data(kRoleDeviceID).toUInt(); }

    CPanelTestSuite m_suite;
    std::unique_ptr<CCorvaneDeviceMgrFrame> m_pPage;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

QTEST_MAIN(tst_CorvaneDeviceMgrFrame)
#include "tst_corvanedevicemgrframe.moc"

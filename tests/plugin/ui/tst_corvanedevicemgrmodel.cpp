// The page's table model: rows for the registered panels in ID order, a new panel's row marked
// "new" exactly once, the dialog's texts turned into a panel and into a change of one (and when
// that reconnects), deleting, and the model's end disconnecting every panel.

#include "CloudFixture.h"
#include "ElementTestSupport.h"
#include "PageTestSupport.h"
#include "PanelTestSuite.h"

#include "logical/CorvaneDeviceManager.h"
#include "logical/DatabaseSession/DatabaseConnection.h"
#include "ui/CorvaneDeviceMgrModel.h"
#include "ui/CorvaneDeviceModel.h"
#include "ui/ItemRoles.h"

#include <Base/Error.h>

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

using namespace CorvaneDevicePlugin;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

CCorvaneDeviceManager& Registry()
{
    return *CCorvaneDeviceManager::Instance();
}

DEVICE_LOGIN_INFO Info(const QString& strName, const QString& strPanelId)
{
    return DEVICE_LOGIN_INFO{false,
                             strName,
                             QStringLiteral("tester"),
                             strPanelId,
                             QLatin1String(CloudFixture::kAppPassword),
                             QLatin1String(CloudFixture::kUserCode)};
}

DeviceRef CreatePanel(const QString& strName, const QString& strPanelId)
{
    return PageTest::CreatePanel(strName.toStdString(), strPanelId.toStdString());
}

DeviceRef PanelOf(const QString& strPanelId)
{
    std::vector<DeviceRef> vecPanels;
    Registry().GetDevices(vecPanels);
    for (const DeviceRef& srPanel : vecPanels)
        if (srPanel->GetLoginSettings().LoginAddress == strPanelId.toStdString())
            return srPanel;
    return DeviceRef();
}

} // namespace

class tst_CorvaneDeviceMgrModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    }
    void cleanup()
    {
        DestroyModel();
        PageTest::DeleteAllPanels();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The panels registered when the model is made: their rows at once, in ID order, none "new";
    // four headers.
    void rowsOfTheRegisteredPanels()
    {
        for (const char* szId : {"P0000001", "P0000002", "P0000003"})
            QVERIFY(CreatePanel(QString::fromLatin1(szId), QString::fromLatin1(szId)));
        MakeModel();
        QCOMPARE(m_pModel->rowCount(), 3);
        QCOMPARE(m_pModel->columnCount(), 4);
        nolvek::ID idPrevious = 0;
        for (int iRow = 0; iRow < 3; ++iRow)
        {
            const nolvek::ID id = m_pModel->index(iRow, 0).data(kRoleDeviceID).toUInt();
            QVERIFY(id > idPrevious);
            idPrevious = id;
            auto* pRow = qobject_cast<CCorvaneDeviceModel*>(m_pModel->GetModel(m_pModel->index(iRow, 0)));
            QVERIFY(pRow);
            QVERIFY(!pRow->IsNewDevice());
        }
        const QStringList listHeaders{"Nick Name", "Device Type", "Panel ID", "Net State"};
        for (int iColumn = 0; iColumn < 4; ++iColumn)
        {
            QCOMPARE(m_pModel->headerData(iColumn, Qt::Horizontal).toString(), listHeaders.at(iColumn));
            QCOMPARE(m_pModel->headerData(iColumn, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 129);
        }
    }

    // A panel ID in use: refused with (0, 108), nothing pending, no row.
    void addRefusesAUsedPanelId()
    {
        QVERIFY(CreatePanel(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel)));
        MakeModel();
        Base::Error::SetLastError({0, 0});
        QVERIFY(!m_pModel->AddDevice(Info(QStringLiteral("Again"), QLatin1String(CloudFixture::kPanel))));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 108}));
        QCOMPARE(Registry().Count(), size_t(1));
        QVERIFY(Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop()));
        m_pModel->ApplyPendingChanges();
        QCOMPARE(m_pModel->rowCount(), 1);
    }

    // An added panel is stored with the dialog's texts, connects, and its row is built "new"
    // exactly once, when the registry's notification arrives.
    void addedPanelRowIsNewOnce()
    {
        MakeModel();
        QVERIFY(m_pModel->AddDevice(Info(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel))));
        const DeviceRef srPanel = PanelOf(QLatin1String(CloudFixture::kPanel));
        QVERIFY(srPanel);
        QCOMPARE(srPanel->GetName(), std::string("Home"));
        QCOMPARE(srPanel->GetLoginSettings().UserPwd, std::string(CloudFixture::kUserCode));
        QCOMPARE(srPanel->GetLoginSettings().LoginServerID, std::string(CloudFixture::kAppPassword));
        QVERIFY(m_pModel->IsPendingNew(srPanel->GetID()));
        QTRY_COMPARE(m_pModel->rowCount(), 1);
        QVERIFY(!m_pModel->IsPendingNew(srPanel->GetID()));
        auto* pRow = qobject_cast<CCorvaneDeviceModel*>(m_pModel->GetModel(m_pModel->index(0, 0)));
        QVERIFY(pRow);
        QVERIFY(pRow->IsNewDevice());
        // Built once: asking again makes a row that is not "new".
        std::unique_ptr<QAbstractItemModel> pAgain(m_pModel->CreateDeviceModel(srPanel->GetID()));
        QVERIFY(!qobject_cast<CCorvaneDeviceModel*>(pAgain.get())->IsNewDevice());
        QTRY_COMPARE_WITH_TIMEOUT(srPanel->GetProgressState(), 7, 15000);
    }

    // The dialog's record from a row; a row whose panel is gone answers false.
    void loginInfoFromARow()
    {
        QVERIFY(CreatePanel(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel)));
        MakeModel();
        DEVICE_LOGIN_INFO info;
        info.bNewGroup = true;
        QVERIFY(m_pModel->GetDeviceLoginInfo(info, m_pModel->index(0, 2)));
        QCOMPARE(info.strNickName, QStringLiteral("Home"));
        QCOMPARE(info.strUserName, QStringLiteral("tester"));
        QCOMPARE(info.strPanelID, QLatin1String(CloudFixture::kPanel));
        QCOMPARE(info.strAppPassword, QLatin1String(CloudFixture::kAppPassword));
        QCOMPARE(info.strUserCode, QLatin1String(CloudFixture::kUserCode));
        QCOMPARE(info.bNewGroup, true);
        QVERIFY(!m_pModel->GetDeviceLoginInfo(info, QModelIndex()));
    }

    // When a change reconnects: a new name on an online panel leaves the connection alone; a new
    // user code disconnects and logs in again; no change on an offline panel starts a connection.
    void modifyReconnectsOnlyWhenItMust()
    {
        const DeviceRef srPanel = CreatePanel(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel));
        QVERIFY(srPanel);
        MakeModel();
        ElementTest::CDeviceRecorder recorder;
        srPanel->AddObserver(&recorder);
        const QModelIndex miRow = m_pModel->index(0, 0);

        // Offline, nothing changed: a connection starts.
        QVERIFY(
            m_pModel->ModifyDevice(Info(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel)), miRow));
        QVERIFY(srPanel->IsLoginRunning());
        QTRY_COMPARE_WITH_TIMEOUT(srPanel->GetProgressState(), 7, 15000);
        QTRY_VERIFY(srPanel->IsEventStreamOpen());
        QTRY_VERIFY(!srPanel->IsLoginRunning());

        // Online, only the name: no disconnection, no new login.
        const auto nBefore = recorder.Kinds().size();
        QVERIFY(m_pModel->ModifyDevice(Info(QStringLiteral("Home 2"), QLatin1String(CloudFixture::kPanel)),
                                       miRow));
        QCOMPARE(srPanel->GetName(), std::string("Home 2"));
        QVERIFY(!srPanel->IsLoginRunning());
        QCOMPARE(srPanel->GetProgressState(), 7);
        std::vector<int> vecKinds = recorder.Kinds();
        QVERIFY(std::find(vecKinds.begin() + nBefore, vecKinds.end(), 2) == vecKinds.end());

        // A new user code: disconnected, then logging in again.
        DEVICE_LOGIN_INFO changed = Info(QStringLiteral("Home 2"), QLatin1String(CloudFixture::kPanel));
        changed.strUserCode = QStringLiteral("654321");
        QVERIFY(m_pModel->ModifyDevice(changed, miRow));
        QVERIFY(srPanel->IsLoginRunning());
        QCOMPARE(srPanel->GetLoginSettings().UserPwd, std::string("654321"));
        vecKinds = recorder.Kinds();
        QVERIFY(std::find(vecKinds.begin() + nBefore, vecKinds.end(), 2) != vecKinds.end());
        srPanel->RemoveObserverAndWait(&recorder);
    }

    // A group import asked for at the add and still pending (the panel's data never came) is
    // still asked for by the connection a change starts.
    void modifyKeepsAPendingGroupImport()
    {
        MakeModel();
        DEVICE_LOGIN_INFO info = Info(QStringLiteral("Shop"), QStringLiteral("BUSY0001"));
        info.bNewGroup = true;
        QVERIFY(m_pModel->AddDevice(info));
        const DeviceRef srPanel = PanelOf(QStringLiteral("BUSY0001"));
        QVERIFY(srPanel && srPanel->IsImportToGroup());
        QTRY_COMPARE(m_pModel->rowCount(), 1);
        info.strUserCode = QStringLiteral("654321");
        QVERIFY(m_pModel->ModifyDevice(info, m_pModel->index(0, 0)));
        QVERIFY(srPanel->IsLoginRunning());
        QVERIFY(srPanel->IsImportToGroup());
    }

    // A change the panel refuses (another panel has the new panel ID) answers false with (0, 108)
    // and changes nothing: the panel stays online on its connection.
    void modifyRefusedByThePanel()
    {
        const DeviceRef srPanel = CreatePanel(QStringLiteral("Home"), QLatin1String(CloudFixture::kPanel));
        QVERIFY(srPanel);
        QVERIFY(CreatePanel(QStringLiteral("Shop"), QStringLiteral("P0000002")));
        MakeModel();
        srPanel->Connect(false);
        QTRY_COMPARE_WITH_TIMEOUT(srPanel->GetProgressState(), 7, 15000);
        QTRY_VERIFY(!srPanel->IsLoginRunning());
        QVERIFY(!m_pModel->ModifyDevice(Info(QStringLiteral("Home"), QStringLiteral("P0000002")),
                                        m_pModel->index(0, 0)));
        QCOMPARE(Base::Error::GetLastError(), (Base::Error::ErrorCode{0, 108}));
        QCOMPARE(srPanel->GetName(), std::string("Home"));
        QCOMPARE(srPanel->GetLoginSettings().LoginAddress, std::string(CloudFixture::kPanel));
        QCOMPARE(srPanel->GetProgressState(), 7);
        QVERIFY(!srPanel->IsLoginRunning());
    }

    // Deleting: an ID no longer registered is refused and disconnects nothing; a registered one
    // goes, its row with the notification. A panel the registry keeps (its rows could not be
    // deleted) stays, connected again, with the registry's last error.
    void deleting()
    {
        const DeviceRef srKept = CreatePanel(QStringLiteral("Home"), QStringLiteral("P0000001"));
        const DeviceRef srGone = CreatePanel(QStringLiteral("Shop"), QStringLiteral("P0000002"));
        MakeModel();
        QVERIFY(!m_pModel->DeleteDevice(static_cast<int>(srGone->GetID() + 100)));
        QVERIFY(!srKept->IsLoggedOut());
        QVERIFY(!srGone->IsLoggedOut());

        QVERIFY(m_pModel->DeleteDevice(static_cast<int>(srGone->GetID())));
        QTRY_COMPARE(m_pModel->rowCount(), 1);

        QVERIFY(CDatabaseConnection::ExecuteSql("CREATE TRIGGER refuse BEFORE DELETE ON CorvaneDevice BEGIN "
                                                "SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(!m_pModel->DeleteDevice(static_cast<int>(srKept->GetID())));
        const Base::Error::ErrorCode error = Base::Error::GetLastError();
        QVERIFY(CDatabaseConnection::ExecuteSql("DROP TRIGGER refuse"));
        QCOMPARE(error, (Base::Error::ErrorCode{0, 1}));
        QVERIFY(PanelOf(QStringLiteral("P0000001")));
        QVERIFY(!srKept->IsLoggedOut());
        QVERIFY(srKept->IsLoginRunning());
        QVERIFY(Base::WaitUntilLoopIdle(CPanelTestSuite::NotifyLoop()));
        m_pModel->ApplyPendingChanges();
        QCOMPARE(m_pModel->rowCount(), 1);
    }

    // The model's end disconnects every registered panel, also one whose row it never built.
    void destructionDisconnectsEveryPanel()
    {
        const DeviceRef srShown = CreatePanel(QStringLiteral("Home"), QStringLiteral("P0000001"));
        MakeModel();
        const DeviceRef srLater = CreatePanel(QStringLiteral("Shop"), QStringLiteral("P0000002"));
        QVERIFY(srShown && srLater);
        DestroyModel();
        QVERIFY(srShown->IsLoggedOut());
        QVERIFY(srLater->IsLoggedOut());
    }

private:
    void MakeModel()
    {
        m_pModel = std::make_unique<CCorvaneDeviceMgrModel>(nullptr);
        m_pTester = std::make_unique<QAbstractItemModelTester>(
            m_pModel.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void DestroyModel()
    {
        m_pTester.reset();
        m_pModel.reset();
    }

    CPanelTestSuite m_suite;
    std::unique_ptr<CCorvaneDeviceMgrModel> m_pModel;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

QTEST_MAIN(tst_CorvaneDeviceMgrModel)
#include "tst_corvanedevicemgrmodel.moc"

// One panel's row: what it shows when built, how each panel event changes it, the notice of a
// failed connection once per add or change, and the row following a real panel on the simulator.

#include "CloudFixture.h"
#include "PageTestSupport.h"
#include "PanelTestSuite.h"

#include "logical/CorvaneDeviceManager.h"
#include "ui/CorvaneDeviceModel.h"
#include "ui/ItemRoles.h"

#include <UiDataController/DeviceIcon.h>
#include <UiDataController/InformationMgr.h>
#include <UiDataController/PublicClientController.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace CorvaneDevicePlugin;
using UiDataController::CCorvaneDeviceEvent;
using DeviceRef = CCorvaneDeviceManager::DeviceRef;

namespace
{

using PageTest::CreatePanel;

CCorvaneDeviceEvent Event(int iType, int iFirst = 0, int iSecond = 0)
{
    CCorvaneDeviceEvent event;
    event.iEventType = iType;
    event.iFirstValue = iFirst;
    event.iSecondValue = iSecond;
    return event;
}

qint64 IconKey(const QModelIndex& miIndex)
{
    return qvariant_cast<QIcon>(miIndex.data(Qt::DecorationRole)).cacheKey();
}

qint64 IconKeyOf(const char* szPath)
{
    return UiDataController::CDeviceIcon::DeviceIcon(QLatin1String(szPath)).cacheKey();
}

} // namespace

class tst_CorvaneDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_suite.StartSuite()); }
    void cleanupTestCase() { QVERIFY(m_suite.EndSuite()); }
    void init()
    {
        const QString strError = m_suite.StartCase();
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        m_srPanel = CreatePanel("Home", CloudFixture::kPanel);
        QVERIFY(m_srPanel);
    }
    void cleanup()
    {
        m_pTester.reset();
        m_pModel.reset();
        m_srPanel = nullptr;
        PageTest::DeleteAllPanels();
        QTRY_VERIFY(CPanelTestSuite::DestroyTasksDone());
        const QStringList warnings = m_suite.EndCase();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Before any data: name, ID and reserved number, no panel text, the panel ID, offline with
    // key "1" and no tooltip. Nothing is editable.
    void rowOfAPanelWithoutData()
    {
        Make(false);
        QCOMPARE(m_pModel->rowCount(), 1);
        QCOMPARE(m_pModel->columnCount(), 4);
        QCOMPARE(Cell(0).data().toString(), QStringLiteral("Home"));
        QCOMPARE(Cell(0).data(kRoleDeviceID).toUInt(), m_srPanel->GetID());
        QCOMPARE(Cell(0).data(kRoleReservedNo).toInt(), m_srPanel->GetReservedNo());
        QCOMPARE(Cell(1).data().toString(), QString());
        QCOMPARE(Cell(2).data().toString(), QString::fromLatin1(CloudFixture::kPanel));
        QCOMPARE(Cell(3).data().toString(), QString());
        QCOMPARE(IconKey(Cell(3)), IconKeyOf(CCorvaneDeviceModel::kIconOffline));
        QCOMPARE(Cell(3).data(kRoleNetStateSortKey).toString(), QStringLiteral("1"));
        QVERIFY(Cell(3).data(Qt::ToolTipRole).toString().isEmpty());
        for (int iColumn = 0; iColumn < 4; ++iColumn)
            QVERIFY(!(Cell(iColumn).flags() & Qt::ItemIsEditable));
        QCOMPARE(m_pModel->GetID(), m_srPanel->GetID());
        QCOMPARE(m_pModel->GetModelText(), std::string());
    }

    // A plain drop (second value 0) marks the row offline with its text, but never announces.
    void dropUpdatesTheStateWithoutNotice()
    {
        Make(true);
        QSignalSpy spyNotice(UiDataController::CInformationMgr::Instance(),
                             &UiDataController::CInformationMgr::SignalInformationShown);
        m_pModel->OnCorvaneDeviceEvent(Event(1));
        m_pModel->OnCorvaneDeviceEvent(Event(2, 18, 0));
        const QString strDrop =
            UiDataController::CPublicClientController::GetErrorInfoForOffLineByCode(18, 0);
        QCOMPARE(Cell(3).data(Qt::ToolTipRole).toString(), strDrop);
        QCOMPARE(IconKey(Cell(3)), IconKeyOf(CCorvaneDeviceModel::kIconOffline));
        QCOMPARE(Cell(3).data(kRoleNetStateSortKey).toString(), QStringLiteral("1"));
        QCOMPARE(spyNotice.count(), 0);
        QVERIFY(m_pModel->IsNewDevice());
    }

    // Two failures in a row announce once (name followed by the reason); a modification arms the
    // notice again.
    void failureAnnouncedOncePerAddOrChange()
    {
        Make(true);
        QSignalSpy spyNotice(UiDataController::CInformationMgr::Instance(),
                             &UiDataController::CInformationMgr::SignalInformationShown);
        const QString strBusy =
            UiDataController::CPublicClientController::GetErrorInfoForOffLineByCode(18, 10);
        m_pModel->OnCorvaneDeviceEvent(Event(2, 18, 10));
        m_pModel->OnCorvaneDeviceEvent(Event(2, 18, 10));
        QCOMPARE(spyNotice.count(), 1);
        QCOMPARE(spyNotice.at(0).at(0).toString(), QStringLiteral("Home") + strBusy);
        QVERIFY(!m_pModel->IsNewDevice());

        m_pModel->OnCorvaneDeviceEvent(Event(8));
        QVERIFY(m_pModel->IsNewDevice());
        m_pModel->OnCorvaneDeviceEvent(Event(2, 18, 10));
        QCOMPARE(spyNotice.count(), 2);
    }

    // Online clears the reason and shows key "2"; the plug-in's disconnection goes back to "1"
    // and leaves the tooltip as it was (empty).
    void onlineThenDisconnected()
    {
        Make(false);
        m_pModel->OnCorvaneDeviceEvent(Event(2, 18, 10));
        QVERIFY(!Cell(3).data(Qt::ToolTipRole).toString().isEmpty());
        m_pModel->OnCorvaneDeviceEvent(Event(1));
        QVERIFY(Cell(3).data(Qt::ToolTipRole).toString().isEmpty());
        QCOMPARE(IconKey(Cell(3)), IconKeyOf(CCorvaneDeviceModel::kIconOnline));
        QCOMPARE(Cell(3).data(kRoleNetStateSortKey).toString(), QStringLiteral("2"));
        m_pModel->OnCorvaneDeviceEvent(Event(3));
        QCOMPARE(IconKey(Cell(3)), IconKeyOf(CCorvaneDeviceModel::kIconOffline));
        QCOMPARE(Cell(3).data(kRoleNetStateSortKey).toString(), QStringLiteral("1"));
        QVERIFY(Cell(3).data(Qt::ToolTipRole).toString().isEmpty());
    }

    // Every other event type leaves the row and the notice flag alone.
    void otherEventsChangeNothing()
    {
        Make(true);
        const auto snapshot = [this]
        {
            QList<QMap<int, QVariant>> listCells;
            for (int iColumn = 0; iColumn < 4; ++iColumn)
                listCells << m_pModel->itemData(Cell(iColumn));
            return listCells;
        };
        const auto before = snapshot();
        QSignalSpy spyChanged(m_pModel.get(), &QAbstractItemModel::dataChanged);
        for (int iType : {0, 4, 5, 6, 7, 9, 12, 17})
            m_pModel->OnCorvaneDeviceEvent(Event(iType, 18, 10));
        QCOMPARE(spyChanged.count(), 0);
        QCOMPARE(snapshot(), before);
        QVERIFY(m_pModel->IsNewDevice());
    }

    // The row follows the real panel: its data arrive (panel text, online), and a modification
    // shows the new name.
    void rowFollowsThePanel()
    {
        Make(false);
        QVERIFY(m_srPanel->Connect(false));
        QTRY_COMPARE_WITH_TIMEOUT(Cell(3).data(kRoleNetStateSortKey).toString(), QStringLiteral("2"), 15000);
        QVERIFY(!m_srPanel->GetPanelText().empty());
        QCOMPARE(Cell(1).data().toString(), QString::fromStdString(m_srPanel->GetPanelText()));

        DeviceLoginSettings settings = m_srPanel->GetLoginSettings();
        QVERIFY(m_srPanel->Modify("Home 2", settings));
        QTRY_COMPARE(Cell(0).data().toString(), QStringLiteral("Home 2"));
        QVERIFY(m_pModel->IsNewDevice());
    }

    // A panel the cloud calls busy, just added: the row goes offline with the reason and the
    // notice comes once.
    void busyNewPanelAnnouncedOnce()
    {
        DeviceRef srBusy = CreatePanel("Shop", "BUSY0001");
        QVERIFY(srBusy);
        Make(true, srBusy);
        QSignalSpy spyNotice(UiDataController::CInformationMgr::Instance(),
                             &UiDataController::CInformationMgr::SignalInformationShown);
        QVERIFY(srBusy->Connect(false));
        QTRY_COMPARE_WITH_TIMEOUT(spyNotice.count(), 1, 15000);
        const QString strReason = Cell(3).data(Qt::ToolTipRole).toString();
        QVERIFY(!strReason.isEmpty());
        QCOMPARE(spyNotice.at(0).at(0).toString(), QStringLiteral("Shop") + strReason);
        srBusy->Disconnect();
    }

private:
    void Make(bool bNew, DeviceRef srPanel = DeviceRef())
    {
        m_pModel = std::make_unique<CCorvaneDeviceModel>(srPanel ? srPanel : m_srPanel, nullptr, bNew);
        m_pTester = std::make_unique<QAbstractItemModelTester>(
            m_pModel.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    QModelIndex Cell(int iColumn) const { return m_pModel->index(0, iColumn); }

    CPanelTestSuite m_suite;
    DeviceRef m_srPanel;
    std::unique_ptr<CCorvaneDeviceModel> m_pModel;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

QTEST_MAIN(tst_CorvaneDeviceModel)
#include "tst_corvanedevicemodel.moc"

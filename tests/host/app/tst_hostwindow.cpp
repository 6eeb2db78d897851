// nolvek-host's window against the real plug-in on the embedded cloud with the demo panels: the
// tree comes to show the panels online with their elements, a command from the tree's context menu
// reaches the panel and its answer shows in the tree, a refusal shows the host's error text, the
// linkage dialog writes what the user changed, alarms are listed with their names, and a panel
// deleted from the page leaves the tree. The tree's model runs under QAbstractItemModelTester all
// along, and on its own through every kind of change a snapshot can bring.

#include "AlarmListModel.h"
#include "AlarmReceiver.h"
#include "AlarmRelay.h"
#include "DemoPanels.h"
#include "DeviceTreeFeed.h"
#include "DeviceTreeModel.h"
#include "EmbeddedCloud.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "HostWindow.h"
#include "LinesDialog.h"
#include "LinkageDialog.h"
#include "PageDriver.h"
#include "PanelWatcher.h"
#include "PluginHost.h"
#include "TestHome.h"

#include <Base/MessageLoopForNotify.h>
#include <NolvekGUIToolkit/WarningDlg.h>
#include <UiDataController/InformationMgr.h>
#include <UiDataController/PublicClientController.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/IAbstractManagerUI.h>
#include <nolvek/IClientManagerPluginAPI.h>
#include <nolvek/ID.h>
#include <nolvek/ZoneEventConfig.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

using namespace NolvekHost;
using Model = CDeviceTreeModel;

namespace
{

// Drives the host window, its tree, alarm list and dialogs against the plug-in and an embedded
// cloud. initTestCase starts the cloud, loads the plug-in, puts its page into the window and adds
// the panels through that page. Two tests feed models of their own; the others share this one
// session and run in the declared order, so later ones build on panels already online, and the
// deletion comes last. Changes arrive through the event loop, which is why many checks poll with
// the QTRY macros. This limit serves the slower waits for panels and their data.
constexpr int kOnlineMs = 60000;

// Runs a step on the next modal dialog of the class once it is up, from inside its own loop: the
// page's delete asks its question modally.
template <class TDialog> class CNextModal
{
public:
    // Must exist before the click that opens the dialog, because that click does not return until
    // the dialog's own loop ends. The timer keeps firing inside that loop, which is how the step
    // gets its turn.
    explicit CNextModal(std::function<void(TDialog*)> fnStep) : m_fnStep(std::move(fnStep))
    {
        QObject::connect(&m_poll, &QTimer::timeout,
                         [this]
                         {
                             if (auto* pDialog = qobject_cast<TDialog*>(QApplication::activeModalWidget()))
                             {
                                 // Stopped before the step, so that an event loop run by the step
                                 // cannot start it a second time.
                                 m_poll.stop();
                                 m_bRan = true;
                                 m_fnStep(pDialog);
                             }
                         });
        m_poll.start(5);
    }
    // Lets the test tell a confirmed dialog from a click that never asked.
    bool Ran() const { return m_bRan; }

private:
    std::function<void(TDialog*)> m_fnStep;
    QTimer m_poll;
    bool m_bRan = false;
};

// The ID is the element's identity in the model, the number its place on the panel. The last field
// stays empty; a test fills it in when it wants a state text of its own.
SElementSnapshot Element(nolvek::ID id, int iNo, const char* szName, EElementState eState)
{
    return SElementSnapshot{id, iNo, QString::fromLatin1(szName), eState, {}};
}

} // namespace

class tst_HostWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void modelFollowsEverySnapshot();
    void alarmListKeepsTheNewest();
    void demoPanelsComeOnline();
    void armFromTheContextMenu();
    void refusalShowsTheHostsErrorText();
    void renamedZoneShowsItsNewName();
    void zoneLinkageIsWrittenBack();
    void eventLogAndTimelineShow();
    void alarmsAreListedWithTheirNames_data();
    void alarmsAreListedWithTheirNames();
    void screenshotIsTheWindow();
    void panelLoggedOutAndInAgain();
    void panelDeletedFromThePage();

private:
    QModelIndex PanelRow(const QString& strPanelId) const;
    QModelIndex ElementRow(const QString& strPanelId, Model::EItemKind eKind, int iNo) const;
    QString StateOf(const QModelIndex& index) const;
    QAction* FindAction(QMenu& menu, const QString& strText) const;

    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CEmbeddedCloud> m_pCloud;
    // Stands between the receiver, which exists before the plug-in is loaded, and the window,
    // which comes much later. Declared before the receiver, whose callback uses it, so it is also
    // destroyed after it.
    CAlarmRelay m_relay;
    std::unique_ptr<CAlarmReceiver> m_pReceiver;
    std::unique_ptr<CHostGroupManager> m_pGroups;
    std::unique_ptr<CHostGroupImporter> m_pImporter;
    CPluginHost m_plugin;
    // Null until the plug-in is loaded, which cleanupTestCase tests for. Not deleted here:
    // m_plugin ends it through DestroyRoot.
    nolvek::IClientManagerPluginAPI* m_pApi = nullptr;
    nolvek::IAbstractCorvaneDeviceManager* m_pManager = nullptr;
    // The plug-in's widget, taken down by DestroyManagerUI and not by this class.
    QWidget* m_pPage = nullptr;
    std::unique_ptr<CPanelWatcher> m_pWatcher;
    std::unique_ptr<CHostWindow> m_pWindow;
    // Watches the window's tree model, so it has to be reset before the window.
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

// The order matters: the cloud runs and its address is in the environment before the plug-in is
// loaded, the group services are handed over before Init, and the page exists before the window
// that takes it in.
void tst_HostWindow::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.cloudsim.info=false"));
    nolvek::RegisterMetaTypes();
    m_pHome = std::make_unique<CTestHome>();
    QVERIFY(m_pHome->IsValid());
    QFile scenarioFile(QStringLiteral(DEMO_SCENARIO_FILE));
    QVERIFY(scenarioFile.open(QIODevice::ReadOnly));
    const QByteArray scenario = scenarioFile.readAll();
    m_pCloud = std::make_unique<CEmbeddedCloud>();
    QString strError;
    QVERIFY2(m_pCloud->Start(scenario, strError), qPrintable(strError));
    // The cloud's URL is known only once it has started, and the plug-in must find both variables
    // set when it comes up.
    qputenv("CORVANE_CLOUD_URL", m_pCloud->Url().toString().toUtf8());
    qputenv("CORVANE_CLOUD_CA", QFile::encodeName(m_pCloud->CaFile()));

    m_pReceiver = std::make_unique<CAlarmReceiver>([this](const QByteArray& text) { m_relay.Forward(text); });
    m_pGroups = std::make_unique<CHostGroupManager>();
    m_pImporter = std::make_unique<CHostGroupImporter>(*m_pGroups);
    QVERIFY2(m_plugin.Load(QStringLiteral(CORVANE_PLUGIN_FILE), strError), qPrintable(strError));
    m_pApi = m_plugin.Api();
    m_pApi->SetHostPointerA(qApp);
    m_pApi->SetHostPointerB(nullptr);
    m_pApi->AcceptHostValue(0);
    m_pApi->SetGroupImporter(m_pImporter.get());
    m_pApi->SetGroupManager(m_pGroups.get());
    QVERIFY(m_pApi->Init());
    m_pManager = m_pApi->GetDeviceManager();
    QVERIFY(m_pManager);

    m_pWatcher = std::make_unique<CPanelWatcher>(m_pManager, [](const QStringList&) {});
    m_pWatcher->Start();
    m_pApi->CreateManagerUI();
    QVERIFY(m_pApi->GetManagerUI());
    m_pPage = m_pApi->GetManagerUI()->GetWidget();
    QVERIFY(m_pPage);
    m_pWindow = std::make_unique<CHostWindow>(m_pManager, m_pPage, m_pWatcher.get());
    // In this mode a model that breaks the rules of QAbstractItemModel fails the running test
    // instead of only logging.
    m_pTester = std::make_unique<QAbstractItemModelTester>(
        &m_pWindow->TreeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    CHostWindow* pWindow = m_pWindow.get();
    // The lambda keeps a plain pointer to the window, so the relay has to be detached before the
    // window is destroyed.
    m_relay.Attach([pWindow](const QByteArray& text) { pWindow->PostAlarm(text); });
    m_pWindow->show();
    QCOMPARE(m_pWindow->windowTitle(), QStringLiteral("Nolvek"));
    QCOMPARE(m_pWindow->centralWidget(), m_pPage);
    // The demo panels come as the host's first start adds them: through the page.
    std::vector<NolvekHost::SPageCommand> vecAdds;
    // Read from the same scenario the cloud was started with, so the panels added are ones the
    // cloud knows.
    QVERIFY2(NolvekHost::CDemoPanels::Read(scenario, vecAdds, strError), qPrintable(strError));
    NolvekHost::CPageDriver driver(m_pPage);
    for (const NolvekHost::SPageCommand& add : vecAdds)
        QCOMPARE(driver.Execute(add), QStringLiteral("ok"));
}

void tst_HostWindow::cleanupTestCase()
{
    // As nolvek-host takes its window down: the watcher, the page, the window, then the plug-in.
    m_relay.Detach();
    // The pointers are tested because Qt Test calls this slot even after an initTestCase that
    // failed early.
    if (m_pWatcher)
        m_pWatcher->Stop();
    if (m_pApi)
        m_pApi->DestroyManagerUI();
    // The tester refers to the window's tree model and therefore goes first.
    m_pTester.reset();
    m_pWindow.reset();
    if (m_pApi)
        m_pApi->Uninit();
    // Uninit may leave work to the notification loop. It has to run out, here within ten seconds,
    // while the plug-in and the group services still exist.
    QVERIFY(Base::CMessageLoopForNotify::DrainAndShutdown(10000));
    // Checked after the drain, since work left to the loop may still hold a group until then. Zero
    // means that the plug-in gave back each group pointer it got.
    QCOMPARE(m_pGroups->GetHeldGroupCount(), 0);
    // Only now is no notification left that could reach the plug-in's objects. The receiver and
    // the cloud follow, so both outlast the plug-in.
    m_plugin.DestroyRoot();
    m_pReceiver.reset();
    m_pCloud.reset();
}

// Walks the top-level rows and compares panel IDs. An unknown panel gives an invalid index, whose
// data reads as false or empty, so a QTRY condition can poll for a panel that is not there yet.
// The index is not persistent: look it up again once the event loop has run.
QModelIndex tst_HostWindow::PanelRow(const QString& strPanelId) const
{
    const Model& model = m_pWindow->TreeModel();
    for (int iRow = 0; iRow < model.rowCount(); ++iRow)
    {
        const QModelIndex index = model.index(iRow, 0);
        if (index.data(Model::kRolePanelId).toString() == strPanelId)
            return index;
    }
    return QModelIndex();
}

// The tree has three levels: panel, group, element. The number alone is not enough, since area 1
// and zone 1 of the same panel share it, so the kind is compared too.
QModelIndex tst_HostWindow::ElementRow(const QString& strPanelId, Model::EItemKind eKind, int iNo) const
{
    const Model& model = m_pWindow->TreeModel();
    const QModelIndex panel = PanelRow(strPanelId);
    for (int iGroup = 0; iGroup < model.rowCount(panel); ++iGroup)
    {
        const QModelIndex group = model.index(iGroup, 0, panel);
        for (int iRow = 0; iRow < model.rowCount(group); ++iRow)
        {
            const QModelIndex index = model.index(iRow, 0, group);
            if (index.data(Model::kRoleKind).toInt() == eKind &&
                index.data(Model::kRoleNumber).toInt() == iNo)
                return index;
        }
    }
    return QModelIndex();
}

// Moves to the state column of the same row. An invalid index gives an empty string, which lets
// callers poll with it.
QString tst_HostWindow::StateOf(const QModelIndex& index) const
{
    return index.sibling(index.row(), Model::kColumnState).data().toString();
}

// Compares the whole text and looks at this menu alone: an entry of a submenu needs a second call
// on that submenu, as for the modes under "Arm". Gives null when nothing matches.
QAction* tst_HostWindow::FindAction(QMenu& menu, const QString& strText) const
{
    for (QAction* pAction : menu.actions())
    {
        if (pAction->text() == strText)
            return pAction;
    }
    return nullptr;
}

// Feeds snapshots straight into a model of its own, without the plug-in, and checks rows, texts
// and signals after each kind of change: new panel, changed elements, repeated snapshot, removed
// panel.
void tst_HostWindow::modelFollowsEverySnapshot()
{
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counts(&model, &Model::SignalCountsChanged);
    SPanelSnapshot home;
    home.id = 7;
    home.strNickname = QStringLiteral("Home");
    home.strPanelId = QStringLiteral("P7");
    home.vecAreas = {Element(71, 1, "House", EElementState::kDisarmed),
                     Element(72, 2, "Garage", EElementState::kArmed)};
    home.vecZones = {
        Element(81, 1, "Door", EElementState::kNormal), Element(82, 2, "Hall", EElementState::kNormal),
        Element(83, 3, "Window", EElementState::kBypassed), Element(84, 4, "Loft", EElementState::kNormal)};
    model.ApplyPanel(home);
    SPanelSnapshot shop;
    shop.id = 9;
    shop.strNickname = QStringLiteral("Shop");
    shop.bOnline = true;
    shop.bStreamOpen = true;
    model.ApplyPanel(shop);
    QCOMPARE(model.rowCount(), 2);
    // Three group rows although the snapshot filled only areas and zones, so a group without
    // elements keeps its row.
    QCOMPARE(model.rowCount(model.PanelIndex(7)), 3);
    QCOMPARE(model.index(1, 0, model.PanelIndex(7)).data().toString(), QStringLiteral("Zones (4)"));
    // One signal for each snapshot applied.
    QCOMPARE(counts.count(), 2);
    // The arguments are panels online, panels in all and streams open: of Home and Shop, only Shop
    // is online with its stream open, hence 1, 2, 1.
    QCOMPARE(counts.last(), (QList<QVariant>{1, 2, 1}));

    // Zones 2 and 3 gone (one run), zone 1 changed, two new ones; the panel comes online.
    QSignalSpy removed(&model, &Model::rowsRemoved);
    // Created after the first fill, so the spies count the second snapshot alone. Zone IDs go from
    // 81, 82, 83, 84 to 81, 84, 85, 86: one removal covers 82 and 83, one insertion covers 85 and
    // 86.
    QSignalSpy inserted(&model, &Model::rowsInserted);
    home.bOnline = true;
    home.vecZones = {
        Element(81, 1, "Door", EElementState::kAlarm), Element(84, 4, "Loft", EElementState::kNormal),
        Element(85, 5, "Cellar", EElementState::kNormal), Element(86, 6, "Shed", EElementState::kOther)};
    // An element in the state kOther shows this text in its state column, hence "Shed Tamper"
    // below.
    home.vecZones.back().strOtherState = QStringLiteral("Tamper");
    model.ApplyPanel(home);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    const QModelIndex zones = model.index(1, 0, model.PanelIndex(7));
    QStringList listZones;
    for (int iRow = 0; iRow < model.rowCount(zones); ++iRow)
        listZones << model.index(iRow, Model::kColumnName, zones).data().toString() + QLatin1Char(' ') +
                         model.index(iRow, Model::kColumnState, zones).data().toString();
    QCOMPARE(listZones, (QStringList{"Door Alarm", "Loft Normal", "Cellar Normal", "Shed Tamper"}));
    // With 82 and 83 gone, zone 85 stands third, at row 2.
    QCOMPARE(model.ElementIndex(Model::kKindZone, 7, 85).row(), 2);
    // Garage is the second area, so its sibling is asked for in row 1. The changed zones left its
    // state alone.
    QCOMPARE(model.ElementIndex(Model::kKindArea, 7, 72).sibling(1, Model::kColumnState).data().toString(),
             QStringLiteral("Armed"));
    // Home is online now but its stream is not open: two online, two panels, still one stream. Its
    // state therefore reads just "Online".
    QCOMPARE(counts.last(), (QList<QVariant>{2, 2, 1}));
    QCOMPARE(model.PanelIndex(7).sibling(0, Model::kColumnState).data().toString(), QStringLiteral("Online"));

    // The same snapshot again changes nothing.
    QSignalSpy changed(&model, &Model::dataChanged);
    model.ApplyPanel(home);
    QCOMPARE(changed.count(), 0);

    model.RemovePanel(7);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.PanelIndex(7).isValid());
    // Shop moves up from row 1 to row 0, and the lookup by ID has to follow.
    QCOMPARE(model.PanelIndex(9).row(), 0);
    QCOMPARE(counts.last(), (QList<QVariant>{1, 1, 1}));
}

void tst_HostWindow::alarmListKeepsTheNewest()
{
    // The list holds five rows at most.
    CAlarmListModel model(5);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Builds a batch in order of arrival, oldest first, with the running number as the event text,
    // so the texts show which rows survived and in what order.
    const auto fnBatch = [](int iFrom, int iCount)
    {
        std::vector<CAlarmListModel::SRow> vecRows;
        for (int i = iFrom; i < iFrom + iCount; ++i)
            vecRows.push_back({i, QString(), QString(), QString::number(i), QString()});
        return vecRows;
    };
    const auto fnEvents = [&model]
    {
        QStringList listEvents;
        for (int iRow = 0; iRow < model.rowCount(); ++iRow)
            listEvents << model.index(iRow, CAlarmListModel::kColumnEvent).data().toString();
        return listEvents;
    };
    QSignalSpy inserted(&model, &CAlarmListModel::rowsInserted);
    model.AddBatch(fnBatch(1, 3));
    QCOMPARE(fnEvents(), (QStringList{"3", "2", "1"}));
    // Adds 4 to 7 to a list of three: seven rows for five places, so 1 and 2 drop out at the
    // bottom.
    model.AddBatch(fnBatch(4, 4));
    QCOMPARE(fnEvents(), (QStringList{"7", "6", "5", "4", "3"}));
    // Each batch is announced as one insertion, however many rows it brings.
    QCOMPARE(inserted.count(), 2);
    // A batch larger than the list: its newest only.
    model.AddBatch(fnBatch(10, 8));
    // Of 10 to 17 the five newest stay, and nothing of the earlier batches is left.
    QCOMPARE(fnEvents(), (QStringList{"17", "16", "15", "14", "13"}));
}

void tst_HostWindow::demoPanelsComeOnline()
{
    // For a panel row this role tells whether the panel is online. Both lookups are repeated on
    // every try, since rows may appear or move while waiting.
    QTRY_VERIFY_WITH_TIMEOUT(PanelRow(QStringLiteral("DEMO0001")).data(Model::kRoleState).toBool() &&
                                 PanelRow(QStringLiteral("DEMO0002")).data(Model::kRoleState).toBool(),
                             kOnlineMs);
    const QModelIndex home = PanelRow(QStringLiteral("DEMO0001"));
    QCOMPARE(home.data().toString(), QStringLiteral("Home"));
    // The third panel stays offline in this scenario, which is why the count below reads 2 of 3.
    QVERIFY(!PanelRow(QStringLiteral("DEMO0003")).data(Model::kRoleState).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 3).isValid(),
                             kOnlineMs);
    QCOMPARE(ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 3).data().toString(),
             QStringLiteral("Kitchen window"));
    // Names and states may arrive at different times, so the states are polled even though the
    // zone's row already exists.
    QTRY_COMPARE(StateOf(ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 3)),
                 QStringLiteral("Bypassed"));
    QTRY_COMPARE(StateOf(ElementRow(QStringLiteral("DEMO0001"), Model::kKindArea, 2)),
                 QStringLiteral("Armed"));
    QTRY_COMPARE(StateOf(ElementRow(QStringLiteral("DEMO0001"), Model::kKindOutput, 2)),
                 QStringLiteral("On"));
    QCOMPARE(m_pWindow->OnlineText(), QStringLiteral("Panels online: 2 / 3"));
    // No notification tells of a stream that opened: the watcher's samples do.
    QTRY_COMPARE_WITH_TIMEOUT(m_pWindow->StreamsText(), QStringLiteral("Event streams open: 2"), kOnlineMs);

    // The page shows the same panels.
    auto* pTable = m_pPage->findChild<QAbstractItemView*>(QStringLiteral("m_pTableViewCorvaneDevice"));
    QVERIFY(pTable);
    QStringList listNames;
    for (int iRow = 0; iRow < pTable->model()->rowCount(); ++iRow)
        listNames << pTable->model()->index(iRow, 0).data().toString();
    // Sorted because the page's own row order is not what is tested here.
    listNames.sort();
    QCOMPARE(listNames, (QStringList{"Cabin", "Corner shop", "Home"}));
}

// Takes an arm command from the menu to the panel and back: the answer text, the new state in the
// tree, a later state sent by the cloud, and the alarm the panel raised.
void tst_HostWindow::armFromTheContextMenu()
{
    const QString strPanel = QStringLiteral("DEMO0001");
    QTRY_COMPARE_WITH_TIMEOUT(StateOf(ElementRow(strPanel, Model::kKindArea, 1)), QStringLiteral("Disarmed"),
                              kOnlineMs);
    // Its alarm comes over the event stream.
    QTRY_VERIFY_WITH_TIMEOUT(PanelRow(strPanel).data(Qt::DisplayRole).isValid() &&
                                 m_pWindow->StreamsText() == QStringLiteral("Event streams open: 2"),
                             kOnlineMs);
    std::unique_ptr<QMenu> pMenu = m_pWindow->CreateTreeMenu(ElementRow(strPanel, Model::kKindArea, 1));
    QVERIFY(pMenu);
    QAction* pArm = FindAction(*pMenu, QStringLiteral("Arm"));
    QVERIFY(pArm && pArm->menu());
    QVERIFY(FindAction(*pMenu, QStringLiteral("Disarm")));
    // "Arm" opens a submenu with the modes, so the action has to be looked up there.
    QAction* pMode = FindAction(*pArm->menu(), QStringLiteral("Mode 0"));
    QVERIFY(pMode);
    pMode->trigger();
    // The answer text is set by the time trigger returns; the area's state follows later from the
    // panel.
    QCOMPARE(m_pWindow->AnswerText(), QStringLiteral("Armed area 1 of DEMO0001 (mode 0)"));
    QTRY_COMPARE_WITH_TIMEOUT(StateOf(ElementRow(strPanel, Model::kKindArea, 1)), QStringLiteral("Armed"),
                              20000);

    // A pass of data is told as it starts; its area list, which follows, tells nothing of its own
    // (the state word alone changed). The panel's connection stays open for a while after a
    // command, so the cloud can send such a pass now, one message at a time.
    QCOMPARE(m_pCloud->ExecuteControlLine(QStringLiteral(
                 R"(raw-data DEMO0001 {"msg":"data","type":"panel","Panel":"Home, again","Areas":2})")),
             QStringLiteral("ok"));
    // The tool tip shows the name that message carried, so this proves the first message has been
    // taken in before the second is sent.
    QTRY_VERIFY_WITH_TIMEOUT(
        PanelRow(strPanel).data(Qt::ToolTipRole).toString().startsWith(QLatin1String("Home, again")), 10000);
    // Area 1 comes back as "Unset", which the tree must show as "Disarmed" although no
    // notification names the area.
    QCOMPARE(m_pCloud->ExecuteControlLine(
                 QStringLiteral(R"(raw-data DEMO0001 {"msg":"data","type":"area","isnew":1,"Detail":[)"
                                R"({"N":"House","R":1,"S":"Unset"},{"N":"Garage","R":2,"S":"Set"}]})")),
             QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(StateOf(ElementRow(strPanel, Model::kKindArea, 1)), QStringLiteral("Disarmed"),
                              10000);

    // The panel's alarm of it, named.
    const CAlarmListModel& alarms = m_pWindow->AlarmModel();
    // Searches the whole list, since other alarms may have arrived above the one wanted. The panel
    // is listed under "Home", not under the name the raw message gave it.
    const auto fnArmedListed = [&]
    {
        for (int iRow = 0; iRow < alarms.rowCount(); ++iRow)
        {
            if (alarms.Row(iRow).strPanel == QLatin1String("Home") &&
                alarms.Row(iRow).strEvent.startsWith(QLatin1String("Armed")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fnArmedListed(), 20000);

    // Panels and their groups have menus of their own; a group has none.
    pMenu = m_pWindow->CreateTreeMenu(PanelRow(strPanel));
    QVERIFY(pMenu);
    for (const char* szText : {"Log in", "Log out", "Fetch event log", "Alarm guard on", "Alarm guard off",
                               "Linkage settings...", "Connection timeline..."})
        QVERIFY2(FindAction(*pMenu, QLatin1String(szText)), szText);
    // Row 0 under a panel is a group row, for which no menu is made.
    QVERIFY(!m_pWindow->CreateTreeMenu(m_pWindow->TreeModel().index(0, 0, PanelRow(strPanel))));
}

void tst_HostWindow::refusalShowsTheHostsErrorText()
{
    // The cloud refuses the cabin's panel (not polling): it is never online, so it has no event log
    // to give, and the plug-in says no without a reason of its own.
    const QModelIndex cabin = PanelRow(QStringLiteral("DEMO0003"));
    QVERIFY(cabin.isValid());
    // Set up before the trigger, because the refusal is shown within that call and its text is
    // checked right after it.
    QSignalSpy shown(UiDataController::CInformationMgr::Instance(),
                     &UiDataController::CInformationMgr::SignalLastErrorShown);
    std::unique_ptr<QMenu> pMenu = m_pWindow->CreateTreeMenu(cabin);
    QVERIFY(pMenu);
    FindAction(*pMenu, QStringLiteral("Fetch event log"))->trigger();
    QCOMPARE(m_pWindow->AnswerText(),
             QStringLiteral("Fetching the event log of DEMO0003 failed: The panel is not online."));
    // Shown exactly once, with the same reason that ends the window's answer text.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("The panel is not online."));
}

void tst_HostWindow::renamedZoneShowsItsNewName()
{
    // A rename is told to the zone's own observers only.
    const QModelIndex door = ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 1);
    QVERIFY(door.isValid());
    // Goes to the zone directly, past the window, so the tree can learn of the new name only
    // through the window's own observing.
    CHeldDelegate<nolvek::IAbstractCorvaneZone> zone(
        m_pManager, m_pManager->GetZoneByID(door.data(Model::kRoleId).toUInt()));
    QVERIFY(zone);
    QVERIFY(zone->Rename("Front door (oak)"));
    QTRY_COMPARE(ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 1).data().toString(),
                 QStringLiteral("Front door (oak)"));
    // A second rename shows that the tree goes on following the zone after the first change.
    QVERIFY(zone->Rename("Front door"));
    QTRY_COMPARE(ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 1).data().toString(),
                 QStringLiteral("Front door"));
}

void tst_HostWindow::zoneLinkageIsWrittenBack()
{
    const QModelIndex zone = ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 2);
    QVERIFY(zone.isValid());
    // The ID is kept instead of the index, because the model may change while the dialog is open
    // and the zone is needed again afterwards.
    const nolvek::ID idZone = zone.data(Model::kRoleId).toUInt();
    std::unique_ptr<QMenu> pMenu = m_pWindow->CreateTreeMenu(zone);
    QVERIFY(pMenu);
    FindAction(*pMenu, QStringLiteral("Linkage settings..."))->trigger();
    // The dialog is not modal: trigger returns at once and the dialog is found as a child of the
    // window.
    auto* pDialog = m_pWindow->findChild<CLinkageDialog*>();
    QVERIFY(pDialog);
    QTRY_VERIFY(pDialog->isVisible());
    QCOMPARE(pDialog->Forms().size(), size_t(1));
    // A reference into the dialog: the form and its widgets are gone once the dialog is, so
    // nothing below the wait for its end uses them.
    const CLinkageDialog::SForm& form = pDialog->Forms().front();
    QCOMPARE(form.iType, CLinkageDialog::kZoneEventType);
    QVERIFY(form.bRead);

    // A camera list that is not one stays in the dialog, unwritten.
    form.pCameras->setText(QStringLiteral("4, two"));
    // "two" is not a number, so accept has to keep the dialog open and show the error label.
    pDialog->accept();
    QVERIFY(pDialog->isVisible());
    QVERIFY(!pDialog->ErrorLabel()->isHidden());

    form.pSound->setChecked(true);
    form.pSoundId->setValue(12);
    form.pVideo->setChecked(true);
    form.pWall->setChecked(false);
    form.pCameras->setText(QStringLiteral("4, 2"));
    pDialog->accept();
    // The closed dialog is deleted a little later by the event loop, hence the polling.
    QTRY_VERIFY(!m_pWindow->findChild<CLinkageDialog*>());

    // Read back through a delegate of its own, so the values come from the plug-in and not from
    // the dialog's widgets.
    CHeldDelegate<nolvek::IAbstractCorvaneZone> delegate(m_pManager, m_pManager->GetZoneByID(idZone));
    QVERIFY(delegate);
    nolvek::ZoneEventConfig config;
    QVERIFY(delegate->GetEventConfig(config, CLinkageDialog::kZoneEventType));
    QVERIFY(config.TriggerAlarmSound);
    QCOMPARE(config.AlarmSoundID, 12);
    QVERIFY(config.TriggerVideo);
    QVERIFY(!config.TriggerTVWall);
    // The cameras keep the order in which they were typed: "4, 2" is stored as 4, 2 and not
    // sorted.
    QCOMPARE(config.CameraIDs, (std::vector<int32_t>{4, 2}));

    // Opened again, the dialog reads what was written.
    CLinkageDialog again(m_pManager, CLinkageDialog::EScope::kZone, idZone, QStringLiteral("Hall"));
    QCOMPARE(again.Forms().front().pCameras->text(), QStringLiteral("4, 2"));
    QCOMPARE(again.Forms().front().pSoundId->value(), 12);
}

void tst_HostWindow::eventLogAndTimelineShow()
{
    std::unique_ptr<QMenu> pMenu = m_pWindow->CreateTreeMenu(PanelRow(QStringLiteral("DEMO0001")));
    QVERIFY(pMenu);
    FindAction(*pMenu, QStringLiteral("Fetch event log"))->trigger();
    // The fetch answers twice: at once that the panel was asked, then, when the log has arrived,
    // with a dialog and a new answer text.
    QCOMPARE(m_pWindow->AnswerText(), QStringLiteral("Asked DEMO0001 for its event log"));
    QTRY_VERIFY_WITH_TIMEOUT(m_pWindow->findChild<CLinesDialog*>(QStringLiteral("CEventLogDialog")), 20000);
    auto* pLog = m_pWindow->findChild<CLinesDialog*>(QStringLiteral("CEventLogDialog"));
    QVERIFY(pLog->isVisible());
    QCOMPARE(pLog->windowTitle(), QStringLiteral("Event log of Home (DEMO0001)"));
    QVERIFY(!pLog->Lines().isEmpty());
    QVERIFY2(m_pWindow->AnswerText().startsWith(QLatin1String("Event log of Home (DEMO0001): ")),
             qPrintable(m_pWindow->AnswerText()));
    pLog->close();

    FindAction(*pMenu, QStringLiteral("Connection timeline..."))->trigger();
    // Unlike the event log, the timeline needs no reply from the panel, so its dialog is there as
    // soon as trigger returns.
    auto* pTimeline = m_pWindow->findChild<CLinesDialog*>(QStringLiteral("CTimelineDialog"));
    QVERIFY(pTimeline);
    const QStringList listLines = pTimeline->Lines();
    QVERIFY(!listLines.isEmpty());
    QVERIFY2(listLines.first().startsWith(QLatin1String("timeline ")), qPrintable(listLines.first()));
    // The panel has been online with its stream open in the tests before, so its timeline must
    // have such a line.
    QVERIFY2(listLines.join(QLatin1Char('\n')).contains(QLatin1String(" online stream open ")),
             qPrintable(listLines.join(QLatin1Char('\n'))));
    pTimeline->close();
}

void tst_HostWindow::alarmsAreListedWithTheirNames_data()
{
    // The raw text comes first, then what the list must show for it: panel name, zone name and
    // event.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("event");

    // Filled with the demo panel's row and zone IDs in the test.
    QTest::newRow("zone event") << "%1_1_%2#Alarm_Burglary_1715940672"
                                << "Home"
                                << "Hall"
                                << "Alarm: Burglary";
    // The detail itself holds an underscore and a '#'. Splitting at the first '#', then at the
    // first and the last underscore after it, leaves "Panic" and "Keypad_1 by #2". No zone is
    // named, so that column stays empty.
    QTest::newRow("other source") << "%1_0_-1#Panic_Keypad_1 by #2_4294967295"
                                  << "Home" << QString() << "Panic: Keypad_1 by #2";
    // IDs that match no panel or zone are shown as the numbers they are, so the alarm is still
    // listed.
    QTest::newRow("unknown IDs stay numbers") << "999999_1_888888#Alarm_Smoke_1715940672"
                                              << "999999"
                                              << "888888"
                                              << "Alarm: Smoke";
    // Text that does not parse is kept whole as the event, with panel and zone left empty.
    QTest::newRow("not an alarm text")
        << "garbage without a mark" << QString() << QString() << "garbage without a mark";
}

void tst_HostWindow::alarmsAreListedWithTheirNames()
{
    QFETCH(QString, text);
    QFETCH(QString, panel);
    QFETCH(QString, zone);
    QFETCH(QString, event);
    const QModelIndex home = PanelRow(QStringLiteral("DEMO0001"));
    const QModelIndex hall = ElementRow(QStringLiteral("DEMO0001"), Model::kKindZone, 2);
    QVERIFY(home.isValid() && hall.isValid());
    // Texts with %2 also hold %1, so this case is tested first. Each arg call replaces the lowest
    // marker left: first the panel's ID, then the zone's. Texts without markers stay as they are.
    if (text.contains(QLatin1String("%2")))
        text = text.arg(home.data(Model::kRoleId).toUInt()).arg(hall.data(Model::kRoleId).toUInt());
    else if (text.contains(QLatin1String("%1")))
        text = text.arg(home.data(Model::kRoleId).toUInt());

    // From another thread, as a host's alarm callback may run.
    std::thread poster([&] { m_pWindow->PostAlarm(text.toUtf8()); });
    // The thread reads the text by reference, so it is joined before the text is used again.
    poster.join();
    const CAlarmListModel& alarms = m_pWindow->AlarmModel();
    // PostAlarm came from another thread, so the row appears only when this thread's event loop
    // has run. The raw text is compared because an alarm of a panel may be on top instead.
    QTRY_VERIFY(alarms.rowCount() > 0 && alarms.Row(0).strRaw == text);
    QCOMPARE(alarms.Row(0).strPanel, panel);
    QCOMPARE(alarms.Row(0).strZone, zone);
    QCOMPARE(alarms.Row(0).strEvent, event);
    QVERIFY(!alarms.index(0, CAlarmListModel::kColumnReceived).data().toString().isEmpty());
}

void tst_HostWindow::screenshotIsTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder "shots" does not exist yet, so saving has to create it.
    const QString strFile = dir.filePath(QStringLiteral("shots/window.png"));
    QString strError;
    QVERIFY2(m_pWindow->SaveScreenshot(strFile, strError), qPrintable(strError));
    QImage image(strFile);
    QVERIFY(!image.isNull());
    // The image is in device pixels: a window of 800 by 600 at a ratio of 1.5 gives 1200 by 900.
    QCOMPARE(image.size(), m_pWindow->size() * m_pWindow->devicePixelRatioF());
    // A file that cannot be written is said so.
    QVERIFY(!m_pWindow->SaveScreenshot(QStringLiteral("/proc/nolvek/window.png"), strError));
    QVERIFY(!strError.isEmpty());
}

void tst_HostWindow::panelLoggedOutAndInAgain()
{
    // A second window without the watcher's samples: what no notification tells (online at the end
    // of the pass, the stream a moment later) its tree learns by following the panel on its way.
    CHostWindow other(m_pManager, nullptr, nullptr);
    // Finds the panel by its ID in the given window's tree and gives its state text, or an empty
    // string when it is not listed.
    const auto fnState = [](const CHostWindow& window)
    {
        const Model& model = window.TreeModel();
        for (int iRow = 0; iRow < model.rowCount(); ++iRow)
        {
            const QModelIndex index = model.index(iRow, Model::kColumnState);
            if (index.data(Model::kRolePanelId).toString() == QLatin1String("DEMO0002"))
                return index.data().toString();
        }
        return QString();
    };
    // Not polled: a new window shows the panels that are there already, with their present state.
    QCOMPARE(fnState(other), QStringLiteral("Online, stream open"));

    std::unique_ptr<QMenu> pMenu = other.CreateTreeMenu(other.TreeModel().index(1, 0));
    QVERIFY(pMenu);
    // Confirms that row 1, for which the menu was made, is the panel meant.
    QCOMPARE(other.TreeModel().index(1, 0).data(Model::kRolePanelId).toString(), QStringLiteral("DEMO0002"));
    FindAction(*pMenu, QStringLiteral("Log out"))->trigger();
    QCOMPARE(other.AnswerText(), QStringLiteral("Logged out DEMO0002"));
    QTRY_COMPARE(fnState(other), QStringLiteral("Offline"));
    // The first window must follow as well, though the command was given in the other one.
    QTRY_COMPARE(fnState(*m_pWindow), QStringLiteral("Offline"));
    QCOMPARE(other.OnlineText(), QStringLiteral("Panels online: 1 / 3"));

    // The menu made before the log-out still serves: its actions belong to the panel, not to the
    // state it had then.
    FindAction(*pMenu, QStringLiteral("Log in"))->trigger();
    QCOMPARE(other.AnswerText(), QStringLiteral("Logging in DEMO0002"));
    // Waits for the stream too, not just for "Online", since the stream opens a moment after the
    // panel comes online.
    QTRY_COMPARE_WITH_TIMEOUT(fnState(other), QStringLiteral("Online, stream open"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fnState(*m_pWindow), QStringLiteral("Online, stream open"), 30000);
    QCOMPARE(other.StreamsText(), QStringLiteral("Event streams open: 2"));
}

// Runs last, because the panel it deletes is needed by the tests before it.
void tst_HostWindow::panelDeletedFromThePage()
{
    const QModelIndex shop = PanelRow(QStringLiteral("DEMO0002"));
    QVERIFY(shop.isValid());
    const int iPanelsBefore = m_pWindow->TreeModel().rowCount();
    auto* pTable = m_pPage->findChild<QAbstractItemView*>(QStringLiteral("m_pTableViewCorvaneDevice"));
    QVERIFY(pTable);
    int iRow = -1;
    // The page's row is found by name, since its order need not be that of the tree.
    for (int i = 0; i < pTable->model()->rowCount(); ++i)
    {
        if (pTable->model()->index(i, 0).data().toString() == QLatin1String("Corner shop"))
            iRow = i;
    }
    QVERIFY(iRow >= 0);
    // A linkage dialog open on one of its zones while it goes.
    const QModelIndex entrance = ElementRow(QStringLiteral("DEMO0002"), Model::kKindZone, 1);
    QVERIFY(entrance.isValid());
    // Opened and read while the zone still exists; it is used again after the panel has gone.
    CLinkageDialog linkage(m_pManager, CLinkageDialog::EScope::kZone, entrance.data(Model::kRoleId).toUInt(),
                           QStringLiteral("Entrance"));
    QVERIFY(linkage.Forms().front().bRead);

    // The delete button works on the selected row, so the selection comes before the check that
    // the button is enabled.
    pTable->selectionModel()->select(pTable->model()->index(iRow, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto* pDelete = m_pPage->findChild<QPushButton*>(QStringLiteral("m_pBtnDel"));
    QVERIFY(pDelete && pDelete->isEnabled());
    // Set up before the click, which returns only after the question has been answered.
    CNextModal<NolvekGUIToolkit::CWarningDlg> confirm([](NolvekGUIToolkit::CWarningDlg* pDialog)
                                                      { pDialog->GetConfirmBtn()->click(); });
    QTest::mouseClick(pDelete, Qt::LeftButton);
    QVERIFY(confirm.Ran());

    QTRY_VERIFY_WITH_TIMEOUT(!PanelRow(QStringLiteral("DEMO0002")).isValid(), 20000);
    QCOMPARE(m_pWindow->TreeModel().rowCount(), iPanelsBefore - 1);
    // Home is online and Cabin is not, so one of the two panels left counts as online.
    QTRY_COMPARE(m_pWindow->OnlineText(), QStringLiteral("Panels online: 1 / 2"));
    QCOMPARE(m_pWindow->TreeFeed().GetPanelCount(), iPanelsBefore - 1);
    // The window carries on with the others.
    QVERIFY(m_pWindow->CreateTreeMenu(PanelRow(QStringLiteral("DEMO0001"))));

    // The zone's own delegate refuses the change, and says why.
    linkage.Forms().front().pEmail->setChecked(true);
    // The ticked box gives Apply a change to write. With the zone gone it must return false and
    // name the event type and the reason in the label.
    QVERIFY(!linkage.Apply());
    QCOMPARE(linkage.ErrorLabel()->text(),
             QStringLiteral("The settings of event type 6500 were not saved: %1")
                 .arg(UiDataController::CPublicClientController::GetErrorInfoForOffLineByCode(0, 2)));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(tst_HostWindow)
#include "tst_hostwindow.moc"

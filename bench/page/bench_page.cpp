// bench_page: what the management page costs at the limit of 256 panels.
//
// - page_model_build: the page's table model (CCorvaneDeviceMgrModel: one row model per panel under
//   the combined model, every cell read from its panel) built for 256 registered panels, against a
//   bare QStandardItemModel given the same 256 x 4 items with the same values and roles.
// - page_search_keystroke: one keystroke in the search field over those 256 rows: the page's proxy
//   takes the new text as its custom filter and filters again (what OnSearchDev does), against a
//   bare QSortFilterProxyModel over the bare model filtering every column for the same fixed
//   string. The keystrokes type "panel 12" and erase it again, so every one changes the rows shown.
// - page_ui_stall: the page shown (offscreen) while 256 panels of 8 areas, 64 zones and 8 outputs
//   are added one per pass of the event loop (CreateDevice, Connect) and take their first passes
//   against the simulator on loopback, until every row shows its panel online: the longest gap
//   between two ticks of a 1 ms timer on the user-interface thread. Target: under 16 ms. The
//   same run without a page is the bare figure.
//
// After the table, one line per figure for scripts (medians for the first two, the worst run for
// the stall):
//   RESULT page_model_build <us> us bare <us> us ratio <r>
//   RESULT page_search_keystroke <us> us bare <us> us ratio <r>
//   RESULT page_ui_stall <ms> ms bare <ms> ms ratio <r>
//
// Usage: bench_page [runs]   (default 3)
//        bench_page --smoke  (8 panels, one run: only shows that everything works)
//        bench_page --model  (the model and the search only, for a profiler)

#include "BenchCloud.h"
#include "BenchDatabase.h"
#include "BenchLoop.h"
#include "BenchMedian.h"
#include "BenchPanels.h"
#include "ServerThread.h"
#include "UiStallWatch.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/panel/CorvaneDevice.h"
#include "ui/CorvaneDeviceMgrFrame.h"
#include "ui/CorvaneDeviceMgrModel.h"
#include "ui/ItemRoles.h"

#include <NolvekGUIToolkit/MutilColumnFilterProxyModel.h>
#include <NolvekGUIToolkit/StringConvert.h>
#include <UiDataController/DeviceIcon.h>
#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>
#include <homectrl/HomeControl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;

namespace
{

constexpr int kAreas = 8;
constexpr int kZones = 64;
constexpr int kOutputs = 8;
constexpr double kFrameMs = 16;
constexpr int kWaitMs = 180000;
const char* const kTyped = "panel 12";

using DeviceRef = CCorvaneDeviceManager::DeviceRef;

using BenchPanels::Manager;
using BenchPanels::SettingsOf;

// The bare limit: the same cells, filled as plainly as Qt allows.
std::unique_ptr<QStandardItemModel> BuildBare(const std::vector<DeviceRef>& vecPanels)
{
    auto pModel = std::make_unique<QStandardItemModel>(0, 4);
    const QIcon iconOffline = UiDataController::CDeviceIcon::DeviceIcon(
        QStringLiteral(":/Nolvek/Icon/Images/Public/Icon/NetworkOffline.png"));
    for (const DeviceRef& srPanel : vecPanels)
    {
        QList<QStandardItem*> listRow;
        auto* pName = new QStandardItem(NolvekGUIToolkit::ConvertToUnicode(srPanel->GetName()));
        pName->setData(static_cast<uint>(srPanel->GetID()), kRoleDeviceID);
        pName->setData(srPanel->GetReservedNo(), kRoleReservedNo);
        listRow << pName << new QStandardItem(NolvekGUIToolkit::ConvertToUnicode(srPanel->GetPanelText()))
                << new QStandardItem(
                       NolvekGUIToolkit::ConvertToUnicode(srPanel->GetLoginSettings().LoginAddress));
        auto* pState = new QStandardItem(iconOffline, QString());
        pState->setData(QStringLiteral("1"), kRoleNetStateSortKey);
        listRow << pState;
        for (QStandardItem* pItem : listRow)
            pItem->setEditable(false);
        pModel->appendRow(listRow);
    }
    return pModel;
}

struct SBuildAndSearch
{
    double dBuildUs = 0, dBareBuildUs = 0, dKeystrokeUs = 0, dBareKeystrokeUs = 0;
};

// Every keystroke of typing kTyped and erasing it again.
std::vector<QString> Keystrokes()
{
    std::vector<QString> vec;
    const QString strTyped = QLatin1String(kTyped);
    for (int i = 1; i <= strTyped.size(); ++i)
        vec.push_back(strTyped.left(i));
    for (int i = strTyped.size() - 1; i >= 0; --i)
        vec.push_back(strTyped.left(i));
    return vec;
}

SBuildAndSearch MeasureBuildAndSearch(const std::vector<DeviceRef>& vecPanels, int iRepeats)
{
    std::vector<double> vecBuild, vecBare, vecKey, vecBareKey;
    const std::vector<QString> vecKeys = Keystrokes();
    for (int iRepeat = 0; iRepeat < iRepeats; ++iRepeat)
    {
        // The two builds take turns at going first: the first one of a repeat finds the memory the
        // last repeat gave back, the second one more of its own.
        QElapsedTimer clock;
        std::unique_ptr<CCorvaneDeviceMgrModel> pModel;
        std::unique_ptr<QStandardItemModel> pBare;
        const auto fnBuild = [&]
        {
            clock.restart();
            pModel = std::make_unique<CCorvaneDeviceMgrModel>(nullptr);
            vecBuild.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
        };
        const auto fnBuildBare = [&]
        {
            clock.restart();
            pBare = BuildBare(vecPanels);
            vecBare.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
        };
        if (iRepeat % 2 == 0)
        {
            fnBuild();
            fnBuildBare();
        }
        else
        {
            fnBuildBare();
            fnBuild();
        }
        if (pModel->rowCount() != static_cast<int>(vecPanels.size()) ||
            pBare->rowCount() != pModel->rowCount())
        {
            std::fprintf(stderr, "the page's model shows %d rows for %zu panels\n", pModel->rowCount(),
                         vecPanels.size());
            std::exit(1);
        }

        NolvekGUIToolkit::CMutilColumnFilterProxyModel proxy;
        proxy.setDynamicSortFilter(false);
        proxy.setSourceModel(pModel.get());
        QSortFilterProxyModel bareProxy;
        bareProxy.setDynamicSortFilter(false);
        bareProxy.setFilterKeyColumn(-1);
        bareProxy.setSourceModel(pBare.get());
        for (const QString& strText : vecKeys)
        {
            clock.restart();
            proxy.SetCoustomFilter(QRegExp(strText.trimmed(), Qt::CaseInsensitive, QRegExp::FixedString));
            proxy.setFilterRegExp(QRegExp());
            vecKey.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
            clock.restart();
            bareProxy.setFilterRegExp(QRegExp(strText.trimmed(), Qt::CaseInsensitive, QRegExp::FixedString));
            vecBareKey.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
            if (proxy.rowCount() != bareProxy.rowCount())
            {
                std::fprintf(stderr, "the page's search shows %d rows, the bare one %d for \"%s\"\n",
                             proxy.rowCount(), bareProxy.rowCount(), qPrintable(strText));
                std::exit(1);
            }
        }
        // Not measured: the model's end disconnects every panel.
        proxy.setSourceModel(nullptr);
        pModel.reset();
        Settle();
    }
    return SBuildAndSearch{Median(vecBuild), Median(vecBare), Median(vecKey), Median(vecBareKey)};
}

// Every panel has taken in its first pass and opened its stream; with a page, every row says so.
bool AllOnline(const std::vector<DeviceRef>& vecPanels, int iPanels, const CCorvaneDeviceMgrModel* pModel)
{
    if (vecPanels.size() != static_cast<size_t>(iPanels))
        return false;
    for (const DeviceRef& srPanel : vecPanels)
        if (!srPanel->IsSynchronised() || !srPanel->IsEventStreamOpen())
            return false;
    if (!pModel)
        return true;
    if (pModel->rowCount() != iPanels)
        return false;
    for (int iRow = 0; iRow < iPanels; ++iRow)
        if (pModel->index(iRow, 3).data(kRoleNetStateSortKey).toString() != QLatin1String("2"))
            return false;
    return true;
}

// The panels added one per pass of the event loop until all are online; the page (when there is
// one) shown all along. Exits the program when that fails.
double AddPanelsAndWatch(int iPanels, bool bWithPage)
{
    std::unique_ptr<CCorvaneDeviceMgrFrame> pPage;
    if (bWithPage)
    {
        pPage = std::make_unique<CCorvaneDeviceMgrFrame>(nullptr);
        pPage->resize(1092, 580);
        pPage->show();
    }
    BenchPanels::CPanelAdder adder(iPanels);
    std::vector<DeviceRef>& vecPanels = adder.Panels();
    CUiStallWatch watch;
    watch.Start();
    adder.Start();
    const CCorvaneDeviceMgrModel* pModel = pPage ? pPage->GetModel() : nullptr;
    const bool bDone =
        WaitFor([&] { return adder.Failed() || AllOnline(vecPanels, iPanels, pModel); }, kWaitMs);
    watch.Stop();
    if (adder.Failed() || !bDone)
    {
        std::fprintf(stderr, "the panels did not all come online%s (%zu added)\n",
                     bWithPage ? " on the page" : "", vecPanels.size());
        std::exit(1);
    }
    std::printf("  %s: longest stall %.2f ms, from %.0f ms after the first addition; %d gaps over %.0f ms\n",
                bWithPage ? "with the page" : "without a page", watch.LongestMs(), watch.LongestAtMs(),
                watch.GapsOver(kFrameMs), kFrameMs);
    pPage.reset();
    for (const DeviceRef& srPanel : vecPanels)
    {
        srPanel->Disconnect();
        Manager().DeleteDevice(srPanel->GetID());
    }
    vecPanels.clear();
    Settle();
    return watch.LongestMs();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.cloudsim=false"));
    const bool bSmoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const bool bModelOnly = argc > 1 && std::strcmp(argv[1], "--model") == 0;
    const int iRuns = bSmoke || bModelOnly ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    const int iPanels = bSmoke ? 8 : kPanels;
    qRegisterMetaType<HomeControl::Progress>();
    qRegisterMetaType<HomeControl::events>();

    CBenchHome home;
    if (!Manager().Load())
        return 1;

    // The model and the search over registered panels that never connect.
    std::vector<DeviceRef> vecPanels;
    for (int i = 1; i <= iPanels; ++i)
    {
        DeviceRef srPanel;
        if (!Manager().CreateDevice(srPanel, "Panel " + std::to_string(i), SettingsOf(i)))
            return 1;
        vecPanels.push_back(srPanel);
    }
    const SBuildAndSearch measured = MeasureBuildAndSearch(vecPanels, bSmoke ? 1 : (bModelOnly ? 200 : 15));
    if (bModelOnly)
    {
        std::printf("RESULT page_model_build %.1f us bare %.1f us ratio %.2f\n", measured.dBuildUs,
                    measured.dBareBuildUs, measured.dBuildUs / measured.dBareBuildUs);
        return 0;
    }
    for (const DeviceRef& srPanel : vecPanels)
        Manager().DeleteDevice(srPanel->GetID());
    vecPanels.clear();
    Settle();

    CServerThread serverThread;
    CloudSim::CScenarioBuilder builder;
    for (int i = 1; i <= iPanels; ++i)
        BenchPanels::AddToScenario(builder, i, kAreas, kZones, kOutputs);
    StartCloud(serverThread, builder.ToJson());
    std::vector<double> vecStall, vecBareStall;
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        vecBareStall.push_back(AddPanelsAndWatch(iPanels, false));
        vecStall.push_back(AddPanelsAndWatch(iPanels, true));
    }

    std::printf("\n%d panels:\n", iPanels);
    std::printf("  %-52s %10.1f us   bare %10.1f us   ratio %.2f (target within 3x)\n", "page model built",
                measured.dBuildUs, measured.dBareBuildUs, measured.dBuildUs / measured.dBareBuildUs);
    std::printf("  %-52s %10.1f us   bare %10.1f us   ratio %.2f (target within 3x)\n",
                "one search keystroke", measured.dKeystrokeUs, measured.dBareKeystrokeUs,
                measured.dKeystrokeUs / measured.dBareKeystrokeUs);
    for (int iRun = 0; iRun < iRuns; ++iRun)
        std::printf("  run %d: longest stall with the page %.2f ms, without %.2f ms (target under %.0f ms)\n",
                    iRun + 1, vecStall[iRun], vecBareStall[iRun], kFrameMs);
    const double dStall = *std::max_element(vecStall.begin(), vecStall.end());
    const double dBareStall = *std::max_element(vecBareStall.begin(), vecBareStall.end());
    std::printf("\n");
    std::printf("RESULT page_model_build %.1f us bare %.1f us ratio %.2f\n", measured.dBuildUs,
                measured.dBareBuildUs, measured.dBuildUs / measured.dBareBuildUs);
    std::printf("RESULT page_search_keystroke %.1f us bare %.1f us ratio %.2f\n", measured.dKeystrokeUs,
                measured.dBareKeystrokeUs, measured.dKeystrokeUs / measured.dBareKeystrokeUs);
    std::printf("RESULT page_ui_stall %.2f ms bare %.2f ms ratio %.2f\n", dStall, dBareStall,
                dStall / dBareStall);

    Manager().Unload();
    Settle();
    return 0;
}

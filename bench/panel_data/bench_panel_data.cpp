// bench_panel_data: what a panel costs to take in its data and forward its events, each figure
// printed beside the bare limit measured in the same run.
//
// - first_pass: the first full pass of a new panel (32 areas, 512 zones, 64 outputs) made by the
//   registry (CreateDevice): the panel's OnHomeControlData fed the pass's five messages as the
//   simulator sends them ("panel", the full "area", "input" and "output" lists, "user"), until
//   its notifications have been delivered; against parsing the same messages with QJsonDocument
//   and inserting the same rows (areas, zones with their one ZoneEvent 6500 row each, outputs)
//   with raw prepared statements in one transaction. Target: within 3x.
// - same_pass: the same five messages again on the now synchronised panel (nothing new), against
//   QJsonDocument::fromJson of them alone. Target: within 2x.
// - event_forward: alarm events per second from the client's socket to the host's alarm callback
//   (HomeControl, OnHomeControlEventsData, the zone lookup, the alarm text, the callback) for a
//   stored panel whose event stream is open on the simulator (on a thread of its own); the cloud
//   has handed every frame to its socket before the clock starts. Against one bare
//   QJsonDocument::fromJson of the same messages; ratio = bare rate / measured rate. Target:
//   within 2x. Each round of it is paired with a bare round run just before, and the ratio is the
//   median of the rounds' own ratios, so that a machine whose speed drifts does not move it.
//   Printed with it, not as RESULT lines: the client alone (socket to its signal, a counter in the
//   panel's place), the panel's slot alone fed the same messages, and the microseconds per event
//   of each step the slot takes (the scan of the message, the event time, the zone lookup, the
//   whole message read), each run alone, to show where a missed target goes; then the client's
//   own check of each frame (CCloudMessage::Parse) and the bare parse. Beside same_pass, likewise,
//   the panel's read of the five messages alone (CPanelDataMessage::Parse, items deferred).
//
// The messages are recorded once from the simulator through a bare HomeControl client, so both
// sides read exactly what the panel would be given. Every figure checks its result: the first pass
// must create every element with its rows, the second nothing, and every event must reach the
// callback as its alarm text; a failed check makes the program end with exit code 2 after the
// figures are printed.
//
// After the table, one line per figure for scripts:
//   RESULT first_pass <ms> ms bare <ms> ms ratio <r>
//   RESULT same_pass <ms> ms bare <ms> ms ratio <r>
//   RESULT event_forward <events/s> events/s bare <events/s> events/s ratio <bare / measured>
//
// Usage: bench_panel_data [repetitions]   (default 5; the best run of each pass figure is printed)
//        bench_panel_data --smoke         (a tiny panel, one run: only shows that everything works)

#include "BenchCloud.h"
#include "BenchDatabase.h"
#include "BenchLoop.h"
#include "BenchMedian.h"
#include "ServerThread.h"
#include "logical/CorvaneDeviceManager.h"
#include "logical/messages/PanelDataMessage.h"
#include "logical/messages/PanelEventMessage.h"
#include "logical/messages/PanelEventScanner.h"
#include "logical/panel/CorvaneDevice.h"

#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>
#include <homectrl/CloudMessage.h>
#include <homectrl/HomeControl.h>

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>
#include <TestCertificates.h>

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace Bench;

namespace
{

// The new panel of the passes, and the stored panel 1 of FillDatabase whose zones the events name.
const char* const kNewPanel = "PANEL-NEW";
const char* const kNewAppPassword = "app-password-new";
const char* const kNewUserCode = "code-new";
const char* const kStoredPanel = "PANEL-1";
const nolvek::ID kStoredPanelID = 1;
// The bare side's rows: a panel ID and row IDs no plug-in row has.
const int kBareDeviceID = 900000;
const int kBareFirstRowID = 10000000;

struct CSizes
{
    int iAreas = kAreasPerPanel;
    int iZones = kZonesPerPanel;
    int iOutputs = kOutputsPerPanel;
    int iRepetitions = 5;
    int iEvents = 20000;
};

CCorvaneDeviceManager& Manager()
{
    return *CCorvaneDeviceManager::Instance();
}

Base::CMessageLoopForNotify& NotifyLoop()
{
    return *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

DeviceLoginSettings NewPanelSettings()
{
    DeviceLoginSettings settings;
    settings.LoginAddress = kNewPanel;
    settings.UserName = "user-new";
    settings.UserPwd = kNewUserCode;
    settings.LoginServerID = kNewAppPassword;
    return settings;
}

// The five messages of a full pass, exactly as HomeControl hands them to a panel.
bool RecordPass(std::vector<QByteArray>& vecOut)
{
    const DeviceLoginSettings settings = NewPanelSettings();
    QJsonObject details = CCorvaneDevice::MakeConnectionDetails(settings, QStringLiteral("bench"));
    HomeControl client;
    client.setConnectionDetails(details);
    bool bFailed = false;
    QObject::connect(&client, &HomeControl::dataFromPanel, [&](QByteArray& data) { vecOut.push_back(data); });
    QObject::connect(&client, &HomeControl::cloudProgress,
                     [&](HomeControl::Progress e) {
                         bFailed =
                             bFailed || e == HomeControl::disconnected || e >= HomeControl::errorAccessDenied;
                     });
    if (!client.connectToPanel() || !WaitFor([&] { return vecOut.size() == 5 || bFailed; }) || bFailed)
        return false;
    client.closeCloud();
    return QJsonDocument::fromJson(vecOut.back()).object().value(QLatin1String("type")).toString() ==
           QLatin1String("user");
}

int64_t CountRows(CRawDatabase& raw, const std::string& strSql)
{
    sqlite3_stmt* pStmt = raw.Prepare(strSql.c_str());
    const int64_t iCount = sqlite3_step(pStmt) == SQLITE_ROW ? sqlite3_column_int64(pStmt, 0) : -1;
    sqlite3_finalize(pStmt);
    return iCount;
}

// What a panel holds: its elements, and its rows in the four tables a pass writes.
struct CPanelCounts
{
    size_t nAreas = 0, nZones = 0, nOutputs = 0;
    int64_t iAreaRows = 0, iZoneRows = 0, iZoneEventRows = 0, iOutputRows = 0;

    bool operator==(const CPanelCounts& o) const
    {
        return nAreas == o.nAreas && nZones == o.nZones && nOutputs == o.nOutputs &&
               iAreaRows == o.iAreaRows && iZoneRows == o.iZoneRows && iZoneEventRows == o.iZoneEventRows &&
               iOutputRows == o.iOutputRows;
    }
};

CPanelCounts CountsOf(CRawDatabase& raw, const CCorvaneDeviceManager::DeviceRef& srPanel)
{
    CPanelCounts counts;
    std::vector<CCorvaneDevice::AreaRef> vecAreas;
    std::vector<CCorvaneDevice::ZoneRef> vecZones;
    std::vector<CCorvaneDevice::OutputRef> vecOutputs;
    srPanel->CopyAreas(vecAreas);
    srPanel->CopyZones(vecZones);
    srPanel->CopyOutputs(vecOutputs);
    counts.nAreas = vecAreas.size();
    counts.nZones = vecZones.size();
    counts.nOutputs = vecOutputs.size();
    const std::string strID = std::to_string(srPanel->GetID());
    counts.iAreaRows = CountRows(raw, "SELECT COUNT(*) FROM SubSystem WHERE DeviceID = " + strID);
    counts.iZoneRows = CountRows(raw, "SELECT COUNT(*) FROM Zone WHERE DeviceID = " + strID);
    counts.iZoneEventRows =
        CountRows(raw, "SELECT COUNT(*) FROM ZoneEvent WHERE EventType = 6500 AND ZoneID IN "
                       "(SELECT ID FROM Zone WHERE DeviceID = " +
                           strID + ")");
    counts.iOutputRows = CountRows(raw, "SELECT COUNT(*) FROM AlarmOutput WHERE DeviceID = " + strID);
    return counts;
}

void PrintCounts(const char* szWhat, const CPanelCounts& c)
{
    std::fprintf(
        stderr,
        "  %s: %zu areas, %zu zones, %zu outputs; rows: %lld SubSystem, %lld Zone, %lld ZoneEvent 6500, "
        "%lld AlarmOutput\n",
        szWhat, c.nAreas, c.nZones, c.nOutputs, static_cast<long long>(c.iAreaRows),
        static_cast<long long>(c.iZoneRows), static_cast<long long>(c.iZoneEventRows),
        static_cast<long long>(c.iOutputRows));
}

// The panel's slot fed every message (each a copy, as the client's signal hands over its own
// buffer), then the notifications it posted delivered.
void FeedPass(const CCorvaneDeviceManager::DeviceRef& srPanel, const std::vector<QByteArray>& vecPass)
{
    for (const QByteArray& message : vecPass)
    {
        QByteArray data = message;
        srPanel->OnHomeControlData(data);
    }
    Base::WaitUntilLoopIdle(NotifyLoop());
}

// The bare first pass: parse every message, and insert each listed element's rows with prepared
// statements in one transaction (the rows removed again afterwards, outside the time).
double BareFirstPass(CRawDatabase& raw, const std::vector<QByteArray>& vecPass, size_t* pRows)
{
    size_t nRows = 0;
    const double dMs = Milliseconds(
        [&]
        {
            raw.Exec("BEGIN IMMEDIATE");
            sqlite3_stmt* pArea =
                raw.Prepare("INSERT INTO SubSystem (ID, DeviceID, No, Visible, Name) VALUES (?, ?, ?, 1, ?)");
            sqlite3_stmt* pZone =
                raw.Prepare("INSERT INTO Zone (ID, DeviceID, No, Name) VALUES (?, ?, ?, ?)");
            sqlite3_stmt* pZoneEvent =
                raw.Prepare("INSERT INTO ZoneEvent (ID, ZoneID, EventType, TriggerAlarmSound, "
                            "TriggerSendEmail, TriggerEMap, TriggerVideo, TriggerTVWall, AlarmSoundID) "
                            "VALUES (?, ?, 6500, 1, 1, 1, 1, 1, 6)");
            sqlite3_stmt* pOutput =
                raw.Prepare("INSERT INTO AlarmOutput (ID, DeviceID, No, Name) VALUES (?, ?, ?, ?)");
            int64_t iNextID = kBareFirstRowID;
            for (const QByteArray& message : vecPass)
            {
                const QJsonObject object = QJsonDocument::fromJson(message).object();
                const QString strType = object.value(QLatin1String("type")).toString();
                sqlite3_stmt* pInsert = strType == QLatin1String("area")     ? pArea
                                        : strType == QLatin1String("input")  ? pZone
                                        : strType == QLatin1String("output") ? pOutput
                                                                             : nullptr;
                if (!pInsert)
                    continue;
                const QJsonArray items = object.value(QLatin1String("Detail")).toArray();
                for (const QJsonValue& item : items)
                {
                    const QJsonObject element = item.toObject();
                    const std::string strName = element.value(QLatin1String("N")).toString().toStdString();
                    const int64_t iID = ++iNextID;
                    raw.Run(pInsert, {strName},
                            {iID, kBareDeviceID, element.value(QLatin1String("R")).toInt()});
                    ++nRows;
                    if (pInsert == pZone)
                    {
                        raw.Run(pZoneEvent, {}, {iID, iID});
                        ++nRows;
                    }
                }
            }
            for (sqlite3_stmt* pStmt : {pArea, pZone, pZoneEvent, pOutput})
                sqlite3_finalize(pStmt);
            raw.Exec("COMMIT");
        });
    const std::string strFirst = std::to_string(kBareFirstRowID);
    raw.Exec(("DELETE FROM SubSystem WHERE ID > " + strFirst).c_str());
    raw.Exec(("DELETE FROM Zone WHERE ID > " + strFirst).c_str());
    raw.Exec(("DELETE FROM ZoneEvent WHERE ID > " + strFirst).c_str());
    raw.Exec(("DELETE FROM AlarmOutput WHERE ID > " + strFirst).c_str());
    *pRows = nRows;
    return dMs;
}

double BareParse(const std::vector<QByteArray>& vecPass)
{
    return Milliseconds(
        [&]
        {
            uint64_t iSum = 0;
            for (const QByteArray& message : vecPass)
                iSum += QJsonDocument::fromJson(message).object().size();
            g_iSink = iSum;
        });
}

// The panel's read of the pass alone, as its slot reads it.
double PassRead(const std::vector<QByteArray>& vecPass)
{
    return Milliseconds(
        [&]
        {
            uint64_t iSum = 0;
            for (const QByteArray& message : vecPass)
                iSum +=
                    CPanelDataMessage::Parse(message, CPanelDataMessage::EItems::kDeferred).GetItems().size();
            g_iSink = iSum;
        });
}

// The host's alarm callback: counts the calls and keeps the first text.
struct CAlarmCounter
{
    int iCalls = 0;
    QByteArray firstText;

    static int OnAlarm(long lCommand, void*, char* pBuffer, unsigned long uLength, void* pUser)
    {
        auto* pCounter = static_cast<CAlarmCounter*>(pUser);
        if (lCommand == 100 && pCounter->iCalls++ == 0)
            pCounter->firstText = QByteArray(pBuffer, static_cast<int>(uLength));
        return 1;
    }
};

// One "events" batch of one zone event per message, as the cloud streams them.
QStringList EventMessages(int iEvents)
{
    QStringList listTexts;
    listTexts.reserve(iEvents);
    for (int i = 0; i < iEvents; ++i)
        listTexts.append(QStringLiteral(R"({"msg":"events","count":1,"detail":[{"dt":"01/02/24 10:11:%1",)"
                                        R"("t":"Burglary","input":{"e":"Alarm","r":"%2"}}]})")
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % (kZonesPerPanel - 1)));
    return listTexts;
}

// The stored panel's event stream opened on the simulator: logged in, its pass taken in (or, while
// no parser takes it, marked as ended), switched to the stream by the panel's own timers.
bool OpenEventStream(const CCorvaneDeviceManager::DeviceRef& srPanel)
{
    int iPassMessages = 0;
    QMetaObject::Connection connection = QObject::connect(
        srPanel->GetCloudClient(), &HomeControl::dataFromPanel, [&](QByteArray&) { ++iPassMessages; });
    const bool bConnected = srPanel->Connect(false) && WaitFor([&] { return iPassMessages == 5; });
    QObject::disconnect(connection);
    if (!bConnected)
        return false;
    // The panel's slot ran before this count saw the last message: a parser has marked the pass.
    if (!srPanel->IsSynchronised())
        srPanel->MarkFirstPassEnded();
    return WaitFor([&] { return srPanel->IsEventStreamOpen(); });
}

// One round of the bare limit: QJsonDocument::fromJson of every message, as events per second.
double BareEventRound(const std::vector<QByteArray>& vecUtf8)
{
    int iParsed = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& text : vecUtf8)
        iParsed += QJsonDocument::fromJson(text).isObject() ? 1 : 0;
    return iParsed / (timer.nsecsElapsed() / 1e9);
}

// Events per second from the socket to whatever takes the client's dataFromEvents, once the cloud
// has handed every frame over; fnArrived tells how many have arrived so far. Each round is paired
// with a round of the bare limit run just before it, so that both see the machine at the same
// speed (on a shared machine it changes by twice from one second to the next); the figures are the
// medians of five rounds, the ratio the median of the rounds' own ratios. False when not every
// event arrived.
struct CEventFigures
{
    double dPerSecond = 0, dBarePerSecond = 0, dRatio = 0;
};

bool MeasureEvents(CServerThread& serverThread, CloudSim::CCloudServer* pCloud, const QStringList& listTexts,
                   const std::function<int()>& fnArrived, CEventFigures* pFigures)
{
    std::vector<QByteArray> vecUtf8;
    for (const QString& strText : listTexts)
        vecUtf8.push_back(strText.toUtf8());
    auto send = [pCloud, listTexts]()
    {
        for (const QString& strText : listTexts)
            pCloud->ExecuteControlLine(
                QStringLiteral("raw-event %1 %2").arg(QLatin1String(kStoredPanel), strText));
        QCoreApplication::processEvents();
    };
    std::vector<double> vecRates, vecBare, vecRatios;
    for (int iRound = 0; iRound < 5; ++iRound)
    {
        const double dBare = BareEventRound(vecUtf8);
        const int iBefore = fnArrived();
        serverThread.Run(send);
        QElapsedTimer timer;
        timer.start();
        if (!WaitFor([&] { return fnArrived() >= iBefore + listTexts.size(); }, 120000))
            return false;
        const double dRate = listTexts.size() / (timer.nsecsElapsed() / 1e9);
        if (fnArrived() != iBefore + listTexts.size())
            return false;
        vecRates.push_back(dRate);
        vecBare.push_back(dBare);
        vecRatios.push_back(dBare / dRate);
    }
    pFigures->dPerSecond = Median(vecRates);
    pFigures->dBarePerSecond = Median(vecBare);
    pFigures->dRatio = Median(vecRatios);
    return true;
}

// The client's share: the same measurement with the panel's slot taken off the client's
// dataFromEvents and a counter in its place.
bool MeasureClientAlone(CServerThread& serverThread, CloudSim::CCloudServer* pCloud,
                        const CCorvaneDeviceManager::DeviceRef& srPanel, const QStringList& listTexts,
                        CEventFigures* pFigures)
{
    HomeControl* pClient = srPanel->GetCloudClient();
    const char* const pszSignal = SIGNAL(dataFromEvents(QByteArray&));
    const char* const pszSlot = SLOT(OnHomeControlEventsData(QByteArray&));
    if (!QObject::disconnect(pClient, pszSignal, srPanel.get(), pszSlot))
        return false;
    int iFrames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(pClient, &HomeControl::dataFromEvents, [&](QByteArray&) { ++iFrames; });
    const bool bMeasured = MeasureEvents(
        serverThread, pCloud, listTexts, [&] { return iFrames; }, pFigures);
    QObject::disconnect(counting);
    QObject::connect(pClient, pszSignal, srPanel.get(), pszSlot);
    return bMeasured;
}

// The panel's slot alone fed the same messages (the share of the figure that is the plug-in's
// own), paired with the bare limit as MeasureEvents pairs them.
CEventFigures SlotEventRate(const CCorvaneDeviceManager::DeviceRef& srPanel, const QStringList& listTexts,
                            CAlarmCounter& counter)
{
    std::vector<QByteArray> vecUtf8;
    for (const QString& strText : listTexts)
        vecUtf8.push_back(strText.toUtf8());
    std::vector<double> vecRates, vecBare, vecRatios;
    for (int iRound = 0; iRound < 5; ++iRound)
    {
        const double dBare = BareEventRound(vecUtf8);
        const int iBefore = counter.iCalls;
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray& text : vecUtf8)
        {
            QByteArray data = text;
            srPanel->OnHomeControlEventsData(data);
        }
        const double dRate = (counter.iCalls - iBefore) / (timer.nsecsElapsed() / 1e9);
        vecRates.push_back(dRate);
        vecBare.push_back(dBare);
        vecRatios.push_back(dBare / dRate);
    }
    return CEventFigures{Median(vecRates), Median(vecBare), Median(vecRatios)};
}

// Where the slot's time goes: microseconds per event of each step it takes, run alone over the
// same messages (the best of three rounds).
struct CEventSplits
{
    double dParseJson = 0, dScan = 0, dEventSeconds = 0, dZoneLookup = 0, dWholeParse = 0, dSlot = 0,
           dFrameCheck = 0;
};

double MicrosPerItem(size_t nItems, const std::function<void(size_t)>& fnOne)
{
    double dBest = 1e300;
    for (int iRound = 0; iRound < 3; ++iRound)
        dBest = std::min(dBest, Milliseconds(
                                    [&]
                                    {
                                        for (size_t i = 0; i < nItems; ++i)
                                            fnOne(i);
                                    }));
    return dBest * 1e3 / static_cast<double>(nItems);
}

CEventSplits SplitEvents(const CCorvaneDeviceManager::DeviceRef& srPanel, const QStringList& listTexts)
{
    std::vector<QByteArray> vecUtf8;
    std::vector<QString> vecDates;
    std::vector<int> vecZones;
    for (const QString& strText : listTexts)
    {
        vecUtf8.push_back(strText.toUtf8());
        const QJsonObject item = QJsonDocument::fromJson(vecUtf8.back())
                                     .object()
                                     .value(QLatin1String("detail"))
                                     .toArray()
                                     .at(0)
                                     .toObject();
        vecDates.push_back(item.value(QLatin1String("dt")).toString());
        vecZones.push_back(
            item.value(QLatin1String("input")).toObject().value(QLatin1String("r")).toString().toInt());
    }
    const nolvek::ID idPanel = srPanel->GetID();
    const CPanelEventMessage::ZoneLookup fnLookup = [&](int iNo) -> std::optional<nolvek::ID>
    {
        if (const CCorvaneDevice::ZoneRef srZone = srPanel->FindZoneByNo(iNo))
            return srZone->GetID();
        return std::nullopt;
    };
    uint64_t iSum = 0;
    CEventSplits splits;
    const size_t n = vecUtf8.size();
    splits.dScan =
        MicrosPerItem(n,
                      [&](size_t i)
                      {
                          CPanelEventScanner::SResult scanned;
                          iSum += static_cast<uint64_t>(CPanelEventScanner::Scan(vecUtf8[i], &scanned));
                      });
    splits.dParseJson =
        MicrosPerItem(n, [&](size_t i) { iSum += QJsonDocument::fromJson(vecUtf8[i]).isObject(); });
    splits.dEventSeconds = MicrosPerItem(
        n, [&](size_t i) { iSum += static_cast<uint64_t>(CPanelEventMessage::EventSeconds(vecDates[i])); });
    splits.dZoneLookup = MicrosPerItem(n, [&](size_t i) { iSum += fnLookup(vecZones[i]).value_or(0); });
    splits.dWholeParse = MicrosPerItem(
        n, [&](size_t i)
        { iSum += CPanelEventMessage::Parse(vecUtf8[i], idPanel, fnLookup).GetAlarmTexts().size(); });
    splits.dFrameCheck = MicrosPerItem(
        n,
        [&](size_t i)
        {
            iSum += HomeCtrl::CCloudMessage::Parse(HomeCtrl::CCloudMessage::Channel::EventStream, vecUtf8[i])
                        .EventCount();
        });
    splits.dSlot = MicrosPerItem(n,
                                 [&](size_t i)
                                 {
                                     QByteArray data = vecUtf8[i];
                                     srPanel->OnHomeControlEventsData(data);
                                 });
    g_iSink = iSum;
    return splits;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.cloudsim=false"));
    const bool bSmoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    CSizes sizes;
    if (bSmoke)
        sizes = CSizes{2, 4, 2, 1, 200};
    else if (argc > 1)
        sizes.iRepetitions = std::max(1, std::atoi(argv[1]));
    qRegisterMetaType<HomeControl::Progress>();
    qRegisterMetaType<HomeControl::events>();

    // Panel 1 is stored with its 512 zones, so that the events' zone lookups find their zones.
    CBenchHome home;
    CRawDatabase raw(home.DatabasePath());
    FillDatabase(raw, 1);
    if (!Manager().Load())
    {
        std::fprintf(stderr, "Load failed\n");
        return 1;
    }

    CServerThread serverThread;
    CloudSim::CScenarioBuilder builder;
    builder.AddPanel(QLatin1String(kNewPanel), QLatin1String(kNewAppPassword), QLatin1String(kNewUserCode),
                     sizes.iAreas, sizes.iZones, sizes.iOutputs);
    builder.AddPanel(QLatin1String(kStoredPanel), QStringLiteral("app-password-1"), QStringLiteral("code-1"),
                     kAreasPerPanel, kZonesPerPanel, kOutputsPerPanel);
    CloudSim::CCloudServer* pCloud = StartCloud(serverThread, builder.ToJson());

    std::vector<QByteArray> vecPass;
    if (!RecordPass(vecPass))
    {
        std::fprintf(stderr, "could not record the pass from the simulator\n");
        return 1;
    }
    size_t nPassBytes = 0;
    for (const QByteArray& message : vecPass)
        nPassBytes += static_cast<size_t>(message.size());

    // first_pass and same_pass: a new registry panel each round, deleted again after it. The first
    // round warms the caches and is not counted.
    bool bChecksPassed = true;
    bool bPassesChecked = true;
    double dFirstMs = 1e300, dBareFirstMs = 1e300, dSameMs = 1e300, dBareSameMs = 1e300, dReadMs = 1e300;
    size_t nBareRows = 0;
    for (int i = 0; i <= sizes.iRepetitions; ++i)
    {
        CCorvaneDeviceManager::DeviceRef srPanel;
        if (!Manager().CreateDevice(srPanel, "New", NewPanelSettings()))
        {
            std::fprintf(stderr, "CreateDevice failed\n");
            return 1;
        }
        const double dFirst = Milliseconds([&] { FeedPass(srPanel, vecPass); });
        // The pass's own switch to the event stream is not part of the figure.
        srPanel->GetFirstPassDelay()->stop();
        const CPanelCounts afterFirst = CountsOf(raw, srPanel);
        const double dSame = Milliseconds([&] { FeedPass(srPanel, vecPass); });
        srPanel->GetCommandTimer()->stop();
        const CPanelCounts afterSame = CountsOf(raw, srPanel);

        CPanelCounts expected;
        expected.nAreas = static_cast<size_t>(sizes.iAreas);
        expected.nZones = static_cast<size_t>(sizes.iZones);
        expected.nOutputs = static_cast<size_t>(sizes.iOutputs);
        expected.iAreaRows = sizes.iAreas;
        expected.iZoneRows = sizes.iZones;
        expected.iZoneEventRows = sizes.iZones;
        expected.iOutputRows = sizes.iOutputs;
        if (!(afterFirst == expected) || !(afterSame == expected))
        {
            if (bChecksPassed)
            {
                std::fprintf(
                    stderr, "CHECK FAILED: the passes did not leave the panel as the simulator reports it\n");
                PrintCounts("expected after each pass", expected);
                PrintCounts("after the first pass", afterFirst);
                PrintCounts("after the same pass again", afterSame);
            }
            bChecksPassed = false;
            bPassesChecked = false;
        }

        const nolvek::ID idPanel = srPanel->GetID();
        srPanel = nullptr;
        Manager().DeleteDevice(idPanel);
        Settle();

        const double dBareFirst = BareFirstPass(raw, vecPass, &nBareRows);
        const double dBareSame = BareParse(vecPass);
        const double dRead = PassRead(vecPass);
        if (i == 0)
            continue;
        dReadMs = std::min(dReadMs, dRead);
        dFirstMs = std::min(dFirstMs, dFirst);
        dBareFirstMs = std::min(dBareFirstMs, dBareFirst);
        dSameMs = std::min(dSameMs, dSame);
        dBareSameMs = std::min(dBareSameMs, dBareSame);
    }

    // event_forward: the stored panel's stream, every event a zone event of one of its zones.
    CAlarmCounter counter;
    dal::SetCorvaneAlarmCallBack(&CAlarmCounter::OnAlarm, &counter);
    CCorvaneDeviceManager::DeviceRef srStored;
    Manager().GetDevice(srStored, kStoredPanelID);
    if (!srStored || !OpenEventStream(srStored))
    {
        std::fprintf(stderr, "the stored panel's event stream did not open\n");
        return 1;
    }
    const QStringList listEvents = EventMessages(sizes.iEvents);
    CEventFigures forward;
    const int iCallsBefore = counter.iCalls;
    if (!MeasureEvents(
            serverThread, pCloud, listEvents, [&] { return counter.iCalls; }, &forward))
    {
        std::fprintf(stderr, "not every event reached the alarm callback (%d of %d)\n",
                     counter.iCalls - iCallsBefore, 5 * int(listEvents.size()));
        return 1;
    }
    CEventFigures clientAlone;
    if (!MeasureClientAlone(serverThread, pCloud, srStored, listEvents, &clientAlone))
    {
        std::fprintf(stderr, "not every event reached the client's signal\n");
        return 1;
    }
    // The first event names zone number 1, stored as zone ID 2 of panel 1.
    const QByteArray expectedPrefix = "1_1_" + QByteArray::number(ZoneID(1, 1)) + "#Alarm_Burglary_";
    if (!counter.firstText.startsWith(expectedPrefix))
    {
        std::fprintf(stderr,
                     "CHECK FAILED: the first alarm text is \"%s\", expected it to start with \"%s\"\n",
                     counter.firstText.constData(), expectedPrefix.constData());
        bChecksPassed = false;
    }
    const CEventFigures slotAlone = SlotEventRate(srStored, listEvents, counter);
    const CEventSplits splits = SplitEvents(srStored, listEvents);
    dal::SetCorvaneAlarmCallBack(nullptr, nullptr);

    std::printf("\nnew panel of %d areas, %d zones, %d outputs: %zu messages, %zu bytes (best of %d):\n",
                sizes.iAreas, sizes.iZones, sizes.iOutputs, vecPass.size(), nPassBytes, sizes.iRepetitions);
    std::printf("  %-44s %9.2f ms   (%zu rows)\n", "bare limit: parse and raw inserts, one txn", dBareFirstMs,
                nBareRows);
    PrintRatio("first pass: parse, create, store, notify", dFirstMs, dBareFirstMs, 3);
    std::printf("  %-44s %9.2f ms\n", "bare limit: QJsonDocument::fromJson alone", dBareSameMs);
    PrintRatio("the same pass again (nothing new)", dSameMs, dBareSameMs, 2);
    std::printf("  %-44s %9.2f ms\n", "  of which the panel's read of the messages", dReadMs);
    if (!bPassesChecked)
        std::printf(
            "  CHECK FAILED: the passes did not leave the elements and rows the simulator reports, so\n"
            "  the two figures above do not measure the work they name\n");
    std::printf("\n%d zone events, one per message (medians of 5 rounds, each paired with a bare round):\n",
                int(listEvents.size()));
    std::printf("  %-44s %9.0f events/s\n", "bare limit: QJsonDocument::fromJson", forward.dBarePerSecond);
    std::printf("  %-44s %9.0f events/s   %6.2fx the bare limit's cost   target 2x: %s\n",
                "socket to the host's alarm callback", forward.dPerSecond, forward.dRatio,
                forward.dRatio <= 2 ? "met" : "MISSED");
    std::printf("  %-44s %9.0f events/s   %6.2fx the bare limit's cost\n",
                "  the client alone, socket to its signal", clientAlone.dPerSecond, clientAlone.dRatio);
    std::printf("  %-44s %9.0f events/s   %6.2fx the bare limit's cost\n",
                "  the panel's slot alone, same messages", slotAlone.dPerSecond, slotAlone.dRatio);
    std::printf("  where the slot's time goes, microseconds per event (each step alone):\n"
                "    the scan %.2f, event time %.2f, zone lookup %.2f; the whole message read %.2f; the "
                "slot %.2f\n"
                "    the client's own check of the frame (before the slot) %.2f; the bare parse %.2f\n",
                splits.dScan, splits.dEventSeconds, splits.dZoneLookup, splits.dWholeParse, splits.dSlot,
                splits.dFrameCheck, splits.dParseJson);
    std::printf("\n");
    PrintResult("first_pass", dFirstMs, dBareFirstMs);
    PrintResult("same_pass", dSameMs, dBareSameMs);
    std::printf("RESULT event_forward %.2f events/s bare %.2f events/s ratio %.2f\n", forward.dPerSecond,
                forward.dBarePerSecond, forward.dRatio);

    srStored = nullptr;
    Manager().Unload();
    Settle();
    if (!bChecksPassed)
    {
        std::fprintf(stderr, "CHECK FAILED: see above; the figures do not measure the work they name\n");
        return 2;
    }
    return 0;
}

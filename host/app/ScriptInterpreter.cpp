/*
 * Runs a script one line at a time. Execute splits the line into words, finds the command in a
 * table, checks the number of arguments and calls the command's method, which appends its answer
 * to a list that Execute then writes in one call. Methods that act on a panel or its elements
 * borrow delegates from the manager for the length of the command. Waiting for panels is left to
 * the watcher and waiting for alarms to the tally, while the cloud, the page and screenshots are
 * reached through callbacks. Execute blocks during a wait, so Cancel has to come from another
 * thread.
 */
#include "ScriptInterpreter.h"

#include "AlarmTally.h"
#include "HeldDelegate.h"
#include "PanelWatcher.h"
#include "ScriptReader.h"
#include "ScriptWords.h"

#include <Base/Error.h>
#include <UiDataController/PublicClientController.h>
#include <nolvek/DeviceEventConfig.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/ElementInfo.h>
#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/RegionInfo.h>
#include <nolvek/ZoneEventConfig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace NolvekHost
{

namespace
{

// The event types whose linkage the plug-in keeps: a panel's and a zone's.
constexpr int kPanelEventType = 2613;
// Linkage passes this to the zone's GetEventConfig and repeats it as the first value of the
// linkage line.
constexpr int kZoneEventType = 6500;
// A wait longer than a day is a typing error, not a plan.
constexpr double kMaxWaitSeconds = 86400.0;
// How long a command on an element waits for a panel whose first data has not arrived yet.
constexpr std::chrono::seconds kFirstDataWait{30};

using Manager = nolvek::IAbstractCorvaneDeviceManager;

// False for text that is not wholly a decimal int, such as "12x", or that does not fit one. The
// value is then 0, so a caller must look at the result and not at the number.
bool ParseInt(const QString& strWord, int& iValue)
{
    bool bOk = false;
    iValue = strWord.toInt(&bOk);
    return bOk;
}

// Takes seconds with fractions and gives whole milliseconds: "1.5" becomes 1500, "0.0004" rounds
// to 0. A refused word leaves the duration as it was.
bool ParseSeconds(const QString& strWord, std::chrono::milliseconds& duration)
{
    bool bOk = false;
    const double dSeconds = strWord.toDouble(&bOk);
    if (!bOk || !std::isfinite(dSeconds) || dSeconds < 0 || dSeconds > kMaxWaitSeconds)
        return false;
    duration = std::chrono::milliseconds(static_cast<long long>(std::llround(dSeconds * 1000.0)));
    return true;
}

QString Flag(bool bValue)
{
    return bValue ? QStringLiteral("1") : QStringLiteral("0");
}

QString Name(const std::string& strName)
{
    return CScriptWords::Quote(QString::fromStdString(strName));
}

// No cameras still give one word, so the linkage line keeps its number of fields: an empty list
// becomes "-", {3, 7} becomes "3,7".
QString CameraList(const std::vector<int32_t>& vecCameras)
{
    if (vecCameras.empty())
        return QStringLiteral("-");
    QStringList listCameras;
    for (const int32_t iCamera : vecCameras)
        listCameras << QString::number(iCamera);
    return listCameras.join(QLatin1Char(','));
}

// The sound ID shows only while the sound is on. Type 6500 with sound 3 and email on and nothing
// else gives "linkage 6500 sound 3 email 1 emap 0 video 0 wall 0 cameras -"; with bSound false the
// same line says "sound off", whatever the ID.
QString LinkageLine(int iType, bool bSound, int iSoundID, bool bEmail, bool bEMap, bool bVideo, bool bWall,
                    const std::vector<int32_t>& vecCameras)
{
    return QStringLiteral("linkage %1 sound %2 email %3 emap %4 video %5 wall %6 cameras %7")
        .arg(iType)
        .arg(bSound ? QString::number(iSoundID) : QStringLiteral("off"), Flag(bEmail), Flag(bEMap),
             Flag(bVideo), Flag(bWall), CameraList(vecCameras));
}

// The ID of the element numbered iNo in a panel's records; false when none has that number.
template <class TInfo, class FId>
bool FindByNo(const std::vector<TInfo>& vecInfos, int iNo, FId fnId, nolvek::ID& id)
{
    // When two records share a number the first one wins.
    const auto it =
        std::find_if(vecInfos.begin(), vecInfos.end(), [iNo](const TInfo& info) { return info.iNo == iNo; });
    if (it == vecInfos.end())
        return false;
    // A matching record whose ID cannot be read counts as not found, just like a missing number.
    return fnId(*it, id);
}

bool ElementId(const nolvek::ElementInfo& info, nolvek::ID& id)
{
    id = info.idElement;
    return true;
}

// A zone's record names it by its decimal key.
bool ZoneId(const nolvek::RegionInfo& info, nolvek::ID& id)
{
    // The whole key must be a number: "42" gives 42, "4x" gives false. A zone with such a key
    // cannot be found for a command, though List still shows it, because List prints the key as
    // text.
    bool bOk = false;
    id = QString::fromStdString(info.strRegionKey).toUInt(&bOk);
    return bOk;
}

} // namespace

// One row of the command table in Execute. A new command needs a row there and a method with the
// signature of pRun.
struct CScriptInterpreter::SCommand
{
    const char* szName;
    // Printed when the number of arguments is wrong. Methods that check the values of their words
    // carry a copy of this text, so a change of syntax has to be made in both places.
    const char* szUsage;
    int iMinArguments;
    // -1: no bound.
    int iMaxArguments;
    // When set, Execute refuses the command without a manager, which is why the methods behind
    // such rows use m_pManager without a check.
    bool bNeedsManager;
    // Null only for quit, which Execute answers itself.
    void (CScriptInterpreter::*pRun)(const Words& words, QStringList& listOut);
};

namespace
{

// Runs a delegate call with the calling thread's last error cleared first, so that a refusal that
// sets none is not reported with an older one.
template <class F> bool Call(F&& fn)
{
    Base::Error::SetLastError({0, 0});
    return fn();
}

} // namespace

// The manager, the watcher and the cloud, page and screenshot callbacks may be missing: each is
// tested before use and its commands then answer with an error. fnWrite is called without a test,
// so it must be set.
CScriptInterpreter::CScriptInterpreter(Manager* pManager, CPanelWatcher* pWatcher, CAlarmTally& tally,
                                       LinesWriter fnWrite, CloudControl fnCloud, PageControl fnPage,
                                       ScreenshotControl fnScreenshot)
    : m_pManager(pManager), m_pWatcher(pWatcher), m_tally(tally), m_fnWrite(std::move(fnWrite)),
      m_fnCloud(std::move(fnCloud)), m_fnPage(std::move(fnPage)), m_fnScreenshot(std::move(fnScreenshot))
{
}

CScriptInterpreter::~CScriptInterpreter() = default;

// Takes the number from the reader's own constant, so the answer cannot drift away from the limit.
QString CScriptInterpreter::LineTooLongAnswer()
{
    return QStringLiteral("error usage a line holds at most %1 bytes; skipped")
        .arg(CScriptReader::kMaxLineBytes);
}

// Returns kQuit for a quit without arguments and kContinue for everything else: a bad line or a
// failed command is reported and does not end the script.
CScriptInterpreter::EResult CScriptInterpreter::Execute(const QString& strLine)
{
    static const SCommand s_commands[] = {
        {"list", "list", 0, 0, true, &CScriptInterpreter::List},
        {"wait-online", "wait-online <panelId> <seconds> [stream]", 2, 3, true,
         &CScriptInterpreter::WaitOnline},
        {"arm", "arm <panelId> <areaNumber> <mode>", 3, 3, true, &CScriptInterpreter::Arm},
        {"disarm", "disarm <panelId> <areaNumber>", 2, 2, true, &CScriptInterpreter::Disarm},
        {"bypass", "bypass <panelId> <zoneNumber> <value>", 3, 3, true, &CScriptInterpreter::Bypass},
        {"output", "output <panelId> <outputNumber> <value>", 3, 3, true, &CScriptInterpreter::Output},
        {"log", "log <panelId>", 1, 1, true, &CScriptInterpreter::Log},
        {"guard", "guard <panelId> on|off", 2, 2, true, &CScriptInterpreter::Guard},
        {"login", "login <panelId>", 1, 1, true, &CScriptInterpreter::Login},
        {"logout", "logout <panelId>", 1, 1, true, &CScriptInterpreter::Logout},
        {"linkage", "linkage <panelId> [zone <zoneNumber>]", 1, 3, true, &CScriptInterpreter::Linkage},
        {"timeline", "timeline <panelId>", 1, 1, true, &CScriptInterpreter::Timeline},
        {"wait-alarms", "wait-alarms <count> <seconds>", 2, 2, false, &CScriptInterpreter::WaitAlarms},
        {"sleep", "sleep <ms>", 1, 1, false, &CScriptInterpreter::Sleep},
        {"cloud", "cloud <control line>", 1, -1, false, &CScriptInterpreter::Cloud},
        {"add", "add <nickname> <userName> <panelId> <appPassword> <userCode> [newgroup]", 5, 6, true,
         &CScriptInterpreter::Add},
        {"modify", "modify <panelId> <nickname> <userName> <newPanelId> <appPassword> <userCode>", 6, 6, true,
         &CScriptInterpreter::Modify},
        {"delete", "delete <panelId>", 1, 1, true, &CScriptInterpreter::Delete},
        {"screenshot", "screenshot <file>", 1, 1, false, &CScriptInterpreter::Screenshot},
        {"quit", "quit", 0, 0, false, nullptr},
    };

    Words words;
    QString strError;
    if (!CScriptWords::Split(strLine, words, strError))
    {
        m_fnWrite({QStringLiteral("error syntax %1").arg(strError)});
        return EResult::kContinue;
    }
    // A line without words gets no answer at all, so whoever pairs answers with lines must not
    // count it.
    if (words.isEmpty())
        return EResult::kContinue;

    const QString strName = words.takeFirst();
    const auto itEnd = std::end(s_commands);
    // Names match whole and in their exact case: "List" is unknown. The error then offers the
    // names from the table itself, so a new row shows up there without further work.
    const auto it =
        std::find_if(std::begin(s_commands), itEnd,
                     [&](const SCommand& command) { return strName == QLatin1String(command.szName); });
    if (it == itEnd)
    {
        QStringList listNames;
        for (const SCommand& command : s_commands)
            listNames << QLatin1String(command.szName);
        m_fnWrite({QStringLiteral("error unknown-command %1 (%2)")
                       .arg(CScriptWords::Quote(strName), listNames.join(QStringLiteral(", ")))});
        return EResult::kContinue;
    }
    // Only the count is checked here; what the words say is up to the method. For example, linkage
    // takes 1 to 3 arguments, so two pass this test and Linkage refuses them. The -1 of cloud
    // switches the upper bound off.
    if (words.size() < it->iMinArguments || (it->iMaxArguments >= 0 && words.size() > it->iMaxArguments))
    {
        m_fnWrite({QStringLiteral("error usage %1").arg(QLatin1String(it->szUsage))});
        return EResult::kContinue;
    }
    // Must come before the dispatch below: calling through a null member pointer is undefined.
    if (!it->pRun)
    {
        m_fnWrite({QStringLiteral("ok")});
        return EResult::kQuit;
    }
    if (it->bNeedsManager && !m_pManager)
    {
        m_fnWrite({QStringLiteral("error no-device-manager the plug-in offers no device manager")});
        return EResult::kContinue;
    }
    QStringList listOut;
    if (it->pRun == &CScriptInterpreter::Cloud)
    {
        // A control line is the simulator's own syntax (JSON in events): it goes as it was typed.
        const QString strRest = strLine.trimmed().mid(strName.size()).trimmed();
        // Cloud reads only its first word, so the rest of the line is passed as a single one. The
        // split above still had to accept the line and find at least one argument in it.
        Cloud({strRest}, listOut);
    }
    else
    {
        (this->*(it->pRun))(words, listOut);
    }
    // Nothing of a command's answer appears before the command has ended, so a long wait stays
    // silent, while the watcher may write its own state and log lines in the meantime.
    m_fnWrite(listOut);
    return EResult::kContinue;
}

// Ends a wait in progress wherever it blocks: Sleep on the condition variable here, wait-alarms in
// the tally, and wait-online or the wait for first data in the watcher.
void CScriptInterpreter::Cancel()
{
    {
        // The flag is set under the lock that Sleep holds while it tests it. Without that, the
        // wake-up could fall between the test and the wait and be lost. Nothing in these methods
        // clears the flag, so later sleeps end at once too.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
    }
    m_cvCancelled.notify_all();
    m_tally.Cancel();
    if (m_pWatcher)
        m_pWatcher->Cancel();
}

// Turns a delegate call's result into the answer line. A refusal is explained by the calling
// thread's last error, so this has to run on the thread that made the call, right after it. Since
// Call clears that error first, a refusal that sets none reads "error 0 0" and the text for that
// pair.
QString CScriptInterpreter::Answer(bool bDone)
{
    if (bDone)
        return QStringLiteral("ok");
    const Base::Error::ErrorCode error = Base::Error::GetLastError();
    // The text goes in last, because a later arg() would take something like "%2" inside it for a
    // placeholder.
    return QStringLiteral("error %1 %2 %3")
        .arg(error.first)
        .arg(error.second)
        .arg(UiDataController::CPublicClientController::GetErrorInfoForOffLineByCode(error.first,
                                                                                     error.second));
}

// Finds a panel by the LoginAddress it has now. On a miss it has already appended the no-panel
// answer, so callers return without adding a line of their own.
CHeldDelegate<nolvek::IAbstractCorvaneDevice> CScriptInterpreter::FindPanel(const QString& strPanelId,
                                                                            QStringList& listOut)
{
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> found;
    // Every delegate goes back, but the one kept.
    for (CHeldDelegate<nolvek::IAbstractCorvaneDevice>& device : HoldDeviceDelegates(m_pManager))
    {
        // The test of found comes first so that a second panel with the same address cannot
        // replace the first.
        if (!found && QString::fromStdString(device->GetLoginData().LoginAddress) == strPanelId)
            found = std::move(device);
    }
    if (!found)
        listOut << QStringLiteral("error no-panel %1").arg(CScriptWords::Quote(strPanelId));
    return found;
}

void CScriptInterpreter::List(const Words& /*words*/, QStringList& listOut)
{
    std::vector<CHeldDelegate<nolvek::IAbstractCorvaneDevice>> vecHeld = HoldDeviceDelegates(m_pManager);
    // Sorting by ID makes the listing independent of the order in which the manager hands out its
    // panels.
    std::sort(vecHeld.begin(), vecHeld.end(),
              [](const auto& a, const auto& b) { return a->GetID() < b->GetID(); });
    for (const CHeldDelegate<nolvek::IAbstractCorvaneDevice>& device : vecHeld)
    {
        // The strings go in through one arg() call, which does not search the inserted text again,
        // so a name containing "%4" stays as it is.
        listOut << QStringLiteral("panel %1 %2 %3 %4")
                       .arg(device->GetID())
                       .arg(Name(device->GetLoginData().LoginAddress), Name(device->GetName()),
                            device->IsOnline() ? QStringLiteral("online") : QStringLiteral("offline"));
        // The result of GetAreas is not looked at, nor that of the zone and output lists below: a
        // vector that stays empty just adds no lines. In each element line the ID comes first and
        // then the number, and it is the number that the commands take.
        std::vector<nolvek::ElementInfo> vecAreas;
        device->GetAreas(vecAreas);
        for (const nolvek::ElementInfo& area : vecAreas)
            listOut << QStringLiteral("area %1 %2 %3 %4")
                           .arg(area.idElement)
                           .arg(area.iNo)
                           .arg(Name(area.strName), Flag(area.bState));
        std::vector<nolvek::RegionInfo> vecZones;
        device->GetZones(vecZones);
        for (const nolvek::RegionInfo& zone : vecZones)
            listOut << QStringLiteral("zone %1 %2 %3 %4")
                           .arg(QString::fromStdString(zone.strRegionKey))
                           .arg(zone.iNo)
                           .arg(Name(zone.strName), Flag(zone.bState));
        std::vector<nolvek::ElementInfo> vecOutputs;
        device->GetOutputs(vecOutputs);
        for (const nolvek::ElementInfo& output : vecOutputs)
            listOut << QStringLiteral("output %1 %2 %3 %4")
                           .arg(output.idElement)
                           .arg(output.iNo)
                           .arg(Name(output.strName), Flag(output.bState));
    }
    listOut << QStringLiteral("ok");
}

void CScriptInterpreter::WaitOnline(const Words& words, QStringList& listOut)
{
    std::chrono::milliseconds timeout{};
    // The third word is optional, so it may be read only when bStream is true; the test below
    // relies on that order.
    const bool bStream = words.size() > 2;
    if (!ParseSeconds(words.at(1), timeout) || (bStream && words.at(2) != QLatin1String("stream")))
    {
        listOut << QStringLiteral("error usage wait-online <panelId> <seconds> [stream]");
        return;
    }
    // The manager test in Execute does not cover the watcher, which is passed in separately and
    // may be null on its own.
    if (!m_pWatcher)
    {
        listOut << QStringLiteral("error no-device-manager the plug-in offers no device manager");
        return;
    }
    switch (m_pWatcher->WaitOnline(words.at(0), timeout, bStream))
    {
    case CPanelWatcher::EWait::kOnline:
        listOut << (bStream ? QStringLiteral("ok online stream open") : QStringLiteral("ok online"));
        break;
    case CPanelWatcher::EWait::kTimeout:
        listOut << QStringLiteral("error timeout");
        break;
    case CPanelWatcher::EWait::kUnknownPanel:
        listOut << QStringLiteral("error no-panel %1").arg(CScriptWords::Quote(words.at(0)));
        break;
    case CPanelWatcher::EWait::kCancelled:
        listOut << QStringLiteral("error cancelled");
        break;
    }
}

// The element numbered iNo on the panel, through its delegate's records and then the manager:
// lookups by number with the panel's login ID would match nothing for a cloud panel (its login ID
// is -1).
template <class T, class TInfo, class FList, class FId, class FGet>
CHeldDelegate<T> CScriptInterpreter::FindElement(const QString& strPanelId, int iNo, const char* szWhat,
                                                 FList fnList, FId fnId, FGet fnGet, QStringList& listOut)
{
    // The path is panel, records, number, ID and then the manager's delegate for that ID. The
    // panel is held until the element has been fetched and goes back on return; the caller keeps
    // only the element.
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(strPanelId, listOut);
    if (!device)
        return {};
    std::vector<TInfo> vecInfos;
    // A refused list is answered with the plug-in's own error, whereas a list that merely lacks
    // the number goes on below.
    if (!Call([&] { return fnList(*device.Get(), vecInfos); }))
    {
        listOut << Answer(false);
        return {};
    }
    nolvek::ID id = 0;
    // A panel that is still connecting knows its elements only once its first data arrived: the
    // command waits for that (and for the event stream its alarms come over), as a user waits at
    // the page, rather than failing on a panel that is about to know the element.
    nolvek::DeviceInfo info;
    // The wait comes last in the condition because it blocks, for up to 30 seconds. It is skipped
    // when the number was found or the panel is already synchronised, so a mistyped number on a
    // running panel fails at once. After a timeout or a cancel the old records are searched again
    // and the answer is the no-element error.
    if (!FindByNo(vecInfos, iNo, fnId, id) && m_pWatcher && device->GetDeviceInfo(info) &&
        !info.bSynchronised &&
        m_pWatcher->WaitOnline(strPanelId, kFirstDataWait, true) == CPanelWatcher::EWait::kOnline)
        Call([&] { return fnList(*device.Get(), vecInfos); });
    CHeldDelegate<T> element;
    if (FindByNo(vecInfos, iNo, fnId, id))
        element = CHeldDelegate<T>(m_pManager, fnGet(*m_pManager, id));
    // Covers both a number without a record and an ID for which the manager gives no element. For
    // area 9 the line starts with "error no-area" and ends with 9.
    if (!element)
        listOut << QStringLiteral("error no-%1 %2 %3")
                       .arg(QLatin1String(szWhat), CScriptWords::Quote(strPanelId))
                       .arg(iNo);
    return element;
}

// This finder and the two after it differ only in which list they read, how a record gives its ID
// and which manager lookup they use; the waiting and the error answers are shared in FindElement.
CHeldDelegate<nolvek::IAbstractCorvaneSubSystem> CScriptInterpreter::FindArea(const QString& strPanelId,
                                                                              int iNo, QStringList& listOut)
{
    return FindElement<nolvek::IAbstractCorvaneSubSystem, nolvek::ElementInfo>(
        strPanelId, iNo, "area",
        [](nolvek::IAbstractCorvaneDevice& device, std::vector<nolvek::ElementInfo>& vec)
        { return device.GetAreas(vec); },
        &ElementId, [](Manager& manager, nolvek::ID id) { return manager.GetAreaByID(id); }, listOut);
}

CHeldDelegate<nolvek::IAbstractCorvaneZone> CScriptInterpreter::FindZone(const QString& strPanelId, int iNo,
                                                                         QStringList& listOut)
{
    // Zones come as RegionInfo, whose key is text, hence ZoneId instead of ElementId.
    return FindElement<nolvek::IAbstractCorvaneZone, nolvek::RegionInfo>(
        strPanelId, iNo, "zone",
        [](nolvek::IAbstractCorvaneDevice& device, std::vector<nolvek::RegionInfo>& vec)
        { return device.GetZones(vec); },
        &ZoneId, [](Manager& manager, nolvek::ID id) { return manager.GetZoneByID(id); }, listOut);
}

CHeldDelegate<nolvek::IAbstractCorvaneOutput> CScriptInterpreter::FindOutput(const QString& strPanelId,
                                                                             int iNo, QStringList& listOut)
{
    return FindElement<nolvek::IAbstractCorvaneOutput, nolvek::ElementInfo>(
        strPanelId, iNo, "output",
        [](nolvek::IAbstractCorvaneDevice& device, std::vector<nolvek::ElementInfo>& vec)
        { return device.GetOutputs(vec); },
        &ElementId, [](Manager& manager, nolvek::ID id) { return manager.GetOutputByID(id); }, listOut);
}

void CScriptInterpreter::Arm(const Words& words, QStringList& listOut)
{
    int iNo = 0;
    int iMode = 0;
    // Only the form of the numbers is checked. Whether the mode means anything is left to the
    // plug-in, whose refusal comes back through Answer.
    if (!ParseInt(words.at(1), iNo) || !ParseInt(words.at(2), iMode))
    {
        listOut << QStringLiteral("error usage arm <panelId> <areaNumber> <mode>");
        return;
    }
    // An empty result needs no else branch, as FindArea has already written the error. The
    // delegate lives to the end of the if statement and so outlasts the call.
    if (CHeldDelegate<nolvek::IAbstractCorvaneSubSystem> area = FindArea(words.at(0), iNo, listOut))
        listOut << Answer(Call([&] { return area->Arm(true, iMode); }));
}

void CScriptInterpreter::Disarm(const Words& words, QStringList& listOut)
{
    int iNo = 0;
    if (!ParseInt(words.at(1), iNo))
    {
        listOut << QStringLiteral("error usage disarm <panelId> <areaNumber>");
        return;
    }
    // The mode is not used for disarming.
    if (CHeldDelegate<nolvek::IAbstractCorvaneSubSystem> area = FindArea(words.at(0), iNo, listOut))
        listOut << Answer(Call([&] { return area->Arm(false, 0); }));
}

void CScriptInterpreter::Bypass(const Words& words, QStringList& listOut)
{
    int iNo = 0;
    int iValue = 0;
    if (!ParseInt(words.at(1), iNo) || !ParseInt(words.at(2), iValue))
    {
        listOut << QStringLiteral("error usage bypass <panelId> <zoneNumber> <value>");
        return;
    }
    // The value is handed on as typed, with no range check here; the same holds for Output.
    if (CHeldDelegate<nolvek::IAbstractCorvaneZone> zone = FindZone(words.at(0), iNo, listOut))
        listOut << Answer(Call([&] { return zone->Bypass(iValue); }));
}

void CScriptInterpreter::Output(const Words& words, QStringList& listOut)
{
    int iNo = 0;
    int iValue = 0;
    if (!ParseInt(words.at(1), iNo) || !ParseInt(words.at(2), iValue))
    {
        listOut << QStringLiteral("error usage output <panelId> <outputNumber> <value>");
        return;
    }
    if (CHeldDelegate<nolvek::IAbstractCorvaneOutput> output = FindOutput(words.at(0), iNo, listOut))
        listOut << Answer(Call([&] { return output->SwitchOutput(iValue); }));
}

// An "ok" says only that GetLog returned true. The entries are not part of this answer: the
// watcher writes each as a "log" line when the panel delivers it.
void CScriptInterpreter::Log(const Words& words, QStringList& listOut)
{
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(words.at(0), listOut);
    if (device)
        listOut << Answer(Call([&] { return device->GetLog(); }));
}

void CScriptInterpreter::Guard(const Words& words, QStringList& listOut)
{
    const QString& strValue = words.at(1);
    // Without this test a word such as "ON" would be taken for off, because the call below
    // compares only with "on".
    if (strValue != QLatin1String("on") && strValue != QLatin1String("off"))
    {
        listOut << QStringLiteral("error usage guard <panelId> on|off");
        return;
    }
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(words.at(0), listOut);
    if (device)
        listOut << Answer(Call([&] { return device->SetAutoGuard(strValue == QLatin1String("on")); }));
}

// Answers with the result of the call alone; a script that needs the panel online follows with
// wait-online.
void CScriptInterpreter::Login(const Words& words, QStringList& listOut)
{
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(words.at(0), listOut);
    if (device)
        listOut << Answer(Call([&] { return device->Login(); }));
}

void CScriptInterpreter::Logout(const Words& words, QStringList& listOut)
{
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(words.at(0), listOut);
    if (!device)
        return;
    // No result is taken from the call, so a panel that was found is always answered with "ok".
    device->Logout();
    listOut << QStringLiteral("ok");
}

// Without a zone it shows the panel's own linkage, with one that of the zone. The words must
// number one or three: "linkage AB12CD34 zone" has two and is refused.
void CScriptInterpreter::Linkage(const Words& words, QStringList& listOut)
{
    int iZoneNo = -1;
    const bool bZone = words.size() > 1;
    if (bZone &&
        (words.size() != 3 || words.at(1) != QLatin1String("zone") || !ParseInt(words.at(2), iZoneNo)))
    {
        listOut << QStringLiteral("error usage linkage <panelId> [zone <zoneNumber>]");
        return;
    }
    if (!bZone)
    {
        CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(words.at(0), listOut);
        if (!device)
            return;
        nolvek::DeviceEventConfig config;
        // A panel without a configuration for this type is no error: the answer is then a bare
        // "ok" without a linkage line.
        if (device->GetEventConfig(config, kPanelEventType))
        {
            std::vector<int32_t> vecCameras;
            // A panel has at most one camera, and a negative ID stands for none. ID 0 is a camera:
            // it shows as "cameras 0", while -1 shows as "cameras -".
            if (config.TriggerCameraID >= 0)
                vecCameras.push_back(config.TriggerCameraID);
            listOut << LinkageLine(kPanelEventType, config.TriggerAlarmSound, config.AlarmSoundID,
                                   config.TriggerSendEmail, config.TriggerEMap, config.TriggerVideo,
                                   config.TriggerTVWall, vecCameras);
        }
        listOut << QStringLiteral("ok");
        return;
    }
    CHeldDelegate<nolvek::IAbstractCorvaneZone> zone = FindZone(words.at(0), iZoneNo, listOut);
    if (!zone)
        return;
    nolvek::ZoneEventConfig config;
    // As for the panel, a false result leaves out the line and still ends in "ok". The zone's
    // cameras are already a list and go in unchanged.
    if (zone->GetEventConfig(config, kZoneEventType))
        listOut << LinkageLine(kZoneEventType, config.TriggerAlarmSound, config.AlarmSoundID,
                               config.TriggerSendEmail, config.TriggerEMap, config.TriggerVideo,
                               config.TriggerTVWall, config.CameraIDs);
    listOut << QStringLiteral("ok");
}

void CScriptInterpreter::Timeline(const Words& words, QStringList& listOut)
{
    QStringList listLines;
    // A missing watcher and a panel it does not know get the same answer. The lines are collected
    // apart, so nothing but the error is written on a miss.
    if (!m_pWatcher || !m_pWatcher->GetTimeline(words.at(0), listLines))
    {
        listOut << QStringLiteral("error no-panel %1").arg(CScriptWords::Quote(words.at(0)));
        return;
    }
    listOut << listLines << QStringLiteral("ok");
}

// Needs neither manager nor watcher, since the tally does the counting. A count of 0 is accepted,
// a negative one is a usage error.
void CScriptInterpreter::WaitAlarms(const Words& words, QStringList& listOut)
{
    int iCount = 0;
    std::chrono::milliseconds timeout{};
    if (!ParseInt(words.at(0), iCount) || iCount < 0 || !ParseSeconds(words.at(1), timeout))
    {
        listOut << QStringLiteral("error usage wait-alarms <count> <seconds>");
        return;
    }
    // Used only in the timeout answer, to tell how far it got: with 2 seen of 5 that is "error
    // timeout 2 of 5 alarms". The "ok" line repeats the number asked for.
    int iSeen = 0;
    switch (m_tally.WaitFor(iCount, timeout, iSeen))
    {
    case CAlarmTally::EWait::kDone:
        listOut << QStringLiteral("ok %1 alarms").arg(iCount);
        break;
    case CAlarmTally::EWait::kTimeout:
        listOut << QStringLiteral("error timeout %1 of %2 alarms").arg(iSeen).arg(iCount);
        break;
    case CAlarmTally::EWait::kCancelled:
        listOut << QStringLiteral("error cancelled");
        break;
    }
}

void CScriptInterpreter::Sleep(const Words& words, QStringList& listOut)
{
    int iMs = 0;
    // The limit is the same day as for seconds: 86400000 passes, 86400001 does not.
    if (!ParseInt(words.at(0), iMs) || iMs < 0 || iMs > kMaxWaitSeconds * 1000)
    {
        listOut << QStringLiteral("error usage sleep <ms>");
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value, so true means cancelled and false means the time ran
    // out. The predicate is tested before waiting, so a sleep after a cancel returns at once. The
    // mutex is released during the wait, which lets Cancel take it.
    if (m_cvCancelled.wait_for(lock, std::chrono::milliseconds(iMs), [this] { return m_bCancelled; }))
        listOut << QStringLiteral("error cancelled");
    else
        listOut << QStringLiteral("ok");
}

void CScriptInterpreter::Cloud(const Words& words, QStringList& listOut)
{
    if (!m_fnCloud)
    {
        listOut << QStringLiteral("error no-cloud the host runs on an outside cloud (--cloud)");
        return;
    }
    QString strAnswer = m_fnCloud(words.value(0));
    // Marks an error as the cloud's own, so that it is not mistaken for one of the interpreter's:
    // "error bad line" becomes "error cloud bad line". The 6 is the length of "error " with its
    // blank; other answers pass unchanged.
    if (strAnswer.startsWith(QLatin1String("error ")))
        strAnswer = QStringLiteral("error cloud ") + strAnswer.mid(6);
    listOut << strAnswer;
}

// Hands the words to the management page and answers with the new panel's ID, so that a script can
// use it. The order of checks is the syntax first, then whether there is a page.
void CScriptInterpreter::Add(const Words& words, QStringList& listOut)
{
    if (words.size() > 5 && words.at(5) != QLatin1String("newgroup"))
    {
        listOut << QStringLiteral("error usage add <nickname> <userName> <panelId> <appPassword> <userCode> "
                                  "[newgroup]");
        return;
    }
    if (!HasPage(listOut))
        return;
    SPageCommand command;
    command.eKind = SPageCommand::EKind::kAdd;
    command.strNickname = words.at(0);
    command.strUserName = words.at(1);
    command.strPanelId = words.at(2);
    command.strAppPassword = words.at(3);
    command.strUserCode = words.at(4);
    command.bNewGroup = words.size() > 5;
    const QString strAnswer = m_fnPage(command);
    // Anything but a plain "ok" is taken as the page's refusal and passed on word for word.
    if (strAnswer != QLatin1String("ok"))
    {
        listOut << strAnswer;
        return;
    }
    // The page made the panel; the host knows it from here on by its row ID.
    QStringList listFound;
    // The lookup writes its no-panel line into a list of its own that is dropped, because a miss
    // here gets the different answer below: the page said "ok", yet the manager has no such panel.
    const CHeldDelegate<nolvek::IAbstractCorvaneDevice> device = FindPanel(command.strPanelId, listFound);
    if (!device)
        listOut << QStringLiteral("error page the page answered, but there is no panel %1")
                       .arg(CScriptWords::Quote(command.strPanelId));
    else
        listOut << QStringLiteral("ok %1").arg(device->GetID());
}

// Appends the error itself when there is no page, so callers only have to return. m_fnPage may be
// called only after this returned true, as calling an empty std::function throws.
bool CScriptInterpreter::HasPage(QStringList& listOut) const
{
    if (!m_fnPage)
        listOut << QStringLiteral("error page the host shows no management page");
    return static_cast<bool>(m_fnPage);
}

void CScriptInterpreter::Modify(const Words& words, QStringList& listOut)
{
    // The panel is looked up only to refuse an unknown one. The delegate is a temporary that goes
    // back at the end of this condition, so it is not held while the page changes the panel.
    if (!HasPage(listOut) || !FindPanel(words.at(0), listOut))
        return;
    SPageCommand command;
    command.eKind = SPageCommand::EKind::kModify;
    // Two IDs travel in the command: this one finds the panel as it is now, and strPanelId below
    // is the one it shall have afterwards.
    command.strTargetPanelId = words.at(0);
    command.strNickname = words.at(1);
    command.strUserName = words.at(2);
    command.strPanelId = words.at(3);
    command.strAppPassword = words.at(4);
    command.strUserCode = words.at(5);
    listOut << m_fnPage(command);
}

void CScriptInterpreter::Delete(const Words& words, QStringList& listOut)
{
    // The same check as in Modify, and here too the delegate is back with the manager before the
    // page deletes the panel.
    if (!HasPage(listOut) || !FindPanel(words.at(0), listOut))
        return;
    SPageCommand command;
    command.eKind = SPageCommand::EKind::kDelete;
    command.strTargetPanelId = words.at(0);
    listOut << m_fnPage(command);
}

void CScriptInterpreter::Screenshot(const Words& words, QStringList& listOut)
{
    // Without a window the callback is empty. Otherwise the file name goes on as typed, and the
    // callback's answer is the command's answer.
    if (!m_fnScreenshot)
    {
        listOut << QStringLiteral("error screenshot the host shows no window (headless)");
        return;
    }
    listOut << m_fnScreenshot(words.at(0));
}

} // namespace NolvekHost

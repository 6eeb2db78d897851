#pragma once
// CScriptInterpreter runs the commands of a host script against the plug-in, through the host
// interfaces only (the device manager and the per-object delegates it hands out), as a real host
// does: panels are found by their cloud panel ID, elements by their number on the panel, and every
// command goes to the delegate of its object, which is then given back.
//
//   CScriptInterpreter interpreter(pManager, &watcher, tally, fnWrite);
//   interpreter.Execute(QStringLiteral("arm DEMO0001 1 0"));   // writes "ok" or "error 18 1001 ..."
//   if (interpreter.Execute(QStringLiteral("quit")) == CScriptInterpreter::EResult::kQuit) ...
//
// Every command answers one line (a "list", "linkage" or "timeline" answer: its lines, then "ok")
// written as one block: "ok ..." or "error ...". A refused host call answers
// "error <kind> <code> <text>", the calling thread's last error and the client controller's text
// for it; the script's own errors answer "error <what> ..." with a word (usage, unknown-command,
// no-panel, no-area, no-zone, no-output, no-device-manager, timeout, ...). Blank lines and
// comments answer nothing. README.md lists the commands.
//
// The waits (wait-online, wait-alarms, sleep) block the calling thread, never the user-interface
// thread: the interpreter runs on a script thread of its own (CScriptRunner).
//
// Thread rules: Execute on one thread at a time (the script thread); Cancel from any thread (it
// ends the wait in progress and every later one at once). The manager, the watcher and the tally
// must outlive the interpreter's use.

#include "PageCommand.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace nolvek
{
class IAbstractCorvaneDevice;
class IAbstractCorvaneDeviceManager;
class IAbstractCorvaneOutput;
class IAbstractCorvaneSubSystem;
class IAbstractCorvaneZone;
} // namespace nolvek

namespace NolvekHost
{

class CAlarmTally;
class CPanelWatcher;
template <class T> class CHeldDelegate;

class CScriptInterpreter
{
public:
    using LinesWriter = std::function<void(const QStringList& listLines)>;
    // Hands a control line to the embedded cloud and gives its answer ("ok" or "error ...").
    using CloudControl = std::function<QString(const QString& strLine)>;
    // Carries out an operation on the management page as a user would (CPageDriver, on the
    // user-interface thread) and gives its answer ("ok" or "error ...").
    using PageControl = std::function<QString(const SPageCommand& command)>;
    // Saves a picture of the host's window into the file; "ok" or "error ...".
    using ScreenshotControl = std::function<QString(const QString& strFile)>;

    enum class EResult
    {
        kContinue,
        kQuit,
    };

    // pManager and pWatcher may be null (a plug-in without a device manager): the commands that
    // need them answer an error.
    CScriptInterpreter(nolvek::IAbstractCorvaneDeviceManager* pManager, CPanelWatcher* pWatcher,
                       CAlarmTally& tally, LinesWriter fnWrite, CloudControl fnCloud = {},
                       PageControl fnPage = {}, ScreenshotControl fnScreenshot = {});
    ~CScriptInterpreter();
    CScriptInterpreter(const CScriptInterpreter&) = delete;
    CScriptInterpreter& operator=(const CScriptInterpreter&) = delete;

    EResult Execute(const QString& strLine);
    void Cancel();

    // The answer for a line that was too long to read.
    static QString LineTooLongAnswer();

private:
    struct SCommand;
    using Words = QStringList;

    // Each writes the command's answer lines into listOut.
    void List(const Words& words, QStringList& listOut);
    void WaitOnline(const Words& words, QStringList& listOut);
    void Arm(const Words& words, QStringList& listOut);
    void Disarm(const Words& words, QStringList& listOut);
    void Bypass(const Words& words, QStringList& listOut);
    void Output(const Words& words, QStringList& listOut);
    void Log(const Words& words, QStringList& listOut);
    void Guard(const Words& words, QStringList& listOut);
    void Login(const Words& words, QStringList& listOut);
    void Logout(const Words& words, QStringList& listOut);
    void Linkage(const Words& words, QStringList& listOut);
    void Timeline(const Words& words, QStringList& listOut);
    void WaitAlarms(const Words& words, QStringList& listOut);
    void Sleep(const Words& words, QStringList& listOut);
    void Cloud(const Words& words, QStringList& listOut);
    void Add(const Words& words, QStringList& listOut);
    void Modify(const Words& words, QStringList& listOut);
    void Delete(const Words& words, QStringList& listOut);
    void Screenshot(const Words& words, QStringList& listOut);

    // The panel whose cloud panel ID is strPanelId; empty (and the answer in listOut) when there is
    // none.
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> FindPanel(const QString& strPanelId, QStringList& listOut);
    template <class T, class TInfo, class FList, class FId, class FGet>
    CHeldDelegate<T> FindElement(const QString& strPanelId, int iNo, const char* szWhat, FList fnList,
                                 FId fnId, FGet fnGet, QStringList& listOut);
    CHeldDelegate<nolvek::IAbstractCorvaneSubSystem> FindArea(const QString& strPanelId, int iNo,
                                                              QStringList& listOut);
    CHeldDelegate<nolvek::IAbstractCorvaneZone> FindZone(const QString& strPanelId, int iNo,
                                                         QStringList& listOut);
    CHeldDelegate<nolvek::IAbstractCorvaneOutput> FindOutput(const QString& strPanelId, int iNo,
                                                             QStringList& listOut);
    // False, with the answer in listOut, when the host gave no way to operate the page.
    bool HasPage(QStringList& listOut) const;
    // "ok", or the calling thread's last error as an answer.
    static QString Answer(bool bDone);

    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
    CPanelWatcher* const m_pWatcher;
    CAlarmTally& m_tally;
    const LinesWriter m_fnWrite;
    const CloudControl m_fnCloud;
    const PageControl m_fnPage;
    const ScreenshotControl m_fnScreenshot;

    std::mutex m_mutex;
    std::condition_variable m_cvCancelled;
    bool m_bCancelled = false;
};

} // namespace NolvekHost

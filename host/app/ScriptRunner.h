#pragma once
// CScriptRunner runs a host script on a thread of its own: it reads the lines (CScriptReader) and
// hands each to the interpreter (CScriptInterpreter), until "quit" or the end of the input. The
// script's waits and its calls into the plug-in then never hold up the user-interface thread, and
// its calls reach the plug-in from another thread, as a real host's do.
//
//   CScriptRunner runner(std::move(pReader), std::move(pInterpreter), fnWrite);
//   QObject::connect(&runner, &CScriptRunner::SignalFinished, qApp, &QCoreApplication::quit);
//   runner.Start();
//   QApplication::exec();
//   runner.StopAndWait();   // before the plug-in goes down
//
// StopAndWait ends the read or wait in progress at once; a call into the plug-in in progress is
// let finish. It waits with an event loop of its own on the calling thread, so that the plug-in
// can still carry that call to the user-interface thread and answer it.
//
// Thread rules: construct, Start, StopAndWait and destroy on the user-interface thread;
// SignalFinished is emitted there too, from its event loop (or from StopAndWait's).

#include "ThreadWaker.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QStringList;

namespace NolvekHost
{

class CScriptInterpreter;
class CScriptReader;

class CScriptRunner : public QObject
{
    Q_OBJECT

public:
    using LinesWriter = std::function<void(const QStringList& listLines)>;

    CScriptRunner(std::unique_ptr<CScriptReader> pReader, std::unique_ptr<CScriptInterpreter> pInterpreter,
                  LinesWriter fnWrite, QObject* pParent = nullptr);
    // StopAndWait, if still needed.
    ~CScriptRunner() override;

    void Start();
    void StopAndWait();
    bool IsFinished() const { return m_bFinished.load(); }

signals:
    // The script ended: "quit", the end of its input, a failed read, or StopAndWait.
    void SignalFinished();

private slots:
    void OnScriptEnded();

private:
    void Run();

    std::unique_ptr<CScriptReader> m_pReader;
    std::unique_ptr<CScriptInterpreter> m_pInterpreter;
    const LinesWriter m_fnWrite;
    std::thread m_thread;
    std::atomic<bool> m_bFinished{false};
    // The script thread tells its end through it; on this object's thread.
    CThreadWaker m_waker;
    bool m_bSignalled = false;
};

} // namespace NolvekHost

#include "ScriptRunner.h"

#include "ScriptInterpreter.h"
#include "ScriptReader.h"

#include <QEventLoop>
#include <QStringList>

namespace NolvekHost
{

CScriptRunner::CScriptRunner(std::unique_ptr<CScriptReader> pReader,
                             std::unique_ptr<CScriptInterpreter> pInterpreter, LinesWriter fnWrite,
                             QObject* pParent)
    : QObject(pParent), m_pReader(std::move(pReader)), m_pInterpreter(std::move(pInterpreter)),
      m_fnWrite(std::move(fnWrite))
{
    connect(&m_waker, &CThreadWaker::SignalWoken, this, &CScriptRunner::OnScriptEnded);
}

CScriptRunner::~CScriptRunner()
{
    StopAndWait();
}

void CScriptRunner::Start()
{
    if (!m_thread.joinable() && !m_bFinished.load())
        m_thread = std::thread([this] { Run(); });
}

void CScriptRunner::Run()
{
    QString strLine;
    for (;;)
    {
        const CScriptReader::ERead eRead = m_pReader->ReadLine(strLine);
        if (eRead == CScriptReader::ERead::kTooLong)
        {
            m_fnWrite({CScriptInterpreter::LineTooLongAnswer()});
            continue;
        }
        if (eRead == CScriptReader::ERead::kFailed)
            m_fnWrite({QStringLiteral("error input the script could not be read further")});
        if (eRead != CScriptReader::ERead::kLine)
            break;
        if (m_pInterpreter->Execute(strLine) == CScriptInterpreter::EResult::kQuit)
            break;
    }
    // Before the wake: whoever is woken sees the flag. The signal itself is emitted on the
    // runner's own thread, so that what it sets off (the host's shutdown) runs there.
    m_bFinished.store(true);
    if (m_waker.IsValid())
        m_waker.Wake();
    else
        QMetaObject::invokeMethod(this, "OnScriptEnded", Qt::QueuedConnection);
}

void CScriptRunner::OnScriptEnded()
{
    // Once: the wake may come again, or after StopAndWait emitted already.
    if (m_bFinished.load() && !m_bSignalled)
    {
        m_bSignalled = true;
        emit SignalFinished();
    }
}

void CScriptRunner::StopAndWait()
{
    if (!m_thread.joinable())
        return;
    m_pReader->Stop();
    m_pInterpreter->Cancel();
    if (!m_bFinished.load())
    {
        // A call of the script in progress may be carried to this thread: serve events until the
        // script thread has ended, which it tells through the waker. The connection comes before
        // the look at the flag, so that an end between the two still quits the loop.
        // QCoreApplication::quit (a second Ctrl+C) ends every loop of this thread, this one too:
        // it is run again until the script has ended, or the join below would wait for a call
        // that only this loop can serve.
        QEventLoop loop;
        connect(this, &CScriptRunner::SignalFinished, &loop, &QEventLoop::quit);
        while (!m_bFinished.load())
            loop.exec();
    }
    m_thread.join();
}

} // namespace NolvekHost

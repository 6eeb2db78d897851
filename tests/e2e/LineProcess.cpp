/*
 * Turns the byte streams of a child process into two growing lists of lines and lets a test wait
 * on them. QProcess signals call Read(), which appends complete lines; WaitUntil() runs an event
 * loop so that those signals arrive, and asks its condition again after each wake-up.
 * WaitForLine() and Finish() are both built on it. Lines are never removed, so an index into them
 * stays valid for the life of the object.
 */
#include "LineProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace
{
// Every CLineProcess of the thread: a wait wakes when any of them writes, so that its condition
// may look at another program's lines too.
std::vector<CLineProcess*>& LiveProcesses()
{
    // One list for the whole program and without a lock, which is why all objects must live on one
    // thread.
    static std::vector<CLineProcess*> s_vecLive;
    return s_vecLive;
}
} // namespace

CLineProcess::CLineProcess(const QString& strName) : m_strName(strName)
{
    // Read as soon as anything arrives, whichever process the test is waiting for.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { Read(EChannel::kOut); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { Read(EChannel::kErr); });
    LiveProcesses().push_back(this);
}

CLineProcess::~CLineProcess()
{
    std::vector<CLineProcess*>& vecLive = LiveProcesses();
    // Taken out before anything else, so that no later wait connects to a process that is being
    // destroyed.
    vecLive.erase(std::remove(vecLive.begin(), vecLive.end(), this), vecLive.end());
    if (IsRunning())
    {
        m_process.kill();
        // Waiting lets the killed process be reaped before QProcess itself is destroyed. Read()
        // may still be called from here, which works because the members it fills outlive this
        // body.
        m_process.waitForFinished(10000);
    }
}

bool CLineProcess::Start(const QString& strProgram, const QStringList& listArguments,
                         const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(strProgram, listArguments);
    return m_process.waitForStarted(30000);
}

void CLineProcess::WriteLine(const QString& strLine)
{
    // QProcess only buffers this; the bytes go out when the event loop runs, so normally during
    // the wait that follows.
    m_process.write((strLine + QLatin1Char('\n')).toUtf8());
}

bool CLineProcess::Finish(int iTimeoutMs)
{
    m_process.closeWriteChannel();
    // The condition is never true, so the wait ends only with the process or the deadline. Its
    // result is false in both cases, and IsRunning() tells them apart.
    WaitUntil([] { return false; }, iTimeoutMs);
    if (IsRunning())
        return false;
    Read(EChannel::kOut);
    Read(EChannel::kErr);
    // A non-zero exit code still counts as a normal exit here; callers that care check ExitCode()
    // themselves.
    return m_process.exitStatus() == QProcess::NormalExit;
}

int CLineProcess::WaitForLine(EChannel eChannel, const QRegularExpression& pattern, int iFrom, int iTimeoutMs)
{
    int iFound = -1;
    // Lines already looked at are not looked at again.
    int iNext = std::max(iFrom, 0);
    // iNext lives outside the condition and so keeps its place between wake-ups. An iFrom past the
    // end is allowed and waits for lines still to come.
    WaitUntil(
        [&]
        {
            const QStringList& listLines = Lines(eChannel);
            for (; iNext < listLines.size(); ++iNext)
            {
                if (pattern.match(listLines.at(iNext)).hasMatch())
                {
                    iFound = iNext;
                    return true;
                }
            }
            return false;
        },
        iTimeoutMs);
    return iFound;
}

bool CLineProcess::WaitUntil(const std::function<bool()>& fnDone, int iTimeoutMs)
{
    const QDeadlineTimer deadline(iTimeoutMs);
    // The condition is asked before the process state and the deadline, so a line that is already
    // there is found even when the program has ended or the time is up.
    while (!fnDone())
    {
        if (!IsRunning())
        {
            // What it wrote before it ended may still wait in the pipes.
            const int iCount = Lines(EChannel::kOut).size() + Lines(EChannel::kErr).size();
            Read(EChannel::kOut);
            Read(EChannel::kErr);
            // Ends only when a read brings no new line. With 5 lines known and 2 more in the
            // pipes, the count becomes 7 and the condition is asked again; the next read leaves it
            // at 7 and the wait gives up.
            if (Lines(EChannel::kOut).size() + Lines(EChannel::kErr).size() == iCount)
                return false;
            continue;
        }
        if (deadline.hasExpired())
            return false;
        // Woken by the next output of any program (each reads its own first, through the
        // connection made at its construction), this one's end, or the deadline.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (CLineProcess* pProcess : LiveProcesses())
        {
            QObject::connect(&pProcess->m_process, &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            QObject::connect(&pProcess->m_process, &QProcess::readyReadStandardError, &loop,
                             &QEventLoop::quit);
        }
        QObject::connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        // A program that fails to start reports an error but never emits finished.
        QObject::connect(&m_process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // The deadline may pass between the check above and this line, so the timer gets at least
        // 1 ms.
        timer.start(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        loop.exec();
    }
    return true;
}

QString CLineProcess::Describe(int iLastLines) const
{
    QString strText = QStringLiteral("=== %1: %2").arg(m_strName, m_process.program());
    if (IsRunning())
        strText += QStringLiteral(" (running)");
    else
        strText += QStringLiteral(" (ended: %1, exit code %2%3)")
                       .arg(m_process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal")
                                                                           : QStringLiteral("crash"))
                       .arg(m_process.exitCode())
                       .arg(m_process.error() == QProcess::UnknownError
                                ? QString()
                                : QStringLiteral(", ") + m_process.errorString());
    for (const EChannel eChannel : {EChannel::kOut, EChannel::kErr})
    {
        const QStringList& listLines = Lines(eChannel);
        // Of 200 lines with iLastLines at 80, those from index 120 are shown; of 30, all. The
        // index printed counts from zero, as WaitForLine() does.
        const int iFirst = std::max(0, static_cast<int>(listLines.size()) - iLastLines);
        strText += QStringLiteral("\n--- %1 (%2 lines, from line %3)\n")
                       .arg(eChannel == EChannel::kOut ? QStringLiteral("stdout") : QStringLiteral("stderr"))
                       .arg(listLines.size())
                       .arg(iFirst);
        strText += listLines.mid(iFirst).join(QLatin1Char('\n'));
    }
    return strText;
}

void CLineProcess::Read(EChannel eChannel)
{
    const int iIndex = Index(eChannel);
    // Output arrives in arbitrary pieces: "ok\nsta" yields the line "ok" and keeps "sta" until
    // "te\n" completes "state". Decoding waits for the full line, so a UTF-8 character split
    // between two reads stays whole. Text that never gets its newline stays in m_pending and does
    // not show in Lines().
    m_pending[iIndex] +=
        eChannel == EChannel::kOut ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    int iEnd = 0;
    while ((iEnd = m_pending[iIndex].indexOf('\n')) >= 0)
    {
        m_listLines[iIndex] << QString::fromUtf8(m_pending[iIndex].left(iEnd));
        m_pending[iIndex].remove(0, iEnd + 1);
    }
}

#pragma once
// CLineProcess runs a program the way a controlling program does: it writes lines to the
// program's standard input and keeps every line the program writes, standard output and standard
// error apart, so that a test can wait for a line that matches a pattern while the program goes on.
//
//   CLineProcess process(QStringLiteral("corvane-cloudsim"));
//   process.Start(strProgram, listArguments, environment);
//   const int iAt = process.WaitForLine(CLineProcess::EChannel::kOut,
//                                       QRegularExpression(QStringLiteral("^listening ")), 0, 30000);
//   process.WriteLine(QStringLiteral("restart"));
//
// A wait runs the thread's event loop, so the output of every CLineProcess of that thread is read
// meanwhile: no program blocks on a full pipe while the test waits for another one, and a wait's
// condition is asked again whenever any of them writes a line. A wait ends at once when its own
// program is gone. The destructor kills a program still running.
//
// Thread rules: one thread, with an event loop it lets the waits run (a test's main thread).

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

class CLineProcess
{
public:
    enum class EChannel
    {
        kOut,
        kErr,
    };

    // strName names the program in Describe().
    explicit CLineProcess(const QString& strName);
    ~CLineProcess();
    CLineProcess(const CLineProcess&) = delete;
    CLineProcess& operator=(const CLineProcess&) = delete;

    // False when the program could not be started (the reason is in Describe()).
    bool Start(const QString& strProgram, const QStringList& listArguments,
               const QProcessEnvironment& environment);
    // Sent as it is, with a newline.
    void WriteLine(const QString& strLine);
    // Closes standard input and waits for the program to end; true when it ended by itself
    // (no crash) in time.
    bool Finish(int iTimeoutMs);
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    int ExitCode() const { return m_process.exitCode(); }

    const QStringList& Lines(EChannel eChannel) const { return m_listLines[Index(eChannel)]; }
    // The index of the first line at iFrom or later that matches, waited for up to iTimeoutMs;
    // -1 when none came in time or the program ended without it.
    int WaitForLine(EChannel eChannel, const QRegularExpression& pattern, int iFrom, int iTimeoutMs);
    // Waits until fnDone answers true, asking again whenever any CLineProcess of the thread
    // writes; false when it did not in time or this program ended first.
    bool WaitUntil(const std::function<bool()>& fnDone, int iTimeoutMs);
    // The program's name, state and the last lines of both channels, for a failure message.
    QString Describe(int iLastLines = 80) const;

private:
    static int Index(EChannel eChannel) { return eChannel == EChannel::kOut ? 0 : 1; }
    void Read(EChannel eChannel);

    QString m_strName;
    QProcess m_process;
    // Bytes after the last complete line, per channel.
    QByteArray m_pending[2];
    QStringList m_listLines[2];
};

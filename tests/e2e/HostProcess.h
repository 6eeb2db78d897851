#pragma once
// CHostProcess runs nolvek-host headless on an outside cloud and drives it command by command over
// its standard input, as a controlling program does: each command is answered by one line, or a
// block of lines ending with one, that starts with "ok" or "error"; the lines the host writes on
// its own meanwhile ("alarm ...", "state ...", "log <panelId> ...") are kept apart from answers
// and can be waited for.
//
//   CHostProcess host;
//   if (!host.Start(strProgram, strDataDir, cloud.Url(), strCaFile, {}, strError)) ...;
//   QCOMPARE(host.Command(QStringLiteral("wait-online AB12CD34 60 stream")),
//            QStringList{"ok online stream open"});
//   const int iAt = host.WaitForLine(QRegularExpression(QStringLiteral("^alarm 1_")), 0);
//
// The host runs offscreen in English, in UTC (as the simulator), with nothing of the test's own
// environment choosing its data folder, cloud or key; listEnvironment (VAR=value) goes on top.
//
// Thread rules: as CLineProcess.

#include "LineProcess.h"

#include <HostScriptAnswers.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

class CHostProcess
{
public:
    CHostProcess();

    // Waits for the end of the start-up report ("event manager: ..."); false with the reason and
    // the host's output otherwise.
    bool Start(const QString& strProgram, const QString& strDataDir, const QString& strCloudUrl,
               const QString& strCaFile, const QStringList& listEnvironment, QString& strError);
    // The answer to the command; empty when none came in time.
    QStringList Command(const QString& strLine, int iTimeoutMs = 90000);
    // "quit", then the end of the process; false with the reason when it did not end cleanly
    // (exit code 0, no warning on standard error).
    bool Quit(QString& strError);

    // Standard output, line by line, answers and the lines of its own alike.
    const QStringList& Lines() const { return m_process.Lines(CLineProcess::EChannel::kOut); }
    int WaitForLine(const QRegularExpression& pattern, int iFrom, int iTimeoutMs = 60000);
    CLineProcess& Process() { return m_process; }

private:
    CLineProcess m_process;
    // Standard output after the start-up report, split into answers.
    CHostScriptAnswers m_answers;
};

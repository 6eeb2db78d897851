/*
 * Starts the host with a controlled environment, waits for its start-up report to end, and then
 * exchanges commands and answers with it. Standard output is one list of lines read in two ways:
 * m_answers picks the answers out of it for Command(), and WaitForLine() searches all of it
 * without affecting that. Start() must come first, as it sets where answers begin, and Quit()
 * comes last, since it ends the process and judges how it ended.
 */
#include "HostProcess.h"

#include <QProcessEnvironment>

#include <algorithm>

CHostProcess::CHostProcess() : m_process(QStringLiteral("nolvek-host")) {}

bool CHostProcess::Start(const QString& strProgram, const QString& strDataDir, const QString& strCloudUrl,
                         const QString& strCaFile, const QStringList& listEnvironment, QString& strError)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed before listEnvironment is applied, so a test can still set one of these itself, such
    // as CORVANE_CYCLE_INTERVAL_S=2.
    for (const char* szName : {"LANGUAGE", "NOLVEK_HOME", "NOLVEK_IMPORT_FROM", "NOLVEK_KEY_FILE",
                               "CORVANE_CLOUD_URL", "CORVANE_CLOUD_CA", "CORVANE_CLOUD_TIMEOUT_MS",
                               "CORVANE_CLOUD_HEARTBEAT_MS", "CORVANE_CYCLE_INTERVAL_S"})
        environment.remove(QLatin1String(szName));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // Only the first "=" divides: "A=b=c" sets A to "b=c". An entry without one sets a variable
    // with an empty value.
    for (const QString& strSetting : listEnvironment)
        environment.insert(strSetting.section(QLatin1Char('='), 0, 0),
                           strSetting.section(QLatin1Char('='), 1));

    const QStringList listArguments{QStringLiteral("--headless"),
                                    QStringLiteral("--data-dir"),
                                    strDataDir,
                                    QStringLiteral("--cloud"),
                                    strCloudUrl,
                                    QStringLiteral("--ca"),
                                    strCaFile};
    if (!m_process.Start(strProgram, listArguments, environment))
    {
        strError = QStringLiteral("cannot start the host\n") + m_process.Describe();
        return false;
    }
    static const QRegularExpression s_ready(QStringLiteral("^event manager: "));
    const int iAt = m_process.WaitForLine(CLineProcess::EChannel::kOut, s_ready, 0, 60000);
    // Unlike the simulator's port line, this one may come at any index, because other lines of the
    // report can precede it.
    if (iAt < 0)
    {
        strError = QStringLiteral("the host did not finish its start-up report\n") + m_process.Describe();
        return false;
    }
    // The report's own lines are skipped, so that none of them can be taken for the answer to the
    // first command.
    m_answers.StartAt(iAt + 1);
    return true;
}

QStringList CHostProcess::Command(const QString& strLine, int iTimeoutMs)
{
    m_process.WriteLine(strLine);
    QStringList listAnswer;
    // Take() is asked again with the full list of lines after each wake-up, since an answer may be
    // a block that arrives in pieces. The wait's result is not passed on; callers judge by the
    // list.
    m_process.WaitUntil([&] { return m_answers.Take(Lines(), listAnswer); }, iTimeoutMs);
    return listAnswer;
}

bool CHostProcess::Quit(QString& strError)
{
    const QStringList listAnswer = Command(QStringLiteral("quit"));
    // The whole answer must be the single line "ok". A timeout or a host that died leaves a
    // different list and fails here as well.
    if (listAnswer != QStringList{QStringLiteral("ok")})
    {
        strError = QStringLiteral("quit answered \"%1\"\n").arg(listAnswer.join(QLatin1Char('\n'))) +
                   m_process.Describe();
        return false;
    }
    // Finish() has to run first: the exit code means something only once the process has ended,
    // and Finish() also reads the last output, which the search for warnings below relies on.
    if (!m_process.Finish(60000) || m_process.ExitCode() != 0)
    {
        strError = QStringLiteral("the host did not end cleanly after quit\n") + m_process.Describe();
        return false;
    }
    // The host warns on standard error about what the plug-in left behind at its end (group
    // pointers, observers, a busy notification loop).
    const QStringList& listErrors = m_process.Lines(CLineProcess::EChannel::kErr);
    if (std::any_of(listErrors.begin(), listErrors.end(),
                    [](const QString& strLine) { return strLine.contains(QLatin1String("warning")); }))
    {
        strError = QStringLiteral("the host warned\n") + m_process.Describe();
        return false;
    }
    return true;
}

int CHostProcess::WaitForLine(const QRegularExpression& pattern, int iFrom, int iTimeoutMs)
{
    // Answers are in these lines too, so a pattern should be anchored well enough not to match
    // one. Take Lines().size() before the action to skip older lines.
    return m_process.WaitForLine(CLineProcess::EChannel::kOut, pattern, iFrom, iTimeoutMs);
}

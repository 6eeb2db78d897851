/*
 * Starts the simulator and keeps two things from its output: the port it reports and the index of
 * the next standard output line not yet taken. Start() sets both and must succeed before Url() or
 * Control() is of use. Control() then pairs each line it writes with the next line that comes
 * back, purely by position, while diagnostics are only searched, never used up.
 */
#include "CloudSimProcess.h"

#include <QProcessEnvironment>

CCloudSimProcess::CCloudSimProcess() : m_process(QStringLiteral("corvane-cloudsim")) {}

bool CCloudSimProcess::Start(const QString& strProgram, const QString& strScenario,
                             const QString& strCertFile, const QString& strKeyFile, QString& strError)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Its info lines are what the test waits for; a pattern of the caller's would change them.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // LANGUAGE is a preference list of its own that setting LC_ALL does not replace, so it is
    // taken out.
    environment.remove(QStringLiteral("LANGUAGE"));
    // Port 0: the simulator binds a free port itself and reports it, so parallel runs never race
    // for one.
    const QStringList listArguments{
        QStringLiteral("--scenario"), strScenario, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
        QStringLiteral("--cert"),     strCertFile, QStringLiteral("--key"),    strKeyFile};
    if (!m_process.Start(strProgram, listArguments, environment))
    {
        strError = QStringLiteral("cannot start the simulator\n") + m_process.Describe();
        return false;
    }
    static const QRegularExpression s_listening(QStringLiteral("^listening wss://localhost:(\\d+)$"));
    const int iAt = m_process.WaitForLine(CLineProcess::EChannel::kOut, s_listening, 0, 60000);
    // Index 0 and no other: a line before the report would shift the count that pairs answers with
    // commands. A timeout gives -1 and ends here too.
    if (iAt != 0)
    {
        strError = QStringLiteral("the simulator did not report its port first\n") + m_process.Describe();
        return false;
    }
    m_iPort = s_listening.match(m_process.Lines(CLineProcess::EChannel::kOut).at(iAt)).captured(1).toInt();
    m_iAnswered = iAt + 1;
    return true;
}

QString CCloudSimProcess::Url() const
{
    return QStringLiteral("wss://127.0.0.1:%1").arg(m_iPort);
}

QString CCloudSimProcess::Control(const QString& strLine, int iTimeoutMs)
{
    m_process.WriteLine(strLine);
    const CLineProcess::EChannel eOut = CLineProcess::EChannel::kOut;
    // With m_iAnswered at 1 this waits for a second line, returns the one at index 1 and moves on
    // to 2. An answer that is already there is taken without waiting.
    if (!m_process.WaitUntil([&] { return m_process.Lines(eOut).size() > m_iAnswered; }, iTimeoutMs))
        return QString();
    return m_process.Lines(eOut).at(m_iAnswered++);
}

int CCloudSimProcess::WaitForDiagnostic(const QRegularExpression& pattern, int iFrom, int iTimeoutMs)
{
    // To wait for something a command causes, take DiagnosticCount() before sending it and pass
    // that as iFrom; otherwise an older line may match.
    return m_process.WaitForLine(CLineProcess::EChannel::kErr, pattern, iFrom, iTimeoutMs);
}

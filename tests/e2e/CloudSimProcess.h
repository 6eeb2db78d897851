#pragma once
// CCloudSimProcess runs corvane-cloudsim as its own process over TLS on a loopback port that the
// simulator picks and reports, and talks to it as an operator does: control lines on its standard
// input, each answered by one line on its standard output; its diagnostics ("panel X logged in",
// "event stream of X opened", ...) are read from standard error.
//
//   CCloudSimProcess cloud;
//   QString strError;
//   if (!cloud.Start(strProgram, strScenario, strCertFile, strKeyFile, strError)) ...;
//   host.Start(..., cloud.Url(), ...);
//   QCOMPARE(cloud.Control(QStringLiteral("restart")), QStringLiteral("ok"));
//
// The simulator runs in UTC with its diagnostics on (whatever the test's own environment says),
// so the times it writes into events are the times the host reads, and its lines can be waited on.
//
// Thread rules: as CLineProcess.

#include "LineProcess.h"

#include <QRegularExpression>
#include <QString>

class CCloudSimProcess
{
public:
    CCloudSimProcess();

    // Waits for "listening <url>"; false with the reason (and the simulator's output) otherwise.
    bool Start(const QString& strProgram, const QString& strScenario, const QString& strCertFile,
               const QString& strKeyFile, QString& strError);
    // The address the host is given: the loopback IP, which the server certificate names too.
    QString Url() const;
    // Sends one control line and answers the simulator's answer line; empty when none came.
    QString Control(const QString& strLine, int iTimeoutMs = 30000);

    // Standard error, line by line.
    int DiagnosticCount() const { return m_process.Lines(CLineProcess::EChannel::kErr).size(); }
    const QStringList& Diagnostics() const { return m_process.Lines(CLineProcess::EChannel::kErr); }
    int WaitForDiagnostic(const QRegularExpression& pattern, int iFrom, int iTimeoutMs = 60000);
    CLineProcess& Process() { return m_process; }

private:
    CLineProcess m_process;
    // Standard output lines before this one are the start line or answers already taken.
    int m_iAnswered = 0;
    int m_iPort = 0;
};

// corvane-cloudsim: the simulated panel cloud as a process, for the demo, manual runs and tests
// that want it out of process. Prints "listening <url>" once it is ready, answers each control
// line on standard input with one line ("ok" or "error <reason>"), and exits when standard input
// closes or on SIGTERM/SIGINT. Diagnostics go to standard error so standard output stays
// machine-readable. docs/cloudsim.md describes the options, the control lines and the scenario.

#include "StdinReader.h"
#include "TerminationWatcher.h"

#include <cloudsim/CloudServer.h>
#include <cloudsim/EventBacklog.h>
#include <cloudsim/TcpAcceptor.h>
#include <cloudsim/TokenStore.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace
{
// Exit codes: 0 normal end, 1 could not start (scenario, certificate, port), 2 bad command line.
constexpr int kExitStartFailed = 1;
constexpr int kExitUsage = 2;

// Splits at the last colon, because an IPv6 host has colons of its own: "[::1]:8080" gives the
// host "::1", once its brackets are off, and port 8080. On failure *pError tells why and *pPort
// keeps its value.
bool ParseListen(const QString& strValue, QHostAddress* pAddress, quint16* pPort, QString* pError)
{
    const int iColon = strValue.lastIndexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and an empty host as in ":8080" (0).
    if (iColon <= 0)
    {
        *pError = QStringLiteral("--listen wants HOST:PORT, got \"%1\"").arg(strValue);
        return false;
    }
    QString strHost = strValue.left(iColon);
    if (strHost.startsWith(QLatin1Char('[')) && strHost.endsWith(QLatin1Char(']')))
        strHost = strHost.mid(1, strHost.size() - 2);
    bool bPortOk = false;
    const uint uPort = strValue.mid(iColon + 1).toUInt(&bPortOk);
    // The range must be checked before the cast to quint16 below: 65536 would wrap to 0, which
    // asks for a free port instead of reporting the mistake.
    if (!bPortOk || uPort > 65535)
    {
        *pError = QStringLiteral("--listen: \"%1\" is not a port number").arg(strValue.mid(iColon + 1));
        return false;
    }
    // Host names are not resolved: setAddress() takes literal addresses only, so "localhost" is
    // mapped by hand, to IPv4 127.0.0.1.
    if (strHost == QLatin1String("localhost"))
        *pAddress = QHostAddress(QHostAddress::LocalHost);
    else if (!pAddress->setAddress(strHost))
    {
        *pError = QStringLiteral("--listen: \"%1\" is not an IP address (or localhost)").arg(strHost);
        return false;
    }
    *pPort = static_cast<quint16>(uPort);
    return true;
}

// Each connection is a file descriptor: a soft limit below the cap would make accepting fail
// before the cap is reached. Raised as far as the hard limit allows; a failure only means the
// cap may not be reached.
void RaiseDescriptorLimit(int iMaxConnections)
{
    rlimit limit{};
    // The extra 64 leave room for descriptors that are not connections, such as the standard
    // streams and the termination pipe. With a cap of 1024 the process wants 1088: a soft limit of
    // 1024 is raised to that, or only to the hard limit if this is lower.
    const rlim_t iWanted = static_cast<rlim_t>(iMaxConnections) + 64;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= iWanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? iWanted : std::min(iWanted, limit.rlim_max);
    (void)setrlimit(RLIMIT_NOFILE, &limit);
}

void PrintLine(const QString& strLine)
{
    std::fputs(strLine.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout); // the reader waits for each line
}
} // namespace

int main(int argc, char* argv[])
{
    // Has to exist before the socket notifiers and the event loop, and before arguments() is read
    // below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cloudsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated panel cloud for the Corvane device plug-in."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"), QStringLiteral("Scenario JSON file."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address and port; port 0 picks a free one."),
                                          QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("TLS certificate (PEM)."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption idleOption(QStringLiteral("idle-timeout-ms"),
                                        QStringLiteral("Close connections silent this long after opening."),
                                        QStringLiteral("MS"), QStringLiteral("30000"));
    // Defaults are given as text, so they go through the same parsing and range checks as typed
    // values. Taking them from the class constants keeps the help text in step with the code.
    const QCommandLineOption maxConnectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Close connections beyond this many open ones at once."), QStringLiteral("N"),
        QString::number(CloudSim::CTcpAcceptor::kDefaultMaxConnections));
    const QCommandLineOption tokenGraceOption(
        QStringLiteral("token-grace-ms"),
        QStringLiteral("How long a session token stays valid after a newer login of its panel."),
        QStringLiteral("MS"), QString::number(CloudSim::CTokenStore::kDefaultGraceMs));
    const QCommandLineOption eventBacklogOption(
        QStringLiteral("event-backlog"),
        QStringLiteral("How many of each panel's newest events to keep for streams that subscribe later."),
        QStringLiteral("N"), QString::number(CloudSim::CEventBacklog::kDefaultCapacity));
    parser.addOptions({scenarioOption, listenOption, certOption, keyOption, idleOption, maxConnectionsOption,
                       tokenGraceOption, eventBacklogOption});

    // Returns the exit code, so that a failed check can report and leave main() in one statement.
    auto usageError = [](const QString& strError)
    {
        std::fprintf(stderr, "corvane-cloudsim: %s\n", qPrintable(strError));
        return kExitUsage;
    };
    // parse(), not process(): process() ends an unknown option with exit code 1, which this
    // program gives to a failed start.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // Comes before the checks for required options, so --help works without --scenario. showHelp()
    // ends the process and does not return. The option object stands for -h and --help only, hence
    // the separate test by name for --help-all.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(scenarioOption))
        return usageError(QStringLiteral("--scenario FILE is required"));
    // True when exactly one of the two is given; both means TLS, neither means plain connections.
    if (parser.isSet(certOption) != parser.isSet(keyOption))
        return usageError(QStringLiteral("--cert and --key go together"));
    QHostAddress address;
    quint16 port = 0;
    QString strError;
    if (!ParseListen(parser.value(listenOption), &address, &port, &strError))
        return usageError(strError);
    if (!parser.isSet(certOption) && !address.isLoopback())
        return usageError(QStringLiteral("refusing to listen on %1 without TLS: plain WebSocket is served on "
                                         "loopback only; give --cert and --key")
                              .arg(address.toString()));
    bool bIdleOk = false;
    const int iIdleMs = parser.value(idleOption).toInt(&bIdleOk);
    // toInt() also fails on a fraction or a value beyond int, so 3000000000 is reported here
    // rather than wrapped.
    if (!bIdleOk || iIdleMs <= 0)
        return usageError(QStringLiteral("--idle-timeout-ms wants a positive number"));
    bool bMaxOk = false;
    const int iMaxConnections = parser.value(maxConnectionsOption).toInt(&bMaxOk);
    if (!bMaxOk || iMaxConnections <= 0)
        return usageError(QStringLiteral("--max-connections wants a positive number"));
    bool bGraceOk = false;
    const qint64 iGraceMs = parser.value(tokenGraceOption).toLongLong(&bGraceOk);
    // Zero is allowed: in CTokenStore a superseded token then expires at the very time it is
    // replaced, and the sweep, which removes expiries up to and including now, drops it at once.
    if (!bGraceOk || iGraceMs < 0)
        return usageError(QStringLiteral("--token-grace-ms wants a number from 0"));
    bool bBacklogOk = false;
    const int iEventBacklog = parser.value(eventBacklogOption).toInt(&bBacklogOk);
    if (!bBacklogOk || iEventBacklog < 0)
        return usageError(QStringLiteral("--event-backlog wants a whole number from 0"));

    // Done before listening, so the higher limit is in place when the first connection arrives.
    RaiseDescriptorLimit(iMaxConnections);
    // Declared before the watcher and the reader, so it is destroyed after them; the control-line
    // handler below holds a reference to it.
    CloudSim::CCloudServer server;
    server.SetIdleTimeoutMs(iIdleMs);
    server.SetMaxConnections(iMaxConnections);
    server.SetTokenGraceMs(iGraceMs);
    server.SetEventBacklog(iEventBacklog);
    // The scenario is loaded first, and if that fails the port is never opened. Whichever call
    // fails leaves its reason in strError.
    if (!server.LoadScenarioFile(parser.value(scenarioOption), &strError) ||
        !server.Listen(address, port, parser.value(certOption), parser.value(keyOption), &strError))
    {
        std::fprintf(stderr, "corvane-cloudsim: %s\n", qPrintable(strError));
        return kExitStartFailed;
    }

    CTerminationWatcher terminationWatcher;
    CStdinReader stdinReader;
    // Connecting after Start() loses no termination signal: its byte waits in the pipe until
    // app.exec() runs the notifier. This matters because a quit() before exec() would have no
    // effect.
    if (!terminationWatcher.Start(&strError) || !stdinReader.Start(&strError))
    {
        std::fprintf(stderr, "corvane-cloudsim: %s\n", qPrintable(strError));
        return kExitStartFailed;
    }
    QObject::connect(&terminationWatcher, &CTerminationWatcher::SignalTerminate, &app,
                     &QCoreApplication::quit);
    QObject::connect(&stdinReader, &CStdinReader::SignalEnded, &app, &QCoreApplication::quit);
    // The server is the context object, so the handler runs on the server's thread even if the
    // signal comes from another one, and control lines are executed one after the other.
    QObject::connect(&stdinReader, &CStdinReader::SignalLine, &server,
                     [&server](const QString& strLine) { PrintLine(server.ExecuteControlLine(strLine)); });
    // An overlong line still gets its one answer, so a caller that pairs answers with the lines it
    // sent stays in step.
    QObject::connect(
        &stdinReader, &CStdinReader::SignalLineTooLong, &server,
        []() {
            PrintLine(
                QStringLiteral("error line longer than %1 bytes, skipped").arg(CStdinReader::kMaxLineBytes));
        });

    // Printed only after everything has started, so a caller that waits for this line never sees
    // it from a start that then fails. It also precedes the answers to control lines, whose
    // handlers need the event loop.
    PrintLine(QStringLiteral("listening ") + server.Url().toString());
    // Both ways to end go through quit(), which makes exec() return 0, so SIGTERM and a closed
    // standard input count as a normal end.
    const int iResult = app.exec();
    server.Close();
    stdinReader.Stop();
    return iResult;
}

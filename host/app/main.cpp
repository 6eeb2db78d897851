// nolvek-host, the reference host: loads a device-family plug-in the way the desktop client does,
// hands it the host's group services, initialises it and shows its management page, or, headless,
// reports what it loaded and runs a script of commands against it through the host interfaces.
// Without an outside cloud it brings its own (the embedded cloud simulator with demo panels). It
// also imports an older installation's plug-in database.
//
// Exit codes: 0 done; 1 the plug-in could not be loaded; 2 the plug-in's Init failed; 3 an import
// failed; 4 the command line or the environment does not allow a run (also: the script cannot be
// read, the embedded cloud cannot start). A command of a script that fails is answered on standard
// output and is no failure of the process.

#include "AlarmReceiver.h"
#include "AlarmRelay.h"
#include "AlarmTally.h"
#include "DemoDatabase.h"
#include "EmbeddedCloud.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "HostTranslations.h"
#include "HostWindow.h"
#include "OutputWriter.h"
#include "PanelWatcher.h"
#include "PluginHost.h"
#include "ScriptInterpreter.h"
#include "ScriptReader.h"
#include "ScriptRunner.h"
#include "TerminationSignal.h"

#include <Base/Log.h>
#include <Base/MessageLoopForNotify.h>
#include <nolvek/IAbstractDBOperation.h>
#include <nolvek/IAbstractManagerUI.h>
#include <nolvek/IClientManagerPluginAPI.h>
#include <nolvek/ID.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

enum EExitCode
{
    kExitOk = 0,
    kExitPluginNotLoaded = 1,
    kExitInitFailed = 2,
    kExitImportFailed = 3,
    kExitUsage = 4,
};

const char kPluginFileName[] = "libCorvaneDevicePlugin.so";
const char kDemoScenario[] = ":/nolvek-host/demo-scenario.json";
// How long the exit waits for what Uninit left to the notification loop.
const int kDrainTimeoutMs = 10000;

struct SOptions
{
    QString strDataDir;
    QString strPlugin;
    QString strImport;
    QString strCloud;
    QString strCa;
    bool bHeadless = false;
    // The script's input: a file, or standard input (headless without --script).
    std::unique_ptr<NolvekHost::CScriptReader> pScript;
    // No outside cloud given: the host runs its own.
    bool bEmbeddedCloud = false;
};

// Every line the host prints goes through here, whole.
NolvekHost::COutputWriter g_writer;
// The window's alarm list, while there is a window.
NolvekHost::CAlarmRelay g_windowAlarms;

void Print(const QString& strLine)
{
    g_writer.WriteLine(strLine);
}

void PrintError(const QString& strLine)
{
    g_writer.WriteError(strLine);
}

QString YesNo(bool bValue)
{
    return bValue ? QStringLiteral("yes") : QStringLiteral("no");
}

// The data folder with the trailing separator that the runtime expects, made if missing; empty
// when it cannot be made.
QString PrepareDataFolder(const QString& strRequested)
{
    QString strFolder = strRequested;
    if (strFolder.isEmpty())
        strFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (strFolder.isEmpty() || !QDir().mkpath(strFolder))
        return QString();
    strFolder = QDir(strFolder).absolutePath();
    if (!strFolder.endsWith(QLatin1Char('/')))
        strFolder += QLatin1Char('/');
    return strFolder;
}

bool HasDisplay()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int Import(nolvek::IClientManagerPluginAPI* pApi, const QString& strFile, const QString& strDataFolder)
{
    nolvek::IAbstractDBOperation* pOperation = pApi->GetDBOperation();
    if (!pOperation)
    {
        PrintError(QStringLiteral("import failed: the plug-in offers no database operation"));
        return kExitImportFailed;
    }
    const QFileInfo file(strFile);
    if (!file.isFile())
    {
        PrintError(QStringLiteral("import failed: %1 is not a file").arg(strFile));
        return kExitImportFailed;
    }
    if (!pOperation->ImportDB(file.absoluteFilePath()))
    {
        std::vector<std::string> vecNames;
        pOperation->GetDBNames(vecNames);
        QStringList listNames;
        for (const std::string& strName : vecNames)
            listNames << QString::fromStdString(strName);
        if (!listNames.contains(file.fileName()))
            PrintError(
                QStringLiteral("import of %1 failed: the plug-in imports only its own database files (%2)")
                    .arg(file.absoluteFilePath(), listNames.join(QStringLiteral(", "))));
        else
            PrintError(QStringLiteral("import of %1 failed: the plug-in could not import it as its database; "
                                      "its reason is in the log entry above (tag \"vbk\")")
                           .arg(file.absoluteFilePath()));
        return kExitImportFailed;
    }
    Print(QStringLiteral("imported %1 into %2; the imported devices load at the next start")
              .arg(file.absoluteFilePath(), strDataFolder));
    return kExitOk;
}

// The host running with its page: a window, or (headless) the page offscreen, and a script when
// there is one. Ends when the window closes, the script ends, or on Ctrl+C / SIGTERM; then takes
// the page and the script down, ready for Uninit.
int RunSession(nolvek::IClientManagerPluginAPI* pApi, SOptions& options, NolvekHost::CAlarmTally& tally,
               NolvekHost::CEmbeddedCloud* pCloud)
{
    nolvek::IAbstractCorvaneDeviceManager* pManager = pApi->GetDeviceManager();
    const auto fnWriteLines = [](const QStringList& listLines) { g_writer.WriteLines(listLines); };

    // Before the page: its first cycle starts the stored panels connecting, and the watcher sees
    // every step of that. The window shows its timelines and takes its samples; its lines are
    // printed for a script only.
    std::unique_ptr<NolvekHost::CPanelWatcher> pWatcher;
    if ((options.pScript || !options.bHeadless) && pManager)
    {
        pWatcher = std::make_unique<NolvekHost::CPanelWatcher>(
            pManager, options.pScript ? NolvekHost::CPanelWatcher::LinesWriter(fnWriteLines)
                                      : [](const QStringList& /*listLines*/) {});
        pWatcher->Start();
    }

    std::unique_ptr<NolvekHost::CHostWindow> pWindow;
    // Headless, the page exists offscreen and belongs to the host, as it would inside a window.
    std::unique_ptr<QWidget> pHiddenPage;
    pApi->CreateManagerUI();
    nolvek::IAbstractManagerUI* pManagerUI = pApi->GetManagerUI();
    QWidget* pPage = pManagerUI ? pManagerUI->GetWidget() : nullptr;
    if (options.bHeadless)
    {
        pHiddenPage.reset(pPage);
    }
    else
    {
        // The window owns the page from here on; alarms reach its list until it goes.
        pWindow = std::make_unique<NolvekHost::CHostWindow>(pManager, pPage, pWatcher.get());
        NolvekHost::CHostWindow* pShown = pWindow.get();
        g_windowAlarms.Attach([pShown](const QByteArray& text) { pShown->PostAlarm(text); });
        pWindow->show();
    }

    // Closing the window, the end of the script or Ctrl+C (CTerminationSignal, set up by Run) all
    // end the loop, and the plug-in is then shut down in order.
    std::unique_ptr<NolvekHost::CScriptRunner> pRunner;
    if (options.pScript)
    {
        NolvekHost::CScriptInterpreter::CloudControl fnCloud;
        if (pCloud)
            fnCloud = [pCloud](const QString& strLine) { return pCloud->ExecuteControlLine(strLine); };
        auto pInterpreter = std::make_unique<NolvekHost::CScriptInterpreter>(pManager, pWatcher.get(), tally,
                                                                             fnWriteLines, fnCloud);
        pRunner = std::make_unique<NolvekHost::CScriptRunner>(std::move(options.pScript),
                                                              std::move(pInterpreter), fnWriteLines);
        QObject::connect(pRunner.get(), &NolvekHost::CScriptRunner::SignalFinished, qApp,
                         &QCoreApplication::quit, Qt::QueuedConnection);
        pRunner->Start();
    }
    if (pWindow)
    {
        // Scripts and tests wait for this line before they act on the window.
        Print(QStringLiteral("window shown"));
    }
    const int iResult = QApplication::exec();

    // The script first: it may be in a call into the plug-in. Then the observers, while the
    // plug-in's objects are all there.
    if (pRunner)
        pRunner->StopAndWait();
    if (pWatcher)
        pWatcher->Stop();
    pApi->DestroyManagerUI();
    // The page goes before Uninit, so that it lets go of the plug-in's objects while the plug-in
    // is still set up.
    g_windowAlarms.Detach();
    pWindow.reset();
    pHiddenPage.reset();
    return iResult == 0 ? kExitOk : iResult;
}

// Every group pointer a plug-in took must have come back, and its devices' observers must be gone
// once it is uninitialised; a plug-in that breaks either is told about, not hidden.
void ReportGroupBalance(const NolvekHost::CHostGroupManager& groupManager)
{
    if (const int iHeld = groupManager.GetHeldGroupCount())
        PrintError(QStringLiteral("warning: the plug-in did not give back %1 group pointer(s)").arg(iHeld));
    if (const int iObservers = groupManager.GetObserverCount())
        PrintError(
            QStringLiteral("warning: %1 group observer(s) still registered after Uninit").arg(iObservers));
}

QByteArray ReadDemoScenario()
{
    QFile file(QString::fromLatin1(kDemoScenario));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Run(SOptions& options, const QString& strDataFolder)
{
    // Ctrl+C and SIGTERM end the session's event loop. Set up before anything is started, so that a
    // signal during the start waits for the loop and then ends it, rather than killing the process
    // with the plug-in's threads running. An import runs no loop and can be stopped as any program.
    std::unique_ptr<NolvekHost::CTerminationSignal> pTermination;
    if (options.strImport.isEmpty())
    {
        pTermination = std::make_unique<NolvekHost::CTerminationSignal>();
        QObject::connect(pTermination.get(), &NolvekHost::CTerminationSignal::SignalTerminate, qApp,
                         &QCoreApplication::quit);
    }

    // The alarms of a script run are counted, so that it can wait for them.
    NolvekHost::CAlarmTally tally;
    const bool bScript = options.pScript != nullptr;
    // The embedded cloud outlives the plug-in, whose panels talk to it until Uninit.
    std::unique_ptr<NolvekHost::CEmbeddedCloud> pCloud;
    const QByteArray scenario = options.bEmbeddedCloud ? ReadDemoScenario() : QByteArray();
    if (options.bEmbeddedCloud)
    {
        pCloud = std::make_unique<NolvekHost::CEmbeddedCloud>();
        QString strError;
        if (!pCloud->Start(scenario, strError))
        {
            PrintError(strError);
            return kExitUsage;
        }
        // Read by the plug-in's cloud clients from here on; set before any of them exists.
        qputenv("CORVANE_CLOUD_URL", pCloud->Url().toString().toUtf8());
        qputenv("CORVANE_CLOUD_CA", QFile::encodeName(pCloud->CaFile()));
    }

    // The services outlive the plug-in's root object, which may call them until it is destroyed.
    // Alarms from the plug-in's panels are written to standard output, one line each; the
    // receiver copies each text before the plug-in frees it.
    NolvekHost::CAlarmReceiver alarmReceiver(
        [bScript, &tally](const QByteArray& text)
        {
            g_windowAlarms.Forward(text);
            if (!bScript)
            {
                Print(NolvekHost::CAlarmReceiver::FormatLine(text));
                return;
            }
            Print(QStringLiteral("alarm ") + QString::fromUtf8(text));
            tally.Add();
        });
    NolvekHost::CHostGroupManager groupManager;
    NolvekHost::CHostGroupImporter groupImporter(groupManager);
    NolvekHost::CPluginHost pluginHost;

    const QString strPlugin = options.strPlugin.isEmpty() ? QCoreApplication::applicationDirPath() +
                                                                QLatin1Char('/') + kPluginFileName
                                                          : options.strPlugin;
    QString strError;
    if (!pluginHost.Load(strPlugin, strError))
    {
        PrintError(strError);
        return kExitPluginNotLoaded;
    }
    nolvek::IClientManagerPluginAPI* pApi = pluginHost.Api();
    if (options.bHeadless)
    {
        Print(QStringLiteral("plugin file: %1").arg(pluginHost.GetFileName()));
        Print(QStringLiteral("plugin name: %1").arg(QString::fromStdString(pApi->GetPluginName())));
        Print(QStringLiteral("interface: %1").arg(pluginHost.GetInterfaceID()));
        Print(QStringLiteral("data folder: %1").arg(strDataFolder));
        const QString strCloud = qEnvironmentVariable("CORVANE_CLOUD_URL");
        Print(QStringLiteral("cloud: %1%2")
                  .arg(strCloud.isEmpty() ? QStringLiteral("none") : strCloud,
                       pCloud ? QStringLiteral(" (embedded)") : QString()));
    }

    pApi->SetHostPointerA(qApp);
    pApi->SetHostPointerB(nullptr);
    pApi->AcceptHostValue(0);
    pApi->SetGroupImporter(&groupImporter);
    pApi->SetGroupManager(&groupManager);
    bool bInit = pApi->Init();
    if (options.bHeadless)
        Print(QStringLiteral("init: %1").arg(bInit ? QStringLiteral("ok") : QStringLiteral("failed")));
    if (bInit && pCloud && options.strImport.isEmpty())
    {
        QString strMessage;
        switch (NolvekHost::CDemoDatabase::ProvideIfEmpty(pApi, scenario, strMessage))
        {
        case NolvekHost::CDemoDatabase::EOutcome::kNotNeeded:
            break;
        case NolvekHost::CDemoDatabase::EOutcome::kImported:
            Print(QStringLiteral("demo panels: imported into %1").arg(strDataFolder));
            break;
        case NolvekHost::CDemoDatabase::EOutcome::kFailed:
            PrintError(QStringLiteral("warning: %1").arg(strMessage));
            break;
        case NolvekHost::CDemoDatabase::EOutcome::kInitFailed:
            PrintError(strMessage);
            bInit = false;
            break;
        }
    }
    if (!bInit)
    {
        PrintError(
            QStringLiteral("Init failed: the plug-in cannot use its database or its credential key in %1; "
                           "the reason is in the log entry above (tag \"vbk\")")
                .arg(strDataFolder));
        return kExitInitFailed;
    }

    int iExit = kExitOk;
    const bool bImport = !options.strImport.isEmpty();
    if (bImport)
    {
        // The plug-in refuses to import under loaded panels (their rows would be replaced), so the
        // import runs after Uninit: the database operation lives until the root object goes.
        pApi->Uninit();
        iExit = Import(pApi, options.strImport, strDataFolder);
    }
    else
    {
        if (options.bHeadless)
        {
            QStringList listNames;
            if (nolvek::IAbstractDBOperation* pOperation = pApi->GetDBOperation())
            {
                std::vector<std::string> vecNames;
                pOperation->GetDBNames(vecNames);
                for (const std::string& strName : vecNames)
                    listNames << QString::fromStdString(strName);
            }
            Print(QStringLiteral("databases: %1").arg(listNames.join(QStringLiteral(", "))));
            Print(QStringLiteral("device manager: %1").arg(YesNo(pApi->GetDeviceManager() != nullptr)));
            Print(QStringLiteral("event manager: %1").arg(YesNo(pApi->GetEventManager() != nullptr)));
        }
        iExit = RunSession(pApi, options, tally, pCloud.get());
    }

    if (!bImport)
        pApi->Uninit();
    // What Uninit let go may still wait in the notification loop (a deleted panel waits there until
    // nothing holds it) and then be handed to this thread to be destroyed. Run all of it now, while
    // the plug-in and the application object are whole, and stop the loop: no panel may be
    // destroyed while Qt is torn down.
    if (!Base::CMessageLoopForNotify::DrainAndShutdown(kDrainTimeoutMs))
        PrintError(QStringLiteral("warning: the notification loop was still busy %1 s after Uninit; its "
                                  "remaining tasks were dropped")
                       .arg(kDrainTimeoutMs / 1000));
    ReportGroupBalance(groupManager);
    pluginHost.DestroyRoot();
    return iExit;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("nolvek-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads the alarm-panel plug-in, initialises it and shows its management page, or, "
                       "headless, runs a script of commands against it (see README.md). Without --cloud it "
                       "runs on its embedded cloud simulator with demo panels."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"),
        QStringLiteral("The host's data folder (databases, key, log set-up); made if missing. Default: the "
                       "user's application-data folder for nolvek-host; on the embedded cloud, a fresh "
                       "temporary folder for the run."),
        QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        QStringLiteral("No window: print what was loaded and the Init result, then run the script (--script, "
                       "else the commands on standard input) and exit."));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"),
        QStringLiteral("Run the commands of FILE (one per line; see README.md), then exit. Also with the "
                       "window."),
        QStringLiteral("FILE"));
    const QCommandLineOption cloudOption(
        QStringLiteral("cloud"),
        QStringLiteral("The panel cloud's address (as CORVANE_CLOUD_URL). Without it, and without "
                       "CORVANE_CLOUD_URL, the host starts its embedded cloud simulator on 127.0.0.1."),
        QStringLiteral("URL"));
    const QCommandLineOption caOption(
        QStringLiteral("ca"),
        QStringLiteral("The certificate authorities (PEM) to trust for --cloud alone (as CORVANE_CLOUD_CA)."),
        QStringLiteral("FILE"));
    const QCommandLineOption importOption(
        QStringLiteral("import"),
        QStringLiteral("Import an older installation's plug-in database file (its credentials are read with "
                       "the credential.key beside it), then exit. The import runs after the plug-in's Init "
                       "and Uninit, while no panel is loaded."),
        QStringLiteral("FILE"));
    const QCommandLineOption pluginOption(
        QStringLiteral("plugin"),
        QStringLiteral("The plug-in module to load. Default: %1 next to nolvek-host.").arg(kPluginFileName),
        QStringLiteral("FILE"));
    parser.addOption(dataDirOption);
    parser.addOption(headlessOption);
    parser.addOption(scriptOption);
    parser.addOption(cloudOption);
    parser.addOption(caOption);
    parser.addOption(importOption);
    parser.addOption(pluginOption);

    QStringList listArguments;
    for (int i = 0; i < argc; ++i)
        listArguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(listArguments))
    {
        PrintError(parser.errorText());
        return kExitUsage;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
    {
        // The help text names the program from the application object's arguments.
        QCoreApplication helpApplication(argc, argv);
        Print(parser.helpText());
        return kExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
    {
        PrintError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
        return kExitUsage;
    }

    SOptions options;
    options.strDataDir = parser.value(dataDirOption);
    options.strPlugin = parser.value(pluginOption);
    options.strImport = parser.value(importOption);
    options.strCloud = parser.value(cloudOption);
    options.strCa = parser.value(caOption);
    options.bHeadless = parser.isSet(headlessOption);
    const bool bImport = !options.strImport.isEmpty();

    if (parser.isSet(cloudOption))
    {
        if (options.strCloud.trimmed().isEmpty())
        {
            PrintError(QStringLiteral("--cloud needs the cloud's address"));
            return kExitUsage;
        }
        qputenv("CORVANE_CLOUD_URL", options.strCloud.trimmed().toUtf8());
    }
    // An import talks to no cloud.
    options.bEmbeddedCloud = !bImport && qEnvironmentVariable("CORVANE_CLOUD_URL").trimmed().isEmpty();
    if (parser.isSet(caOption))
    {
        if (options.bEmbeddedCloud)
        {
            PrintError(QStringLiteral("--ca goes with --cloud: the embedded cloud brings its own authority"));
            return kExitUsage;
        }
        if (!QFileInfo(options.strCa).isFile())
        {
            PrintError(QStringLiteral("--ca %1 is not a file").arg(options.strCa));
            return kExitUsage;
        }
        qputenv("CORVANE_CLOUD_CA", QFile::encodeName(QFileInfo(options.strCa).absoluteFilePath()));
    }

    // Read before anything is loaded: a script that cannot be read is a usage error.
    if (!bImport && (options.bHeadless || parser.isSet(scriptOption)))
    {
        options.pScript = std::make_unique<NolvekHost::CScriptReader>();
        QString strError;
        if (!options.pScript->Open(parser.value(scriptOption), strError))
        {
            PrintError(strError);
            return kExitUsage;
        }
    }

    // The data folder is fixed before anything of the host or the plug-in reads it. A demo on the
    // embedded cloud gets a fresh one unless told otherwise: its panels live only as long as that
    // cloud, and must not land among the user's own.
    std::unique_ptr<QTemporaryDir> pRunFolder;
    QString strRequestedFolder = options.strDataDir;
    if (strRequestedFolder.isEmpty() && options.bEmbeddedCloud)
    {
        pRunFolder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/nolvek-host-data-XXXXXX"));
        if (!pRunFolder->isValid())
        {
            PrintError(
                QStringLiteral("cannot make a data folder for the run: %1").arg(pRunFolder->errorString()));
            return kExitUsage;
        }
        strRequestedFolder = pRunFolder->path();
    }
    const QString strDataFolder = PrepareDataFolder(strRequestedFolder);
    if (strDataFolder.isEmpty())
    {
        PrintError(QStringLiteral("cannot make the data folder %1").arg(options.strDataDir));
        return kExitUsage;
    }
    qputenv("NOLVEK_HOME", QFile::encodeName(strDataFolder));

    // A run that shows no window needs no display.
    if (options.bHeadless || bImport)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (!HasDisplay())
    {
        PrintError(QStringLiteral("no display to show the window on (use --headless)"));
        return kExitUsage;
    }

    // Before any thread of the host or the plug-in writes to the log. Without a set-up file the log
    // goes to standard error, where a failed Init's reason then shows.
    Base::details::CLog::Configure((strDataFolder + QStringLiteral("log4cxx.properties")).toStdString());

    int iExit = kExitOk;
    {
        // Our options are parsed already; Qt would read some of them as its own (it takes -plugin
        // for a generic plug-in), so it gets the program name alone.
        int iQtArgc = 1;
        QApplication application(iQtArgc, argv);
        nolvek::RegisterMetaTypes();
        // The user's language (the locale's settings, LANGUAGE first) for every component that
        // ships a catalogue of it.
        const QStringList listCatalogues = NolvekHost::InstallTranslations(
            QLocale(), QCoreApplication::applicationDirPath() + QStringLiteral("/translations"), &application);
        if (!listCatalogues.isEmpty())
            Print(QStringLiteral("translations: %1 (%2)")
                      .arg(QLocale().name(), listCatalogues.join(QStringLiteral(", "))));
        iExit = Run(options, strDataFolder);
    }
    // Run drained and stopped the loop after a successful Init; on the ways out before that, it is
    // stopped here, before main returns and static objects go.
    Base::CMessageLoopForNotify::Shutdown();
    return iExit;
}

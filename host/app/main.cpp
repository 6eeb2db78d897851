// nolvek-host, the reference host: loads a device-family plug-in the way the desktop client does,
// hands it the host's group services, initialises it and shows its management page, or, headless,
// reports what it loaded. It also imports an older installation's plug-in database.
//
// Exit codes: 0 done; 1 the plug-in could not be loaded; 2 the plug-in's Init failed; 3 an import
// failed; 4 the command line or the environment does not allow a run.

#include "AlarmReceiver.h"
#include "HostGroupImporter.h"
#include "HostGroupManager.h"
#include "PluginHost.h"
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
#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cstdio>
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
// How long the exit waits for what Uninit left to the notification loop.
const int kDrainTimeoutMs = 10000;

struct SOptions
{
    QString strDataDir;
    QString strPlugin;
    QString strImport;
    bool bHeadless = false;
};

void Print(const QString& strLine)
{
    std::fputs(strLine.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintError(const QString& strLine)
{
    std::fflush(stdout);
    std::fputs(("nolvek-host: " + strLine).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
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

int RunWindow(nolvek::IClientManagerPluginAPI* pApi)
{
    auto pWindow = std::make_unique<QMainWindow>();
    pWindow->setWindowTitle(QStringLiteral("Nolvek"));
    pApi->CreateManagerUI();
    nolvek::IAbstractManagerUI* pManagerUI = pApi->GetManagerUI();
    QWidget* pPage = pManagerUI ? pManagerUI->GetWidget() : nullptr;
    if (pPage)
    {
        // The window owns the page from here on.
        pWindow->setCentralWidget(pPage);
    }
    else
    {
        auto* pPlaceholder =
            new QLabel(QCoreApplication::translate("nolvek-host", "The plug-in offers no management page."));
        pPlaceholder->setAlignment(Qt::AlignCenter);
        pWindow->setCentralWidget(pPlaceholder);
    }
    pWindow->resize(1100, 640);
    pWindow->show();

    // Closing the window or Ctrl+C both end the loop, and the plug-in is then shut down in order.
    NolvekHost::CTerminationSignal termination;
    QObject::connect(&termination, &NolvekHost::CTerminationSignal::SignalTerminate, qApp,
                     &QCoreApplication::quit);
    // Scripts and tests wait for this line before they act on the window.
    Print(QStringLiteral("window shown"));
    const int iResult = QApplication::exec();
    pApi->DestroyManagerUI();
    // The page goes before Uninit, so that it lets go of the plug-in's objects while the plug-in
    // is still set up.
    pWindow.reset();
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

int Run(const SOptions& options, const QString& strDataFolder)
{
    // The services outlive the plug-in's root object, which may call them until it is destroyed.
    // Alarms from the plug-in's panels are written to standard output, one line each.
    NolvekHost::CAlarmReceiver alarmReceiver(&Print);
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
    }

    pApi->SetHostPointerA(qApp);
    pApi->SetHostPointerB(nullptr);
    pApi->AcceptHostValue(0);
    pApi->SetGroupImporter(&groupImporter);
    pApi->SetGroupManager(&groupManager);
    const bool bInit = pApi->Init();
    if (options.bHeadless)
        Print(QStringLiteral("init: %1").arg(bInit ? QStringLiteral("ok") : QStringLiteral("failed")));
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
    else if (options.bHeadless)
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
    else
    {
        iExit = RunWindow(pApi);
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
        QStringLiteral("Loads the alarm-panel plug-in, initialises it and shows its management page."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"),
        QStringLiteral("The host's data folder (databases, key, log set-up); made if missing. Default: the "
                       "user's application-data folder for nolvek-host."),
        QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        QStringLiteral("No window: print what was loaded and the Init result, then exit."));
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
    options.bHeadless = parser.isSet(headlessOption);

    // The data folder is fixed before anything of the host or the plug-in reads it.
    const QString strDataFolder = PrepareDataFolder(options.strDataDir);
    if (strDataFolder.isEmpty())
    {
        PrintError(QStringLiteral("cannot make the data folder %1").arg(options.strDataDir));
        return kExitUsage;
    }
    qputenv("NOLVEK_HOME", QFile::encodeName(strDataFolder));

    // A run that shows no window needs no display.
    if (options.bHeadless || !options.strImport.isEmpty())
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
        iExit = Run(options, strDataFolder);
    }
    // Run drained and stopped the loop after a successful Init; on the ways out before that, it is
    // stopped here, before main returns and static objects go.
    Base::CMessageLoopForNotify::Shutdown();
    return iExit;
}

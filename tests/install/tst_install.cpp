// The product as it is installed: this build installed into a temporary prefix with
// `cmake --install`, and packed with `cpack -G DEB`. The installed tree must hold exactly the
// product (no test, benchmark or static library), find its libraries through run paths relative to
// itself alone, and run where it is moved to; the package must hold the same files under /usr and
// depend on the system's Qt.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Installs the finished build once into a temporary folder and lets the tests examine that tree:
// its file list, the dynamic sections of its binaries, and its two programs at work. They share
// the folder and the current prefix, which changes when the tree is moved, so the simulator test
// runs from the new place. The package test goes back to the build folder, packs it and compares
// the result with the same expected list. Tools and the host run to their end through Run; the
// simulator has its own QProcess because the test talks to it while it runs.
const char kBuildDir[] = CORVANE_BUILD_DIR;
// Two minutes for a single wait, not for a whole test: the simulator's read loop starts it anew
// with each pass.
const int kProcessTimeoutMs = 120000;

struct SRun
{
    // Stays false for a program that could not be started as well as for one that ran out of time.
    bool bFinished = false;
    int iExitCode = -1;
    QString strOut;
    QString strErr;

    bool Succeeded() const { return bFinished && iExitCode == 0; }
    QString Describe() const
    {
        // The three strings go in with one arg call, so a percent sign with a digit in the
        // program's output is not taken for a place marker.
        return QStringLiteral("exit %1%2\n--- stdout\n%3--- stderr\n%4")
            .arg(iExitCode)
            .arg(bFinished ? QString() : QStringLiteral(" (did not finish)"), strOut, strErr);
    }
};

// Runs a program to its end. The environment is the test's, in the C locale, without a library
// path that could lead a binary into the build tree, plus listEnvironment (VAR=value).
SRun Run(const QString& strProgram, const QStringList& listArguments, const QStringList& listEnvironment = {},
         const QString& strWorkingDir = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    // The tests match the tools' messages as text, so a translated readelf or ldd would break
    // them. LANGUAGE can choose a translation by itself, hence it goes too.
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Splits at the first equals sign alone: QT_LOGGING_RULES=corvane.cloudsim.info=false gives
    // the value corvane.cloudsim.info=false. Coming after the defaults, an entry can replace them,
    // as the German LC_ALL of the host run does.
    for (const QString& strSetting : listEnvironment)
        environment.insert(strSetting.section(QLatin1Char('='), 0, 0),
                           strSetting.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!strWorkingDir.isEmpty())
        process.setWorkingDirectory(strWorkingDir);
    process.start(strProgram, listArguments);
    // A program that reads its standard input meets the end at once instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    SRun run;
    run.bFinished = process.waitForFinished(kProcessTimeoutMs);
    if (!run.bFinished)
    {
        // The second wait lets the killed process end before its output is read and the QProcess
        // is destroyed; what it wrote until then still reaches Describe.
        process.kill();
        process.waitForFinished();
    }
    run.iExitCode = process.exitCode();
    run.strOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.strErr = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The files the product installs, relative to the prefix (the package holds them under /usr).
QSet<QString> ExpectedFiles()
{
    QSet<QString> setFiles{
        QStringLiteral("bin/nolvek-host"),
        QStringLiteral("bin/corvane-cloudsim"),
        QStringLiteral("lib/nolvek-host/plugins/libCorvaneDevicePlugin.so"),
        QStringLiteral("share/nolvek-host/demo/demo-scenario.json"),
        QStringLiteral("share/nolvek-host/demo/demo.script"),
        QStringLiteral("share/doc/corvane-device-plugin/README.md"),
    };
    // Base becomes lib/nolvek-host/libBase.so. A library added to the install needs its name here,
    // and in setOurLibraries and the binary count of the run path test.
    for (const char* szLibrary : {"Base", "Sqlite3DO", "UiDataController", "NolvekGUIToolkit",
                                  "DeviceAccessLayer", "VexNetSDK", "homectrl"})
        setFiles.insert(QStringLiteral("lib/nolvek-host/lib%1.so").arg(QLatin1String(szLibrary)));
    for (const char* szCatalogue : {"CorvaneDevicePlugin", "NolvekGUIToolkit", "UiDataController"})
        setFiles.insert(
            QStringLiteral("share/nolvek-host/translations/%1_de.qm").arg(QLatin1String(szCatalogue)));
    // Read from the source tree, so a new Markdown file directly in docs is expected in the
    // install without a change here.
    const QStringList listDocuments =
        QDir(QStringLiteral(CORVANE_SOURCE_DIR "/docs")).entryList({QStringLiteral("*.md")}, QDir::Files);
    for (const QString& strDocument : listDocuments)
        setFiles.insert(QStringLiteral("share/doc/corvane-device-plugin/docs/") + strDocument);
    return setFiles;
}

QSet<QString> FilesUnder(const QString& strRoot)
{
    QSet<QString> setFiles;
    // Hidden files count, so a stray dot file fails the comparison. Folders are not listed, so an
    // empty one goes unnoticed.
    QDirIterator it(strRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        setFiles.insert(QDir(strRoot).relativeFilePath(it.next()));
    return setFiles;
}

QString DescribeDifference(const QSet<QString>& setFound, const QSet<QString>& setExpected)
{
    QStringList listExtra = (setFound - setExpected).values();
    QStringList listMissing = (setExpected - setFound).values();
    // A QSet has no fixed order; sorting keeps the message the same from run to run.
    listExtra.sort();
    listMissing.sort();
    return QStringLiteral("not expected: %1\nmissing: %2")
        .arg(listExtra.join(QStringLiteral(", ")), listMissing.join(QStringLiteral(", ")));
}

bool IsElf(const QString& strPath)
{
    QFile file(strPath);
    // The literal is in two pieces because a hex escape takes in all hex digits that follow, and
    // the E of ELF is one. A file shorter than four bytes compares unequal and is no ELF file.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f"
                                                                        "ELF",
                                                                        4);
}

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    // The file is closed, and so flushed, when the function returns; a process started afterwards
    // finds the whole content.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and that order matters here: the move
// takes the tree away from where the first two tests look at it, and updates m_strPrefix for the
// simulator test after it.
class tst_Install : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheProductAlone();
    void runPathsStayInsideThePrefix();
    void movedHostRunsTheDemoWithItsPluginAndCatalogues();
    void installedSimulatorServesTheDemoScenario();
    void debianPackage();

private:
    // Holds all that the tests write: the prefix, the host's data, the package and its unpacked
    // files. It is deleted with the test object.
    QTemporaryDir m_dir;
    // Where the installed tree is now; whoever moves the tree must set it.
    QString m_strPrefix;
};

void tst_Install::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_strPrefix = m_dir.filePath(QStringLiteral("prefix"));
    // Qt Test calls initTestCase before the other slots and skips them if it fails. The install
    // step copies what is already built, so the build must be complete beforehand.
    const SRun run =
        Run(QStringLiteral(CORVANE_CMAKE_COMMAND), {QStringLiteral("--install"), QString::fromUtf8(kBuildDir),
                                                    QStringLiteral("--prefix"), m_strPrefix});
    QVERIFY2(run.Succeeded(), qPrintable(run.Describe()));
}

void tst_Install::installsTheProductAlone()
{
    const QSet<QString> setFound = FilesUnder(m_strPrefix);
    const QSet<QString> setExpected = ExpectedFiles();
    QVERIFY2(setFound == setExpected, qPrintable(DescribeDifference(setFound, setExpected)));
    // The comparison above knows names alone; a program that lost its execute permission would
    // pass it.
    for (const char* szProgram : {"bin/nolvek-host", "bin/corvane-cloudsim"})
        QVERIFY2(QFileInfo(QDir(m_strPrefix).filePath(QLatin1String(szProgram))).isExecutable(), szProgram);
}

// The installed binaries name no folder of the build: every run path is relative to the binary, and
// every library of ours resolves inside the prefix.
void tst_Install::runPathsStayInsideThePrefix()
{
    // The targets ldd prints are made canonical too; without this a temporary folder reached
    // through a symbolic link would never match them.
    const QString strPrefix = QFileInfo(m_strPrefix).canonicalFilePath();
    // Captures the tag and the list between the brackets, from a line such as (RUNPATH) Library
    // runpath: [$ORIGIN/../lib]. The r\w*path part fits both runpath and rpath.
    const QRegularExpression runPathLine(
        QStringLiteral(R"(\((RUNPATH|RPATH)\)\s+Library r\w*path: \[([^\]]*)\])"));
    // Captures the name and the target on either side of the arrow. The address is optional
    // because a line ending in "not found" has none; lines without an arrow do not match.
    const QRegularExpression resolvedLine(QStringLiteral(R"(^\s*(\S+) => (.*?)(?: \(0x[0-9a-f]+\))?$)"),
                                          QRegularExpression::MultilineOption);
    const QSet<QString> setOurLibraries{QStringLiteral("libBase.so"),
                                        QStringLiteral("libSqlite3DO.so"),
                                        QStringLiteral("libUiDataController.so"),
                                        QStringLiteral("libNolvekGUIToolkit.so"),
                                        QStringLiteral("libDeviceAccessLayer.so"),
                                        QStringLiteral("libVexNetSDK.so"),
                                        QStringLiteral("libhomectrl.so")};

    int iBinaries = 0;
    for (const QString& strFile : FilesUnder(m_strPrefix))
    {
        const QString strPath = QDir(m_strPrefix).filePath(strFile);
        if (!IsElf(strPath))
            continue;
        ++iBinaries;
        const SRun dynamic = Run(QStringLiteral("readelf"), {QStringLiteral("-d"), strPath});
        QVERIFY2(dynamic.Succeeded(), qPrintable(dynamic.Describe()));
        auto itRunPath = runPathLine.globalMatch(dynamic.strOut);
        // Without this check a binary that has no run path would skip the loop below and pass.
        QVERIFY2(itRunPath.hasNext(), qPrintable(strFile + QStringLiteral(" has no run path")));
        while (itRunPath.hasNext())
        {
            const QRegularExpressionMatch match = itRunPath.next();
            // The loader searches RPATH before LD_LIBRARY_PATH but RUNPATH after it, so the two
            // tags are not interchangeable.
            QCOMPARE(match.captured(1), QStringLiteral("RUNPATH"));
            // Entries are checked one by one: in $ORIGIN/../lib:/build/lib the second one fails,
            // although the list as a whole starts well.
            for (const QString& strEntry : match.captured(2).split(QLatin1Char(':')))
                QVERIFY2(strEntry.startsWith(QLatin1String("$ORIGIN")),
                         qPrintable(QStringLiteral("%1: run path entry %2").arg(strFile, strEntry)));
        }

        // Run has removed LD_LIBRARY_PATH, so ldd finds our libraries through the run paths or the
        // system's folders, and the checks below tell these apart.
        const SRun libraries = Run(QStringLiteral("ldd"), {strPath});
        QVERIFY2(libraries.Succeeded(), qPrintable(libraries.Describe()));
        QSet<QString> setResolved;
        auto itResolved = resolvedLine.globalMatch(libraries.strOut);
        while (itResolved.hasNext())
        {
            const QRegularExpressionMatch match = itResolved.next();
            const QString strTarget = match.captured(2);
            QVERIFY2(strTarget != QLatin1String("not found"),
                     qPrintable(QStringLiteral("%1: %2 not found").arg(strFile, match.captured(1))));
            // A system library has to be found, but may lie outside the prefix.
            if (!setOurLibraries.contains(match.captured(1)))
                continue;
            setResolved.insert(match.captured(1));
            const QString strResolved = QFileInfo(strTarget).canonicalFilePath();
            // The added slash keeps a sibling such as prefix2 from passing as prefix.
            QVERIFY2(strResolved.startsWith(strPrefix + QLatin1Char('/')),
                     qPrintable(
                         QStringLiteral("%1: %2 resolves to %3").arg(strFile, match.captured(1), strTarget)));
        }
        // The plug-in must pull in all seven libraries; the other binaries may need fewer.
        if (strFile.endsWith(QLatin1String("libCorvaneDevicePlugin.so")))
            QCOMPARE(setResolved, setOurLibraries);
    }
    // Two programs, the plug-in and seven libraries. The count also keeps the test from passing
    // when IsElf recognises nothing.
    QCOMPARE(iBinaries, 10);
}

// The installed tree moved elsewhere as a whole: the host finds its plug-in and its catalogues
// relative to itself, on its embedded cloud with the demo panels.
void tst_Install::movedHostRunsTheDemoWithItsPluginAndCatalogues()
{
    const QString strMoved = m_dir.filePath(QStringLiteral("moved/prefix"));
    // Creates the parent folder moved alone, since the rename needs the name prefix in it to be
    // free.
    QVERIFY(QDir().mkpath(QFileInfo(strMoved).path()));
    QVERIFY(QDir().rename(m_strPrefix, strMoved));
    m_strPrefix = strMoved;

    const QString strScript = m_dir.filePath(QStringLiteral("demo.script"));
    QVERIFY(WriteFile(strScript, "wait-online DEMO0001 60 stream\nlist\nquit\n"));
    // The data folder lies in the temporary folder, away from the data of whoever runs the test.
    // The two locale settings override the C locale of Run, which the German translations line
    // expected below depends on.
    const SRun run = Run(QDir(m_strPrefix).filePath(QStringLiteral("bin/nolvek-host")),
                         {QStringLiteral("--headless"), QStringLiteral("--script"), strScript,
                          QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("data"))},
                         {QStringLiteral("LANGUAGE=de"), QStringLiteral("LC_ALL=de_DE.UTF-8"),
                          QStringLiteral("QT_LOGGING_RULES=corvane.cloudsim.info=false")});
    QVERIFY2(run.Succeeded(), qPrintable(run.Describe()));

    const QStringList listLines = run.strOut.split(QLatin1Char('\n'));
    // The full path at the new place: a plug-in loaded from the build tree would print another
    // one.
    const QString strPlugin =
        QDir(m_strPrefix).filePath(QStringLiteral("lib/nolvek-host/plugins/libCorvaneDevicePlugin.so"));
    // Each entry must equal a whole output line, but the order of the lines is not checked. The
    // name Corner shop is expected in quotes because it holds a blank.
    for (const QString& strLine :
         {QStringLiteral("translations: de_DE (CorvaneDevicePlugin, NolvekGUIToolkit, UiDataController)"),
          QStringLiteral("plugin file: ") + strPlugin, QStringLiteral("init: ok"),
          QStringLiteral("ok online stream open"), QStringLiteral("panel 1 DEMO0001 Home online"),
          QStringLiteral("panel 2 DEMO0002 'Corner shop' online"),
          QStringLiteral("panel 3 DEMO0003 Cabin offline"), QStringLiteral("area 1 1 House 1")})
        QVERIFY2(listLines.contains(strLine),
                 qPrintable(strLine + QStringLiteral(" missing in\n") + run.Describe()));
    // Searched as a part of the output, since the line goes on after "into" with text the test
    // does not fix.
    QVERIFY2(run.strOut.contains(
                 QLatin1String("demo panels: added DEMO0001, DEMO0002, DEMO0003 through the page into")),
             qPrintable(run.Describe()));
}

void tst_Install::installedSimulatorServesTheDemoScenario()
{
    QProcess simulator;
    simulator.start(
        QDir(m_strPrefix).filePath(QStringLiteral("bin/corvane-cloudsim")),
        {QStringLiteral("--scenario"),
         QDir(m_strPrefix).filePath(QStringLiteral("share/nolvek-host/demo/demo-scenario.json"))});
    QByteArray output;
    // One read may bring half a line, so the pieces are gathered until a line end arrives. The
    // loop also ends when the wait fails, and the check below then shows what came, with the error
    // output.
    while (!output.contains('\n') && simulator.waitForReadyRead(kProcessTimeoutMs))
        output += simulator.readAllStandardOutput();
    QVERIFY2(output.startsWith("listening ws://127.0.0.1:"),
             qPrintable(QString::fromLocal8Bit(output + simulator.readAllStandardError())));
    // The simulator serves until its standard input closes.
    simulator.closeWriteChannel();
    QVERIFY(simulator.waitForFinished(kProcessTimeoutMs));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.exitCode(), 0);
}

// The package made from the build folder after a build, as a user makes it.
void tst_Install::debianPackage()
{
    const QString strOut = m_dir.filePath(QStringLiteral("deb"));
    // CPack runs in the build folder to find its configuration there, while -B sends the package
    // to the temporary folder.
    const SRun pack = Run(QStringLiteral(CORVANE_CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), strOut}, {},
                          QString::fromUtf8(kBuildDir));
    QVERIFY2(pack.Succeeded(), qPrintable(pack.Describe()));
    // corvane-device-plugin_<version>_<architecture>.deb, the package alone.
    const QStringList listPackages = QDir(strOut).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(listPackages.size(), 1);
    // The underscore after the version closes it: without it, version 1.2 would also accept a
    // package of 1.20.
    QVERIFY2(
        listPackages.constFirst().startsWith(QLatin1String("corvane-device-plugin_" CORVANE_VERSION "_")),
        qPrintable(listPackages.constFirst()));
    const QString strPackage = QDir(strOut).filePath(listPackages.constFirst());

    // Asked for several fields, dpkg-deb prints each with its name in front, which the checks
    // below rely on.
    const SRun fields =
        Run(QStringLiteral("dpkg-deb"),
            {QStringLiteral("-f"), strPackage, QStringLiteral("Package"), QStringLiteral("Version"),
             QStringLiteral("Depends"), QStringLiteral("Maintainer")});
    QVERIFY2(fields.Succeeded(), qPrintable(fields.Describe()));
    QVERIFY2(fields.strOut.contains(QLatin1String("Package: corvane-device-plugin\n")),
             qPrintable(fields.strOut));
    QVERIFY2(fields.strOut.contains(QLatin1String("Version: " CORVANE_VERSION "\n")),
             qPrintable(fields.strOut));
    QVERIFY2(fields.strOut.contains(QRegularExpression(QStringLiteral("Maintainer: .+ <.+@.+>"))),
             qPrintable(fields.strOut));
    const QRegularExpressionMatch depends =
        QRegularExpression(QStringLiteral("^Depends: (.*)$"), QRegularExpression::MultilineOption)
            .match(fields.strOut);
    QVERIFY2(depends.hasMatch(), qPrintable(fields.strOut));
    QStringList listDepends;
    // Keeps the bare package name: an entry like "libssl3 (>= x)" becomes libssl3, so the test
    // does not depend on version bounds.
    for (const QString& strEntry : depends.captured(1).split(QLatin1Char(',')))
        listDepends << strEntry.trimmed().section(QLatin1Char(' '), 0, 0);
    // These must be present; further dependencies are allowed.
    for (const char* szPackage : {"libqt5core5a", "libqt5gui5", "libqt5widgets5", "libqt5network5",
                                  "libqt5websockets5", "liblog4cxx15", "libsqlite3-0", "libssl3"})
        QVERIFY2(listDepends.contains(QLatin1String(szPackage)),
                 qPrintable(szPackage + (" not in " + fields.strOut)));

    // The same files as an install, under /usr.
    const SRun contents = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), strPackage});
    QVERIFY2(contents.Succeeded(), qPrintable(contents.Describe()));
    QSet<QString> setPacked;
    for (const QString& strLine : contents.strOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    {
        // The listing has the form of tar's long one: the line starts with the file mode, whose
        // first letter is d for a folder. FilesUnder leaves folders out as well.
        if (strLine.startsWith(QLatin1Char('d')))
            continue;
        const QString strPath = strLine.section(QLatin1Char(' '), -1);
        QVERIFY2(strPath.startsWith(QLatin1String("./usr/")), qPrintable(strLine));
        // Cuts the six characters of ./usr/, so ./usr/bin/nolvek-host becomes bin/nolvek-host, the
        // form ExpectedFiles uses.
        setPacked.insert(strPath.mid(6));
    }
    const QSet<QString> setExpected = ExpectedFiles();
    QVERIFY2(setPacked == setExpected, qPrintable(DescribeDifference(setPacked, setExpected)));

    // Its binaries come without the build's debugging information.
    const QString strUnpacked = m_dir.filePath(QStringLiteral("unpacked"));
    // Unpacks the files without installing the package, so no root rights are needed.
    const SRun unpack = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), strPackage, strUnpacked});
    QVERIFY2(unpack.Succeeded(), qPrintable(unpack.Describe()));
    const SRun sections =
        Run(QStringLiteral("readelf"),
            {QStringLiteral("-S"), QStringLiteral("--wide"),
             QDir(strUnpacked)
                 .filePath(QStringLiteral("usr/lib/nolvek-host/plugins/libCorvaneDevicePlugin.so"))});
    QVERIFY2(sections.Succeeded(), qPrintable(sections.Describe()));
    // A shared library keeps its dynamic symbols when stripped. Finding them proves that readelf
    // listed the sections, without which the missing .debug_ names below would prove nothing.
    QVERIFY2(sections.strOut.contains(QLatin1String(".dynsym")), qPrintable(sections.strOut));
    QVERIFY2(!sections.strOut.contains(QLatin1String(".debug_")), qPrintable(sections.strOut));
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"

// nolvek-host's exit order: after Uninit the host drains and stops the notification loop while
// the application object still lives, so that what a plug-in left to that loop (a deleted panel
// waiting there until nothing holds it) is destroyed on the user-interface thread before Qt is
// torn down.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_HostExit : public QObject
{
    Q_OBJECT

private slots:
    void leftOversOfUninitDieBeforeTheApplication()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("NOLVEK_HOME"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(NOLVEK_HOST_FILE),
                      {QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path(),
                       QStringLiteral("--plugin"), QStringLiteral(EXIT_ORDER_PLUGIN_FILE)});
        // Headless, the host reads commands from standard input: none, so it ends at once.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAllStandardOutput();
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());
        QVERIFY2(output.contains("plugin name: ExitOrderPlugin\n"), output.constData());
        QVERIFY2(output.contains("panel destroyed: user-interface thread, application alive\n"),
                 (output + errors).constData());
        QVERIFY2(!errors.contains("warning"), errors.constData());
    }
};

QTEST_GUILESS_MAIN(tst_HostExit)
#include "tst_hostexit.moc"

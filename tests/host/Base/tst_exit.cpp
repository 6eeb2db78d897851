// What happens at process exit and across processes: the loops stop before process-wide objects
// are destroyed (which happens in reverse order of first use), even when main returns without
// stopping them; processes creating the key file at the same moment agree on one key.

#include "TestHome.h"

#include <Base/Encrypt.h>

#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

class tst_Exit : public QObject
{
    Q_OBJECT

private slots:
    void loopsStopBeforeProcessWideObjectsDie()
    {
        QProcess helper;
        helper.start(QStringLiteral(BASE_EXIT_HELPER), {"exit-order"});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"main returns", "destroyed: last used", "notify loop: stopped",
                                     "worker: stopped", "destroyed: first used"}));
    }

    void uiThreadDeletionsAroundTheApplicationsLife()
    {
        QProcess helper;
        helper.start(QStringLiteral(BASE_EXIT_HELPER), {"ui-deletion"});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Before any application object: at once, where released. Handed over while it lives, and
        // done when it goes, on its thread, before it is gone. After: at once on its old thread;
        // left undeleted elsewhere (its Qt objects could not die there).
        QCOMPARE(lines,
                 (QStringList{"before: deleted on the other thread, no application", "during: 1 handed over",
                              "application goes", "during: deleted on the main thread, application alive",
                              "after, released here: deleted on the main thread, no application", "end"}));
        QVERIFY(helper.readAllStandardError().contains("left undeleted"));
    }

    void shutdownFromTwoThreadsAtOnce()
    {
        for (int iRun = 0; iRun < 5; ++iRun)
        {
            QProcess helper;
            helper.start(QStringLiteral(BASE_EXIT_HELPER), {"shutdown-race"});
            QVERIFY(helper.waitForFinished(30000));
            QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
            QCOMPARE(helper.exitCode(), 0);
            QCOMPARE(helper.readAllStandardOutput(), QByteArray("shut down\n"));
        }
    }

    void processesCreatingTheKeyAtOnceAgree()
    {
        CTestHome home;
        std::vector<std::unique_ptr<QProcess>> vecHelpers;
        for (int i = 0; i < 6; ++i)
        {
            vecHelpers.push_back(std::make_unique<QProcess>());
            vecHelpers.back()->start(QStringLiteral(BASE_EXIT_HELPER),
                                     {"encode", QString("value %1").arg(i)});
        }
        for (size_t i = 0; i < vecHelpers.size(); ++i)
        {
            QProcess& helper = *vecHelpers[i];
            QVERIFY(helper.waitForFinished(30000));
            QCOMPARE(helper.exitCode(), 0);
            const std::string strEncoded = helper.readAllStandardOutput().trimmed().toStdString();
            std::string strPlain;
            QVERIFY2(Base::Encrypt::AESBase64Decode(strPlain, strEncoded), qPrintable(QString::number(i)));
            QCOMPARE(QString::fromStdString(strPlain), QString("value %1").arg(i));
        }
    }
};

QTEST_GUILESS_MAIN(tst_Exit)
#include "tst_exit.moc"

// A script run on its own thread: it ends at "quit" or at the end of its input and says so, and
// stopping it while one of its calls waits for this (the user-interface) thread serves that call
// instead of waiting for it forever: the plug-in carries a script's commands to this thread.

#include "AlarmTally.h"
#include "FakeCorvaneHost.h"
#include "ScriptInterpreter.h"
#include "ScriptReader.h"
#include "ScriptRunner.h"

#include <DeadlockWatch.h>

#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <mutex>

using FakeHost::CFakeManager;
using FakeHost::SFakePanel;
using NolvekHost::CAlarmTally;
using NolvekHost::CScriptInterpreter;
using NolvekHost::CScriptReader;
using NolvekHost::CScriptRunner;

namespace
{

struct SFixture
{
    SFixture() : panel(manager.AddPanel(20, "P2", "Shop")) { panel.vecAreas = {{203, 3, "Floor"}}; }

    // A runner of the script strContent, from a file.
    std::unique_ptr<CScriptRunner> Runner(const QByteArray& content)
    {
        const QString strPath = dir.filePath(QStringLiteral("script"));
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return nullptr;
        file.close();
        auto pReader = std::make_unique<CScriptReader>();
        QString strError;
        if (!pReader->Open(strPath, strError))
            return nullptr;
        const auto fnWrite = [this](const QStringList& listLines)
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines << listLines;
        };
        return std::make_unique<CScriptRunner>(
            std::move(pReader), std::make_unique<CScriptInterpreter>(&manager, nullptr, tally, fnWrite),
            fnWrite);
    }
    QStringList Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

    QTemporaryDir dir;
    CFakeManager manager;
    SFakePanel& panel;
    CAlarmTally tally;
    std::mutex mutex;
    QStringList lines;
};

} // namespace

class tst_ScriptRunner : public QObject
{
    Q_OBJECT

private slots:
    void endsAtQuitOrTheEndOfInput_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("quit") << QByteArray("arm P2 3 0\nquit\narm P2 3 1\n") << QStringList{"ok", "ok"};
        QTest::newRow("end of input") << QByteArray("arm P2 3 0") << QStringList{"ok"};
        QTest::newRow("too long a line")
            << QByteArray(CScriptReader::kMaxLineBytes + 1, 'x') + "\narm P2 3 0\n"
            << QStringList{CScriptInterpreter::LineTooLongAnswer(), "ok"};
    }
    void endsAtQuitOrTheEndOfInput()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, lines);
        SFixture fixture;
        std::unique_ptr<CScriptRunner> pRunner = fixture.Runner(script);
        QVERIFY(pRunner);
        // Counted on this thread, as the host's application object hears of it: the signal is
        // emitted on the script's thread.
        int iFinished = 0;
        QObject receiver;
        connect(
            pRunner.get(), &CScriptRunner::SignalFinished, &receiver, [&] { ++iFinished; },
            Qt::QueuedConnection);
        pRunner->Start();
        QTRY_COMPARE_WITH_TIMEOUT(iFinished, 1, 30000);
        QVERIFY(pRunner->IsFinished());
        pRunner->StopAndWait();
        QCOMPARE(fixture.Lines(), lines);
        QCOMPARE(fixture.panel.listCalls, QStringList{"arm 203 mode 0"});
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    void stopServesACallWaitingForThisThread()
    {
        SFixture fixture;
        std::promise<void> entered;
        fixture.panel.fnDuringCommand = [&]
        {
            entered.set_value();
            // As the plug-in carries a command: it runs on the user-interface thread, the caller waits.
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::BlockingQueuedConnection);
        };
        // The next line would wait an hour, if it were read: the stop ends that too.
        std::unique_ptr<CScriptRunner> pRunner = fixture.Runner("arm P2 3 0\nsleep 3600000\n");
        QVERIFY(pRunner);
        pRunner->Start();
        entered.get_future().wait();
        {
            CDeadlockWatch watch("StopAndWait while the script's call waits for this thread");
            pRunner->StopAndWait();
        }
        QVERIFY(pRunner->IsFinished());
        QCOMPARE(fixture.Lines().value(0), QStringLiteral("ok"));
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ScriptRunner)
#include "tst_scriptrunner.moc"

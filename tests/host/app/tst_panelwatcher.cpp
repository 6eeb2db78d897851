// The host's view of its panels' connections: the timeline keeps what changed and every
// notification (an error that changed nothing visible is still the answer to "why"), a progress
// change is told once as a state line, logs are told as they come, a wait for a panel to come
// online is woken by the samples, and the watcher leaves its panels in order (observers removed
// and waited for, delegates given back).

#include "FakeCorvaneHost.h"
#include "PanelTimeline.h"
#include "PanelWatcher.h"

#include <QtTest>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

using FakeHost::CFakeManager;
using FakeHost::SFakePanel;
using NolvekHost::CPanelTimeline;
using NolvekHost::CPanelWatcher;
using Observer = nolvek::IAbstractCorvaneDeviceObserver;
using Param = Observer::Param;

namespace
{

const QDateTime kTime(QDate(2024, 5, 17), QTime(10, 11, 12, 345), Qt::UTC);

Param Notification(int iKind, int iErrorKind = 0, int iErrorCode = 0)
{
    Param param;
    param.iKind = iKind;
    param.iErrorKind = iErrorKind;
    param.iErrorCode = iErrorCode;
    return param;
}

struct SFixture
{
    SFixture() : panel(manager.AddPanel(20, "P2", "Shop")) { manager.AddPanel(10, "P1", "Home"); }

    // The lines written so far, taken.
    QStringList Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList listLines;
        listLines.swap(lines);
        return listLines;
    }

    CFakeManager manager;
    SFakePanel& panel;
    std::mutex mutex;
    QStringList lines;
    CPanelWatcher watcher{&manager, [this](const QStringList& listLines)
                          {
                              std::lock_guard<std::mutex> lock(mutex);
                              lines << listLines;
                          }};
};

} // namespace

class tst_PanelWatcher : public QObject
{
    Q_OBJECT

private slots:
    void timelineKeepsChangesAndNotifications()
    {
        CPanelTimeline timeline;
        QVERIFY(timeline.Record({0, false, false}, CPanelTimeline::ECause::kStart, kTime));
        // Polling an unchanged panel adds nothing; a notification adds a line all the same.
        QVERIFY(!timeline.Record({0, false, false}, CPanelTimeline::ECause::kPoll, kTime));
        timeline.SetLastError(18, 11);
        QVERIFY(!timeline.Record({0, false, false}, CPanelTimeline::ECause::kError, kTime.addSecs(1)));
        QVERIFY(timeline.Record({7, true, false}, CPanelTimeline::ECause::kPoll, kTime.addSecs(2)));
        // The stream alone changed: a line, but no progress change.
        QVERIFY(!timeline.Record({7, true, true}, CPanelTimeline::ECause::kPoll, kTime.addSecs(3)));
        QCOMPARE(timeline.Lines(),
                 (QStringList{
                     "timeline 2024-05-17T10:11:12.345Z start progress 0 offline stream closed error 0 0",
                     "timeline 2024-05-17T10:11:13.345Z error progress 0 offline stream closed error 18 11",
                     "timeline 2024-05-17T10:11:14.345Z poll progress 7 online stream closed error 18 11",
                     "timeline 2024-05-17T10:11:15.345Z poll progress 7 online stream open error 18 11",
                 }));
    }

    void timelineKeepsTheNewest()
    {
        CPanelTimeline timeline;
        for (size_t i = 0; i < CPanelTimeline::kMaxEntries + 5; ++i)
            timeline.Record({static_cast<int32_t>(i % 2), false, false}, CPanelTimeline::ECause::kPoll,
                            kTime.addSecs(static_cast<qint64>(i)));
        const QStringList listLines = timeline.Lines();
        QCOMPARE(static_cast<size_t>(listLines.size()), CPanelTimeline::kMaxEntries);
        QVERIFY(listLines.last().contains(
            kTime.addSecs(CPanelTimeline::kMaxEntries + 4).toString(Qt::ISODateWithMs)));
    }

    void statesLogsAndTimeline()
    {
        SFixture fixture;
        fixture.watcher.Start();
        QCOMPARE(fixture.panel.vecObservers.size(), size_t(1));
        QVERIFY(fixture.watcher.PollTimer().isActive());
        QCOMPARE(fixture.watcher.PollTimer().interval(), CPanelWatcher::kPollIntervalMs);
        // The first sample is no change.
        QCOMPARE(fixture.Take(), QStringList());

        fixture.panel.iProgress = 3;
        fixture.watcher.SamplePanels();
        fixture.watcher.SamplePanels();
        QCOMPARE(fixture.Take(), QStringList{"state P2 3"});

        // A connection error reaches the timeline with its pair, and its progress as a state line.
        fixture.panel.iProgress = 11;
        fixture.panel.Notify(Notification(Observer::kConnectionError, 18, 11));
        QCOMPARE(fixture.Take(), QStringList{"state P2 11"});
        Param log = Notification(Observer::kEventLog);
        log.strText = "2024-05-17 10:11:12##Area 1 armed";
        fixture.panel.Notify(log);
        QCOMPARE(fixture.Take(), QStringList{"log P2 2024-05-17 10:11:12##Area 1 armed"});

        QStringList listTimeline;
        QVERIFY(fixture.watcher.GetTimeline(QStringLiteral("P2"), listTimeline));
        QCOMPARE(listTimeline.size(), 3);
        QVERIFY2(listTimeline.at(2).contains(
                     QLatin1String(" error progress 11 offline stream closed error 18 11")),
                 qPrintable(listTimeline.at(2)));
        QVERIFY(!fixture.watcher.GetTimeline(QStringLiteral("P9"), listTimeline));

        // A changed login moves the panel to its new panel ID.
        Param modified = Notification(Observer::kModified);
        modified.settings.LoginAddress = "P3";
        fixture.panel.Notify(modified);
        QVERIFY(fixture.watcher.GetTimeline(QStringLiteral("P3"), listTimeline));

        fixture.watcher.Stop();
        QVERIFY(!fixture.watcher.PollTimer().isActive());
        QCOMPARE(fixture.panel.iRemovedAndWaited, 1);
        QVERIFY(fixture.panel.vecObservers.empty());
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    void waitOnlineIsWokenBySamples()
    {
        SFixture fixture;
        fixture.watcher.Start();
        QCOMPARE(fixture.watcher.WaitOnline(QStringLiteral("P9"), std::chrono::seconds(0)),
                 CPanelWatcher::EWait::kUnknownPanel);
        QCOMPARE(fixture.watcher.WaitOnline(QStringLiteral("P2"), std::chrono::seconds(0)),
                 CPanelWatcher::EWait::kTimeout);

        auto online =
            std::async(std::launch::async, [&]
                       { return fixture.watcher.WaitOnline(QStringLiteral("P2"), std::chrono::hours(1)); });
        auto stream = std::async(
            std::launch::async,
            [&] { return fixture.watcher.WaitOnline(QStringLiteral("P2"), std::chrono::hours(1), true); });
        fixture.panel.bOnline = true;
        fixture.panel.iProgress = 7;
        fixture.watcher.SamplePanels();
        QCOMPARE(online.get(), CPanelWatcher::EWait::kOnline);
        // Online is not enough for a wait on the stream.
        QCOMPARE(stream.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        fixture.panel.bStreamOpen = true;
        fixture.panel.Notify(Notification(Observer::kPanelData));
        QCOMPARE(stream.get(), CPanelWatcher::EWait::kOnline);

        fixture.panel.bOnline = false;
        auto cancelled =
            std::async(std::launch::async, [&]
                       { return fixture.watcher.WaitOnline(QStringLiteral("P2"), std::chrono::hours(1)); });
        fixture.watcher.Cancel();
        QCOMPARE(cancelled.get(), CPanelWatcher::EWait::kCancelled);
    }

    // Panels the manager tells were added or deleted are followed: a new one is watched, a deleted
    // one's wait ends and its delegate goes back; a panel added (or given a new panel ID) a moment
    // ago, whose word has not come yet, can be waited for all the same; and a deleted panel's ID
    // given to a new panel names the new one.
    void followsAddedAndDeletedPanels()
    {
        SFixture fixture;
        fixture.watcher.Start();
        fixture.manager.AddPanel(30, "P3", "Cabin");
        // The manager tells from its notification thread.
        std::thread([&] { fixture.manager.NotifyManager(0, 30); }).join();
        QTRY_VERIFY(fixture.watcher.GetTimeline(QStringLiteral("P3"), *std::make_unique<QStringList>()));

        auto gone =
            std::async(std::launch::async, [&]
                       { return fixture.watcher.WaitOnline(QStringLiteral("P2"), std::chrono::hours(1)); });
        fixture.manager.DeletePanel(20);
        std::thread([&] { fixture.manager.NotifyManager(1, 20); }).join();
        QTRY_VERIFY(gone.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(gone.get(), CPanelWatcher::EWait::kUnknownPanel);
        QStringList listLines;
        QVERIFY(!fixture.watcher.GetTimeline(QStringLiteral("P2"), listLines));

        // Added, told of nothing yet: a wait on another thread catches up with the manager.
        SFakePanel& added = fixture.manager.AddPanel(40, "P4", "Barn");
        added.bOnline = true;
        auto online =
            std::async(std::launch::async, [&]
                       { return fixture.watcher.WaitOnline(QStringLiteral("P4"), std::chrono::hours(1)); });
        QTRY_VERIFY(online.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(online.get(), CPanelWatcher::EWait::kOnline);
        // A new panel ID whose word has not come yet: found the same way.
        added.strPanelId = "P4b";
        auto renamed =
            std::async(std::launch::async, [&]
                       { return fixture.watcher.WaitOnline(QStringLiteral("P4b"), std::chrono::hours(1)); });
        QTRY_VERIFY(renamed.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(renamed.get(), CPanelWatcher::EWait::kOnline);
        // On the watcher's own thread too.
        fixture.manager.AddPanel(50, "P5", "Loft");
        QCOMPARE(fixture.watcher.WaitOnline(QStringLiteral("P5"), std::chrono::seconds(0)),
                 CPanelWatcher::EWait::kTimeout);

        // ID 30 goes and comes back as another panel, both told before the watcher looks.
        fixture.manager.DeletePanel(30);
        fixture.manager.AddPanel(30, "P6", "Shed");
        std::thread(
            [&]
            {
                fixture.manager.NotifyManager(1, 30);
                fixture.manager.NotifyManager(0, 30);
            })
            .join();
        QTRY_VERIFY(fixture.watcher.GetTimeline(QStringLiteral("P6"), listLines));
        QVERIFY(!fixture.watcher.GetTimeline(QStringLiteral("P3"), listLines));

        fixture.watcher.Stop();
        QCOMPARE(fixture.manager.Outstanding(), 0);
    }

    // A window's status learns of a stream that opened (no notification tells that) from the
    // samples: every change, and nothing while nothing changes.
    void sampleHandlerHearsEveryChange()
    {
        SFixture fixture;
        std::vector<nolvek::ID> vecHeard;
        fixture.watcher.SetSampleHandler([&](nolvek::ID idDevice) { vecHeard.push_back(idDevice); });
        fixture.watcher.Start();
        // The first sample of each panel is news.
        std::sort(vecHeard.begin(), vecHeard.end());
        QCOMPARE(vecHeard, (std::vector<nolvek::ID>{10, 20}));
        vecHeard.clear();
        fixture.watcher.SamplePanels();
        fixture.panel.Notify(Notification(Observer::kPanelData));
        QCOMPARE(vecHeard, std::vector<nolvek::ID>());

        fixture.panel.bStreamOpen = true;
        fixture.watcher.SamplePanels();
        fixture.watcher.SamplePanels();
        QCOMPARE(vecHeard, std::vector<nolvek::ID>{20});
        fixture.panel.bOnline = true;
        fixture.panel.Notify(Notification(Observer::kPanelData));
        QCOMPARE(vecHeard, (std::vector<nolvek::ID>{20, 20}));

        fixture.watcher.SetSampleHandler({});
        fixture.panel.iProgress = 7;
        fixture.watcher.SamplePanels();
        QCOMPARE(vecHeard.size(), size_t(2));
        fixture.watcher.Stop();
    }
};

QTEST_GUILESS_MAIN(tst_PanelWatcher)
#include "tst_panelwatcher.moc"

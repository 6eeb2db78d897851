#pragma once
// CAlarmFeed carries the alarms the host's alarm callback receives into the window's alarm list
// (CAlarmListModel): Post takes each text on whatever thread the callback runs, and the
// user-interface thread takes them in batches, at most one batch every kBatchMs, each parsed
// (SAlarmText), its panel and zone named through the device manager (the panel's nickname, the
// zone's name; an ID the manager does not know stays a number), and added as one insertion.
//
//   CAlarmFeed feed(pManager, alarmModel);
//   ...alarm callback, any thread: feed.Post(text);
//
// The hand-over is a queue under the feed's own lock and a wake-up through a CThreadWaker (a
// pipe), never Qt's event queue. A queue that grows beyond the list's capacity while the
// user-interface thread is busy keeps only its newest: the older ones would be dropped from the
// list anyway.
//
// Thread rules: construct and destroy on the user-interface thread; Post from any thread while
// the feed exists (CAlarmRelay makes sure of that). The manager (null allowed: nothing is named)
// must outlive the feed.

#include "AlarmListModel.h"
#include "ThreadWaker.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <mutex>

namespace nolvek
{
class IAbstractCorvaneDeviceManager;
}

namespace NolvekHost
{

class CAlarmFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchMs = 200;

    CAlarmFeed(nolvek::IAbstractCorvaneDeviceManager* pManager, CAlarmListModel& model,
               QObject* pParent = nullptr);
    ~CAlarmFeed() override;

    void Post(const QByteArray& text);

    // Takes everything posted so far into the list now (the user-interface thread).
    void Flush();

private slots:
    void OnWoken();

private:
    struct SPosted
    {
        QByteArray text;
        qint64 iReceivedMs = 0;
    };

    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
    CAlarmListModel& m_model;

    std::mutex m_mutex;
    std::deque<SPosted> m_posted;
    bool m_bWakePending = false;

    CThreadWaker m_waker;
    QTimer m_batchTimer;
    QElapsedTimer m_sinceFlush;
};

} // namespace NolvekHost

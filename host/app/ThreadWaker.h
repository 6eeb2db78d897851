#pragma once
// CThreadWaker wakes the event loop of the thread it was made on, from any other thread, through a
// pipe that the loop watches: another thread never touches that thread's Qt event queue. Qt hands a
// posted event over under a lock of its own that the thread sanitizer cannot see in an
// uninstrumented Qt, so every post across threads reads as a race in the queue's storage; a byte
// in a pipe is ordered as the sanitizer sees it. What the woken thread is to do lives with the
// caller, under the caller's own lock.
//
//   CThreadWaker waker;                              // on the thread to wake
//   QObject::connect(&waker, &CThreadWaker::SignalWoken, &worker, &CWorker::ServeQueued);
//   ...any thread: queue the work under its lock, then waker.Wake();
//
// Wakes that come while one is pending are one wake: the slot serves everything queued.
//
// Thread rules: make and destroy on the thread to wake, which runs a Qt event loop; Wake from any
// thread while the object exists. SignalWoken is emitted on the object's thread.

#include <QObject>

class QSocketNotifier;

namespace NolvekHost
{

class CThreadWaker : public QObject
{
    Q_OBJECT

public:
    explicit CThreadWaker(QObject* pParent = nullptr);
    ~CThreadWaker() override;

    // False when the pipe could not be made: Wake then does nothing.
    bool IsValid() const { return m_pNotifier != nullptr; }
    void Wake();

signals:
    void SignalWoken();

private slots:
    void OnReadable();

private:
    int m_aiPipe[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
};

} // namespace NolvekHost

#pragma once
// CStdinReader hands the lines of standard input to the thread that owns it, one signal per line,
// and says when input has ended. A thread of its own does the reading, because a blocking read
// must not stall the event loop and a socket notifier cannot watch a regular file.
//
// Cost: every byte is looked at once, however long a line is, and a line may hold at most
// kMaxLineBytes. A longer one is skipped up to its newline (its bytes are not kept) and reported
// with SignalLineTooLong in its place, so the lines after it are read as usual.
//
// Hand-over: the reader puts what it read in a queue under a mutex and writes one byte to a pipe
// that a socket notifier of the owner's thread watches; the owner takes the whole queue under the
// same mutex. No line travels through a posted Qt event: those pass Qt's own locks, which a thread
// sanitizer cannot see in an uninstrumented Qt, and nothing here needs them.
//
// Thread rules: create, use and destroy on one thread with an event loop; the signals arrive
// there, in the order of the input, SignalEnded last. Stop() (also run by the destructor) wakes
// the reader and joins it even when no more input ever comes; what was read and not yet
// delivered is dropped then. Neither Stop() nor the destructor may run inside one of the
// signals (the notifier that delivers them would die under its own emission).

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CStdinReader : public QObject
{
    Q_OBJECT

public:
    // Room for a frame just over the protocol's 1 MiB bound with its command in front, so that a
    // control line can send a client an over-size message.
    static constexpr int kMaxLineBytes = 2 * 1024 * 1024;

    explicit CStdinReader(QObject* pParent = nullptr);
    ~CStdinReader() override;

    bool Start(QString* pError);
    void Stop();

signals:
    void SignalLine(const QString& strLine);
    void SignalLineTooLong();
    void SignalEnded();

private:
    struct Item
    {
        bool bTooLong = false;
        QString strLine; // empty when bTooLong
    };

    void Run();
    void PostLine(const char* pData, int iSize);
    void Queue(Item item);
    void NotifyLocked(); // with m_mutex held
    void OnNotified();

    std::thread m_thread;
    // The reader waits on standard input and on this pipe's read end; writing wakes it to stop.
    int m_aiWakePipe[2] = {-1, -1};
    // The reader writes a byte here when it queues something while no byte is pending; the
    // owner's notifier watches the read end (non-blocking).
    int m_aiNotifyPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_pNotifier; // owner's thread only

    std::mutex m_mutex;
    std::deque<Item> m_queue;       // under m_mutex
    bool m_bEnded = false;          // under m_mutex: input has ended, after what is in m_queue
    bool m_bNotifyPending = false;  // under m_mutex: a byte is in the notify pipe, or about to be
    bool m_bEndedDelivered = false; // owner's thread only
};

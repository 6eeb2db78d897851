#pragma once
// CStdinReader hands the lines of standard input to the thread that owns it, one signal per line,
// and says when input has ended. A thread of its own does the reading, because a blocking read
// must not stall the event loop and a socket notifier cannot watch a regular file.
//
// Cost: every byte is looked at once, however long a line is, and a line may hold at most
// kMaxLineBytes. A longer one is skipped up to its newline (its bytes are not kept) and reported
// with SignalLineTooLong in its place, so the lines after it are read as usual.
//
// Thread rules: create, use and destroy on one thread with an event loop; the signals arrive
// there. Stop() (also run by the destructor) wakes the reader and joins it even when no more
// input ever comes.

#include <QObject>
#include <QString>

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
    void Run();
    void PostLine(const char* pData, int iSize);
    void PostLineTooLong();

    std::thread m_thread;
    // The reader waits on standard input and on this pipe's read end; writing wakes it to stop.
    int m_aiWakePipe[2] = {-1, -1};
};

#pragma once
// CStdinReader hands the lines of standard input to the thread that owns it, one signal per line,
// and says when input has ended. A thread of its own does the reading, because a blocking read
// must not stall the event loop and a socket notifier cannot watch a regular file.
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
    explicit CStdinReader(QObject* pParent = nullptr);
    ~CStdinReader() override;

    bool Start(QString* pError);
    void Stop();

signals:
    void SignalLine(const QString& strLine);
    void SignalEnded();

private:
    void Run();

    std::thread m_thread;
    // The reader waits on standard input and on this pipe's read end; writing wakes it to stop.
    int m_aiWakePipe[2] = {-1, -1};
};

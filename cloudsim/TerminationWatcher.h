#pragma once
// CTerminationWatcher turns SIGTERM and SIGINT into a Qt signal, so that the simulator shuts down
// through its event loop (connections closed, output flushed) instead of dying mid-write. The
// handler only writes one byte to a pipe, the one thing that is safe inside a signal handler.
//
// Thread rules: one instance per process, created and used on the main thread.

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

class CTerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CTerminationWatcher(QObject* pParent = nullptr);
    ~CTerminationWatcher() override;

    bool Start(QString* pError);

signals:
    void SignalTerminate(int iSignal);

private:
    static void Handle(int iSignal);
    void OnReadable();

    static int s_aiPipe[2];
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};

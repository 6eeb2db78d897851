#pragma once
// CTerminationSignal lets Ctrl+C and a polite kill (SIGINT, SIGTERM) end the host through its event
// loop, so that the plug-in is shut down in order (DestroyManagerUI, Uninit) instead of the process
// dying with its worker and notification threads still running.
//
//   CTerminationSignal termination;
//   QObject::connect(&termination, &CTerminationSignal::SignalTerminate, qApp, &QCoreApplication::quit);
//
// The signal handler only writes one byte to a pipe; the rest happens on the main thread. While the
// object exists the previous handlers are replaced; the destructor puts them back.
//
// Thread rules: one instance at a time, made and destroyed on the main thread.

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace NolvekHost
{

class CTerminationSignal : public QObject
{
    Q_OBJECT

public:
    explicit CTerminationSignal(QObject* pParent = nullptr);
    ~CTerminationSignal() override;

    // False when the pipe or the handlers could not be set up (the host then just cannot be
    // stopped politely).
    bool IsActive() const { return m_pNotifier != nullptr; }

signals:
    void SignalTerminate(int iSignal);

private slots:
    void OnReadable();

private:
    QSocketNotifier* m_pNotifier = nullptr;
    struct sigaction m_oldInterrupt = {};
    struct sigaction m_oldTerminate = {};
};

} // namespace NolvekHost
